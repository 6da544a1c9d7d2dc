#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <fmt/core.h>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/StaticOperation.h"
#include "platform/engine/TypeInfo.h"

namespace mirewind::engine {

template <typename T>
class TypeBuilder;
class Component;

// The one table of every registered type: components, action steps, assets and records.
// Scene files, messages, interface events, delayed calls and scenarios all resolve names here.
class Registry {
  public:
    static Registry& Instance();

    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;
    std::vector<const TypeInfo*> DerivedFrom(const TypeInfo& base) const;

    template <typename T>
    TypeInfo& Declare(const char* name, void (*describe)(TypeBuilder<T>&));
    // The type's entry with its name, base and factory, but no fields yet: MW_REGISTER
    // describes it once the entry exists, so that a type may name itself in its fields.
    template <typename T>
    TypeInfo& DeclareType(const char* name);

    // The static operations of classes that are no components (StaticBuilder.h), by owner
    // and name; registering one twice is a mistake in the code.
    void AddStatic(StaticOperationInfo info);
    const StaticOperationInfo* FindStatic(std::string_view owner, std::string_view name) const;
    bool HasStatics(std::string_view owner) const;
    std::vector<const StaticOperationInfo*> Statics() const;

  private:
    TypeInfo& Add(std::string name, const TypeInfo* base);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
    // Keyed "Owner.Name".
    std::map<std::string, StaticOperationInfo, std::less<>> statics_;
};

namespace detail {
template <typename T>
concept HasSuper = requires {
    typename T::Super;
};

template <typename M>
struct MemberOf;
template <typename C, typename F>
struct MemberOf<F C::*> {
    using Class = C;
    using Field = F;
};

template <typename A>
constexpr ValueKind ArgumentKind() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, int>)
        return ValueKind::Int;
    else if constexpr (std::is_same_v<D, float>)
        return ValueKind::Float;
    else if constexpr (std::is_same_v<D, bool>)
        return ValueKind::Bool;
    else if constexpr (std::is_same_v<D, std::string>)
        return ValueKind::String;
    else if constexpr (std::is_same_v<D, GameObject*> || std::is_same_v<D, Ref<GameObject>>)
        return ValueKind::Object;
    else
        static_assert(sizeof(A) == 0, "unsupported operation argument type");
}

template <typename R>
constexpr StateKind StateKindOf() {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<D, bool>)
        return StateKind::Bool;
    else if constexpr (std::is_integral_v<D>)
        return StateKind::Int;
    else if constexpr (std::is_floating_point_v<D>)
        return StateKind::Float;
    else
        static_assert(sizeof(R) == 0, "a declared state is a flag, a count or a number");
}

// Converts a message argument to what an operation takes; numbers convert both ways.
template <typename A>
std::remove_cvref_t<A> ConvertArgument(const Value& v) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, int>) {
        if (auto* f = std::get_if<float>(&v))
            return static_cast<int>(*f);
        if (auto* b = std::get_if<bool>(&v))
            return *b ? 1 : 0;
        if (auto* i = std::get_if<int>(&v))
            return *i;
        return 0;
    } else if constexpr (std::is_same_v<D, float>) {
        if (auto* i = std::get_if<int>(&v))
            return static_cast<float>(*i);
        if (auto* f = std::get_if<float>(&v))
            return *f;
        return 0.0f;
    } else if constexpr (std::is_same_v<D, bool>) {
        if (auto* i = std::get_if<int>(&v))
            return *i != 0;
        if (auto* b = std::get_if<bool>(&v))
            return *b;
        return false;
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::get_if<std::string>(&v))
            return *s;
        return std::string();
    } else if constexpr (std::is_same_v<D, GameObject*>) {
        if (auto* r = std::get_if<Ref<GameObject>>(&v))
            return r->Get();
        return nullptr;
    } else {
        if (auto* r = std::get_if<Ref<GameObject>>(&v))
            return *r;
        return Ref<GameObject>();
    }
}
}  // namespace detail

// Describes a type to the registry: used inside MW_REGISTER.
template <typename T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // The tag field of a component whose trigger hook does nothing unless the other collider's
    // object carries that tag: physics need not follow its overlaps with any other collider.
    TypeBuilder& TriggerTag(std::string T::*member) {
        info_.triggerTag_ = [member](const Reflected& obj) {
            return &(static_cast<const T&>(obj).*member);
        };
        return *this;
    }

    template <typename M>
    TypeBuilder& Field(const char* name, M member) {
        using F = typename detail::MemberOf<M>::Field;
        return AddField<F>(
            name, [member](auto& obj) -> auto& { return obj.*member; });
    }
    // A field kept in a packed type's state (PackedComponent): `member` is the state's.
    template <typename M>
    TypeBuilder& PackedField(const char* name, M member) {
        using F = typename detail::MemberOf<M>::Field;
        return AddField<F>(
            name, [member](auto& obj) -> auto& { return obj.state().*member; });
    }

    // A field kept behind a getter and a setter, so that every write (scene files, templates
    // copied, scenario verbs) goes through the setter as code's writes do: for a class whose
    // setters keep something in step with the value, such as the interface's change clock.
    template <typename C, typename G, typename S>
    TypeBuilder& Field(const char* name, G (C::*getter)() const, void (C::*setter)(S)) {
        using F = std::remove_cvref_t<G>;
        using Traits = FieldTraits<F>;
        FieldInfo f;
        f.name = name;
        f.kind = Traits::kKind;
        f.typeName = Traits::Name();
        f.read = [getter, setter](Reflected& obj, const nlohmann::json& j, ReadContext& ctx,
                                  const std::string& path) {
            T& self = static_cast<T&>(obj);
            F value = (self.*getter)();
            Traits::Read(value, j, ctx, path);
            (self.*setter)(std::move(value));
        };
        f.write = [getter](const Reflected& obj) {
            return Traits::Write((static_cast<const T&>(obj).*getter)());
        };
        f.copy = [getter, setter](const Reflected& src, Reflected& dst, CopyContext& ctx) {
            T& self = static_cast<T&>(dst);
            F value = (self.*getter)();
            Traits::Copy((static_cast<const T&>(src).*getter)(), value, ctx);
            (self.*setter)(std::move(value));
        };
        return Add(std::move(f));
    }

    // Scene data must give the field described last a number of at least `least`; a smaller
    // one is an error of the file, so the scene is not loaded. For values that code cannot
    // work with, such as a negative wait in a loop that waits for time to pass.
    TypeBuilder& AtLeast(double least) {
        auto& field = info_.fields_.back();
        field.read = [least, read = std::move(field.read)](Reflected& obj, const nlohmann::json& j,
                                                           ReadContext& ctx,
                                                           const std::string& path) {
            if (j.is_number() && j.get<double>() < least) {
                ctx.Error(path, fmt::format("must be at least {}, found {}", least, j.dump()));
                return;
            }
            read(obj, j, ctx, path);
        };
        return *this;
    }

    template <typename C>
    TypeBuilder& Operation(const char* name, void (C::*method)()) {
        info_.operations_[name] = OperationInfo{
            name, ValueKind::None,
            [method](Reflected& obj, const Value&) { (static_cast<T&>(obj).*method)(); }};
        return *this;
    }
    template <typename C, typename A>
    TypeBuilder& Operation(const char* name, void (C::*method)(A)) {
        info_.operations_[name] = OperationInfo{
            name, detail::ArgumentKind<A>(), [method](Reflected& obj, const Value& v) {
                (static_cast<T&>(obj).*method)(detail::ConvertArgument<A>(v));
            }};
        return *this;
    }
    // An operation with a result: the result is dropped when called by name; a flag, a
    // count, a number or a text is answered to callers that ask for it (Evaluate).
    template <typename C, typename R>
    requires(!std::is_void_v<R>) TypeBuilder& Operation(const char* name, R (C::*method)()) {
        OperationInfo op{name, ValueKind::None, [method](Reflected& obj, const Value&) {
                             (void)(static_cast<T&>(obj).*method)();
                         }};
        using D = std::remove_cvref_t<R>;
        if constexpr (std::is_same_v<D, int> || std::is_same_v<D, float> ||
                      std::is_same_v<D, bool> || std::is_same_v<D, std::string>) {
            op.result = detail::ArgumentKind<D>();
            op.evaluate = [method](Reflected& obj, const Value&) {
                return Value((static_cast<T&>(obj).*method)());
            };
        }
        info_.operations_[name] = std::move(op);
        return *this;
    }

    template <typename C>
    TypeBuilder& NamedRoutine(const char* name, Routine (C::*method)()) {
        info_.routines_[name] = RoutineInfo{
            name, ValueKind::None,
            [method](Reflected& obj, const Value&) { return (static_cast<T&>(obj).*method)(); }};
        return *this;
    }
    template <typename C, typename A>
    TypeBuilder& NamedRoutine(const char* name, Routine (C::*method)(A)) {
        info_.routines_[name] =
            RoutineInfo{name, detail::ArgumentKind<A>(), [method](Reflected& obj, const Value& v) {
                            return (static_cast<T&>(obj).*method)(detail::ConvertArgument<A>(v));
                        }};
        return *this;
    }

    // How the type shows in a view (see ShowInfo).
    TypeBuilder& Shows(const char* kind, const char* shape) {
        info_.show_ = ShowInfo{kind, shape};
        return *this;
    }
    // State a viewer or a test may read, by a getter or a field; a flag, a count or a number.
    template <typename C, typename R>
    TypeBuilder& State(const char* name, R (C::*getter)() const) {
        info_.states_.push_back(
            StateInfo{name, detail::StateKindOf<R>(), [getter](const Reflected& obj) {
                          return static_cast<float>((static_cast<const T&>(obj).*getter)());
                      }});
        return *this;
    }
    template <typename M>
    requires std::is_member_object_pointer_v<M> TypeBuilder& State(const char* name, M member) {
        using F = typename detail::MemberOf<M>::Field;
        info_.states_.push_back(
            StateInfo{name, detail::StateKindOf<F>(), [member](const Reflected& obj) {
                          return static_cast<float>(static_cast<const T&>(obj).*member);
                      }});
        return *this;
    }

    // The states this type declares change only where the type ticks the StateClock
    // (ChangeClock.h) with the component's id: a viewer reads them when told, not each frame.
    // A promise about every writer of what the states read, so those are kept private.
    TypeBuilder& TellsState() {
        info_.tellsState_ = true;
        return *this;
    }

    // Working state a test may read, of any kind a field may have: `read` answers it as scene
    // files write values (FieldTraits<...>::Write).
    template <typename Read>
    TypeBuilder& Readable(const char* name, Read read) {
        info_.readables_.push_back(ReadableInfo{name, [read](const Reflected& obj) {
                                                    return nlohmann::json(
                                                        read(static_cast<const T&>(obj)));
                                                }});
        return *this;
    }

    // Metadata that the framework's editor shows for an action step.
    TypeBuilder& Step(const char* category, const char* title, const char* description) {
        info_.category_ = category;
        info_.title_ = title;
        info_.description_ = description;
        return *this;
    }

  private:
    // `access` answers the field of a T or a const T.
    template <typename F, typename Access>
    TypeBuilder& AddField(const char* name, Access access) {
        using Traits = FieldTraits<F>;
        FieldInfo f;
        f.name = name;
        f.kind = Traits::kKind;
        f.typeName = Traits::Name();
        f.read = [access](Reflected& obj, const nlohmann::json& j, ReadContext& ctx,
                          const std::string& path) {
            Traits::Read(access(static_cast<T&>(obj)), j, ctx, path);
        };
        f.write = [access](const Reflected& obj) {
            return Traits::Write(access(static_cast<const T&>(obj)));
        };
        f.copy = [access](const Reflected& src, Reflected& dst, CopyContext& ctx) {
            Traits::Copy(access(static_cast<const T&>(src)), access(static_cast<T&>(dst)), ctx);
        };
        return Add(std::move(f));
    }

    // A field named again (a derived type's) takes the place of the one it names.
    TypeBuilder& Add(FieldInfo f) {
        for (auto& existing : info_.fields_) {
            if (existing.name == f.name) {
                existing = std::move(f);
                return *this;
            }
        }
        info_.fields_.push_back(std::move(f));
        return *this;
    }

    TypeInfo& info_;
};

template <typename T>
TypeInfo& Registry::DeclareType(const char* name) {
    const TypeInfo* base = nullptr;
    if constexpr (detail::HasSuper<T>) {
        if constexpr (!std::is_same_v<typename T::Super, Reflected>)
            base = &T::Super::StaticType();
    }
    TypeInfo& info = Add(name, base);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info.factory_ = [] { return std::static_pointer_cast<Reflected>(std::make_shared<T>()); };
    }
    if constexpr (std::is_base_of_v<Component, T>) {
        info.frameHook_ = HookOverrides<T>::frame;
        info.fixedStepHook_ = HookOverrides<T>::fixedStep;
        info.interfaceHook_ = HookOverrides<T>::interface;
        info.cppType_ = &typeid(T);
        using TriggerHook = decltype(&T::OnTriggerEntered);
        info.triggerHookOwner_ = &typeid(typename detail::MemberOf<TriggerHook>::Class);
        info.triggerHook_ = *info.triggerHookOwner_ != typeid(Component);
        if constexpr (HookOverrides<T>::frame)
            info.frameRunner_ = &HookOverrides<T>::Frame;
        if constexpr (HookOverrides<T>::fixedStep)
            info.fixedStepRunner_ = &HookOverrides<T>::FixedStep;
        if constexpr (HookOverrides<T>::interface)
            info.interfaceRunner_ = &HookOverrides<T>::Interface;
    }
    return info;
}

template <typename T>
TypeInfo& Registry::Declare(const char* name, void (*describe)(TypeBuilder<T>&)) {
    TypeInfo& info = DeclareType<T>(name);
    TypeBuilder<T> builder(info);
    describe(builder);
    return info;
}

}  // namespace mirewind::engine

// Registers a class (declared with MW_REFLECTED) in the registry; the block that follows
// describes it through `type` (fields, operations, routines, step metadata). The entry exists
// before it is described, so a field may refer to its own type or to a type that refers back.
#define MW_REGISTER(Class)                                                                 \
    static void MwDescribe_##Class(::mirewind::engine::TypeBuilder<Class>& type);          \
    const ::mirewind::engine::TypeInfo& Class::StaticType() {                              \
        static ::mirewind::engine::TypeInfo& info =                                        \
            ::mirewind::engine::Registry::Instance().DeclareType<Class>(#Class);           \
        static bool described = false;                                                     \
        if (!described) {                                                                  \
            described = true;                                                              \
            ::mirewind::engine::TypeBuilder<Class> builder(info);                          \
            MwDescribe_##Class(builder);                                                   \
        }                                                                                  \
        return info;                                                                       \
    }                                                                                      \
    [[maybe_unused]] static const bool mwRegistered_##Class = (Class::StaticType(), true); \
    static void MwDescribe_##Class([[maybe_unused]] ::mirewind::engine::TypeBuilder<Class>& type)
