/*
 * Looks up language names and switches the current language, checking each number with IsValid
 * before it is used.
 */
#include "platform/framework/Languages.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace mirewind::framework {

std::string_view Languages::Name(int language) {
    // Checked before indexing, since the array's operator[] does not report a bad index.
    return IsValid(language) ? kNames[static_cast<size_t>(language)] : std::string_view();
}

void Languages::SetLanguage(int language) {
    if (!IsValid(language)) {
        engine::Log::Warning("languages: there is no language {}; staying with {}", language,
                             Name(current_));
        return;
    }
    current_ = language;
}

}  // namespace mirewind::framework
