/*
 * Wraps plain C++ functions so that they can be called with JSON arguments and answer JSON.
 * MW_REGISTER_STATICS runs the description block during static initialisation, and each Operation
 * call in it derives the argument and result names from the function's signature and hands the
 * Registry a type-erased call. When that call runs, CallStatic reads the arguments into typed
 * values, calls the function only if they all fit, and writes its result back as JSON.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Registry.h"
#include "platform/engine/StaticOperation.h"

namespace mirewind::engine {

namespace detail {

// Collects what is wrong with one argument.
class StaticArgumentContext : public ReadContext {
  public:
    // Keeps the first error only; later ones are dropped.
    void Error(const std::string& path, const std::string& message) override {
        if (error.empty())
            error = path + ": " + message;
    }
    // Refuses at once and never runs the callback, since no scene objects are at hand to resolve
    // against.
    void ResolveObject(const nlohmann::json&, const std::string& path,
                       std::function<std::string(GameObject*)>) override {
        Error(path, "a static operation takes no objects");
    }
    std::shared_ptr<Asset> FindAsset(const TypeInfo&, std::string_view) override { return nullptr; }
    std::string error;
};

// Static operations take what fields take, and text that may be missing (null).
template <typename T>
struct StaticValue : FieldTraits<T> {};

// Null reads as no value, while "" stays a present, empty string. Any other JSON goes through the
// plain string reader, which reports to the same context.
template <>
struct StaticValue<std::optional<std::string>> {
    static std::string Name() { return "string or null"; }
    static void Read(std::optional<std::string>& v, const nlohmann::json& j, ReadContext& ctx,
                     const std::string& path) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        std::string text;
        FieldTraits<std::string>::Read(text, j, ctx, path);
        v = std::move(text);
    }
    static nlohmann::json Write(const std::optional<std::string>& v) {
        return v ? nlohmann::json(*v) : nlohmann::json();
    }
};

// The caller must have checked the argument count, because arguments[I] on a const array has no
// bounds check. On failure result is left as it was.
template <typename R, typename... A, size_t... I>
bool CallStatic(R (*fn)(A...), const nlohmann::json& arguments, nlohmann::json& result,
                std::string& error, std::index_sequence<I...>) {
    // Parameters are stored without const or reference, so a function taking const std::string&
    // refers to a string that lives here until the call returns. The fold below reads from left to
    // right, so the error kept is that of the leftmost bad argument, counted from 1.
    std::tuple<std::remove_cvref_t<A>...> values;
    StaticArgumentContext ctx;
    (StaticValue<std::remove_cvref_t<A>>::Read(std::get<I>(values), arguments[I], ctx,
                                               "argument " + std::to_string(I + 1)),
     ...);
    if (!ctx.error.empty()) {
        error = ctx.error;
        return false;
    }
    if constexpr (std::is_void_v<R>) {
        fn(std::get<I>(values)...);
        result = nullptr;
    } else {
        // A returned reference is written to JSON straight away, so nothing keeps hold of it.
        result = StaticValue<std::remove_cvref_t<R>>::Write(fn(std::get<I>(values)...));
    }
    return true;
}

}  // namespace detail

// Describes the static operations of one class: used inside MW_REGISTER_STATICS. A lambda
// without captures registers with a leading +: `type.Operation("Get", +[](int id) { ... })`.
class StaticBuilder {
  public:
    explicit StaticBuilder(const char* owner) : owner_(owner) {}

    // R and A are deduced from a function pointer, and deduction does not convert a lambda to one;
    // the leading + does that beforehand. The order of A fixes the order of the argument names.
    template <typename R, typename... A>
    StaticBuilder& Operation(const char* name, R (*fn)(A...)) {
        StaticOperationInfo info;
        info.owner = owner_;
        info.name = name;
        (info.arguments.push_back(detail::StaticValue<std::remove_cvref_t<A>>::Name()), ...);
        if constexpr (!std::is_void_v<R>)
            info.result = detail::StaticValue<std::remove_cvref_t<R>>::Name();
        // Captures only the function pointer, by value, so the registered call stays usable after
        // the builder is gone.
        info.call = [fn](const nlohmann::json& arguments, nlohmann::json& result,
                         std::string& error) {
            return detail::CallStatic(fn, arguments, result, error,
                                      std::index_sequence_for<A...>{});
        };
        Registry::Instance().AddStatic(std::move(info));
        return *this;
    }

  private:
    // Not copied here, so the text must outlive the builder; the macro passes a string literal.
    // Each StaticOperationInfo gets its own copy.
    const char* owner_;
};

}  // namespace mirewind::engine

// Registers the static operations of a class that is no component, beside the class; the
// block that follows describes them through `type`.
#define MW_REGISTER_STATICS(Class)                                                  \
    static void MwDescribeStatics_##Class(::mirewind::engine::StaticBuilder& type); \
    [[maybe_unused]] static const bool mwStatics_##Class = [] {                     \
        ::mirewind::engine::StaticBuilder builder(#Class);                          \
        MwDescribeStatics_##Class(builder);                                         \
        return true;                                                                \
    }();                                                                            \
    static void MwDescribeStatics_##Class([[maybe_unused]] ::mirewind::engine::StaticBuilder& type)
