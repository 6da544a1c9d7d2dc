/*
 * Reads the input method from the settings at construction and converts between the enum and its
 * names. Both conversions use the enum value as table index, so the two orders must match.
 */
#include "platform/framework/FrameworkSettings.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace mirewind::framework {

FrameworkSettings::FrameworkSettings(engine::Runtime& runtime) {
    const nlohmann::json* value = runtime.GetSettings().Find(kInputMethodKey);
    if (!value)
        return;
    // Stays empty for a value that is not a string, which then gets the same warning as an unknown
    // name.
    std::optional<InputMethod> method;
    if (value->is_string())
        method = ParseInputMethod(value->get<std::string>());
    if (method)
        inputMethod_ = *method;
    else
        engine::Log::Warning("settings: {} {} is no input method; {} is used", kInputMethodKey,
                             value->dump(), Name(inputMethod_));
}

std::string_view FrameworkSettings::Name(InputMethod method) {
    // A negative value turns huge here, so one comparison covers both ends.
    auto i = static_cast<size_t>(method);
    const auto& names = engine::EnumNames<InputMethod>::kNames;
    return i < names.size() ? names[i] : std::string_view("unknown");
}

std::optional<InputMethod> FrameworkSettings::ParseInputMethod(std::string_view name) {
    const auto& names = engine::EnumNames<InputMethod>::kNames;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<InputMethod>(i);
    return std::nullopt;
}

}  // namespace mirewind::framework
