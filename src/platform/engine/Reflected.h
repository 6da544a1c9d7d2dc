#pragma once

namespace mirewind::engine {

class TypeInfo;
template <typename T>
struct HookOverrides;

// Base of everything the registry knows: components, action steps, assets and plain records.
// A reflected class names its registered type and its base with MW_REFLECTED.
class Reflected {
  public:
    virtual ~Reflected() = default;
    virtual const TypeInfo& Type() const = 0;
};

}  // namespace mirewind::engine

// Declares the registry hooks of a class; the matching MW_REGISTER in the class's .cpp
// describes its fields and operations.
#define MW_REFLECTED(Class, BaseClass)                          \
  public:                                                       \
    using Super = BaseClass;                                    \
    template <typename>                                         \
    friend struct ::mirewind::engine::HookOverrides;            \
    static const ::mirewind::engine::TypeInfo& StaticType();    \
    const ::mirewind::engine::TypeInfo& Type() const override { \
        return StaticType();                                    \
    }
