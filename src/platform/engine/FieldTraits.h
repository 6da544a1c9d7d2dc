/*
 * Gives each supported field type one set of static functions, picked at compile time by template
 * specialization, so registered fields can be read from JSON, written back and copied through the
 * same calls. Compound types recurse: a list hands each element to the element's own traits, and
 * records and owned objects go through ReadFields, WriteFields and CopyFields. The JSON path grows
 * on the way down, so a message names the exact spot. Bad data is reported to the ReadContext and
 * not thrown. References to objects and components are resolved through the ReadContext when read
 * and remapped through the CopyContext when copied.
 */
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ReadContext.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TypeInfo.h"

namespace mirewind::engine {

// Optional names of an enum's values, so scene data may spell them: MW_ENUM_NAMES below.
template <typename E>
struct EnumNames {
    // An enum without MW_ENUM_NAMES lands here. The `if constexpr` tests on this flag then drop
    // the code that uses kNames, which this template does not have.
    static constexpr bool kDefined = false;
};

namespace fields {
std::string Describe(const nlohmann::json& j);
void Expected(ReadContext& ctx, const std::string& path, std::string_view what,
              const nlohmann::json& j);
// Callers add no message of their own when this answers false, and they use `out` only when it
// answers true.
bool ReadNumbers(const nlohmann::json& j, float* out, size_t count, ReadContext& ctx,
                 const std::string& path, std::string_view what);
// A JSON number that becomes a finite float.
bool FitsFloat(const nlohmann::json& j);
// A JSON integer within [lo, hi], whether the parser held it signed or unsigned.
bool IntegerIn(const nlohmann::json& j, std::int64_t lo, std::int64_t hi);
glm::quat QuatFromEulerDegrees(const glm::vec3& euler);
glm::vec3 EulerDegreesFromQuat(const glm::quat& q);
// Takes no context, so a false answer leaves the reporting to the caller.
bool ReadColor(const nlohmann::json& j, Color& out);
std::string Child(const std::string& path, std::string_view member);
std::string Child(const std::string& path, size_t index);
std::shared_ptr<Reflected> CreateOwned(const TypeInfo& base, const nlohmann::json& j,
                                       ReadContext& ctx, const std::string& path);
std::string MissingComponent(const GameObject& object, const TypeInfo& type);
Component* ComponentAtSameIndex(const Component& source, GameObject* target);
}  // namespace fields

// Left without a definition, so a field of an unsupported type fails to compile. Enable carries
// the conditions of the specializations for whole families of types, and at most one of those may
// hold for a given type.
template <typename T, typename Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<int> {
    static constexpr FieldKind kKind = FieldKind::Int;
    static std::string Name() { return "integer"; }
    static void Read(int& v, const nlohmann::json& j, ReadContext& ctx, const std::string& path) {
        if (j.is_number_integer()) {
            // The range is tested before get<int>(), which narrows without a check: 3000000000 is
            // a valid JSON integer but would come out as another number. On either error v keeps
            // its earlier value. A number written as 3.0 is a float to the parser and is refused
            // as well.
            if (fields::IntegerIn(j, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max())) {
                v = j.get<int>();
                return;
            }
            ctx.Error(path, "integer out of the 32-bit range: " + fields::Describe(j));
            return;
        }
        fields::Expected(ctx, path, "an integer", j);
    }
    static nlohmann::json Write(const int& v) { return v; }
    static void Copy(const int& s, int& d, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<float> {
    static constexpr FieldKind kKind = FieldKind::Float;
    static std::string Name() { return "number"; }
    static void Read(float& v, const nlohmann::json& j, ReadContext& ctx, const std::string& path) {
        // Integers pass too, so 3 and 3.5 are both good. A number such as 1e39 parses as a double
        // but lies beyond the largest float, about 3.4e38, and is refused before the conversion.
        if (j.is_number()) {
            if (!fields::FitsFloat(j)) {
                ctx.Error(path, "number out of the range of a float: " + fields::Describe(j));
                return;
            }
            v = j.get<float>();
            return;
        }
        fields::Expected(ctx, path, "a number", j);
    }
    static nlohmann::json Write(const float& v) { return v; }
    static void Copy(const float& s, float& d, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<bool> {
    static constexpr FieldKind kKind = FieldKind::Bool;
    static std::string Name() { return "boolean"; }
    static void Read(bool& v, const nlohmann::json& j, ReadContext& ctx, const std::string& path) {
        // Only true and false pass; the numbers 0 and 1 are not taken as booleans.
        if (j.is_boolean()) {
            v = j.get<bool>();
            return;
        }
        fields::Expected(ctx, path, "a boolean", j);
    }
    static nlohmann::json Write(const bool& v) { return v; }
    static void Copy(const bool& s, bool& d, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
    static constexpr FieldKind kKind = FieldKind::String;
    static std::string Name() { return "string"; }
    static void Read(std::string& v, const nlohmann::json& j, ReadContext& ctx,
                     const std::string& path) {
        if (j.is_string()) {
            v = j.get<std::string>();
            return;
        }
        fields::Expected(ctx, path, "a string", j);
    }
    static nlohmann::json Write(const std::string& v) { return v; }
    static void Copy(const std::string& s, std::string& d, CopyContext&) { d = s; }
};

// One specialization serves the float vectors of every length. A quaternion is a different
// template in glm and has its own traits below.
template <glm::length_t N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static constexpr FieldKind kKind = FieldKind::Vector;
    static std::string Name() { return "vector" + std::to_string(N); }
    static void Read(V& v, const nlohmann::json& j, ReadContext& ctx, const std::string& path) {
        // The numbers go to a local array first, so a list that fails halfway leaves v as it was
        // and not half overwritten.
        std::array<float, N> n{};
        if (fields::ReadNumbers(j, n.data(), N, ctx, path, Name()))
            for (glm::length_t i = 0; i < N; ++i)
                v[i] = n[static_cast<size_t>(i)];
    }
    static nlohmann::json Write(const V& v) {
        auto a = nlohmann::json::array();
        for (glm::length_t i = 0; i < N; ++i)
            a.push_back(v[i]);
        return a;
    }
    static void Copy(const V& s, V& d, CopyContext&) { d = s; }
};

// Rotations are written as Euler angles in degrees, [x, y, z]; four numbers are x, y, z, w.
template <>
struct FieldTraits<glm::quat> {
    static constexpr FieldKind kKind = FieldKind::Quaternion;
    static std::string Name() { return "rotation"; }
    static void Read(glm::quat& q, const nlohmann::json& j, ReadContext& ctx,
                     const std::string& path) {
        float n[4] = {0, 0, 0, 1};
        // The length picks the form: exactly four elements are a quaternion, and everything else,
        // wrong types included, goes on to the Euler branch, whose message names that form.
        if (j.is_array() && j.size() == 4) {
            // The data has w last but the constructor is given w first, hence n[3] in front.
            // Normalizing lets the data be of any nonzero length: [0, 0, 2, 2] becomes about (0,
            // 0, 0.707, 0.707), a quarter turn about z.
            if (fields::ReadNumbers(j, n, 4, ctx, path, Name()))
                q = glm::normalize(glm::quat(n[3], n[0], n[1], n[2]));
            return;
        }
        if (fields::ReadNumbers(j, n, 3, ctx, path, "rotation (Euler angles in degrees)"))
            q = fields::QuatFromEulerDegrees({n[0], n[1], n[2]});
    }
    static nlohmann::json Write(const glm::quat& q) {
        // Three angles are written even for a rotation that was read as four numbers, so saved
        // data has a single form.
        auto e = fields::EulerDegreesFromQuat(q);
        return nlohmann::json::array({e.x, e.y, e.z});
    }
    static void Copy(const glm::quat& s, glm::quat& d, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<Color> {
    static constexpr FieldKind kKind = FieldKind::Color;
    static std::string Name() { return "colour"; }
    static void Read(Color& c, const nlohmann::json& j, ReadContext& ctx, const std::string& path) {
        if (!fields::ReadColor(j, c))
            fields::Expected(ctx, path, "a colour ([r, g, b, a] or \"#rrggbb\")", j);
    }
    static nlohmann::json Write(const Color& c) {
        return nlohmann::json::array({c.r, c.g, c.b, c.a});
    }
    static void Copy(const Color& s, Color& d, CopyContext&) { d = s; }
};

template <typename E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr FieldKind kKind = FieldKind::Enum;
    static std::string Name() { return "enumeration"; }
    static void Read(E& v, const nlohmann::json& j, ReadContext& ctx, const std::string& path) {
        if (j.is_number_integer()) {
            // A named enumeration has exactly its named values; game code switches on them.
            std::int64_t lo = std::numeric_limits<int>::min();
            std::int64_t hi = std::numeric_limits<int>::max();
            // The names narrow the accepted range: with three of them lo is 0 and hi is 2, so 3 is
            // refused though it fits an int. An enum without names accepts the whole int range.
            if constexpr (EnumNames<E>::kDefined) {
                lo = 0;
                hi = static_cast<std::int64_t>(EnumNames<E>::kNames.size()) - 1;
            }
            if (!fields::IntegerIn(j, lo, hi)) {
                ctx.Error(path, "no enumeration value " + j.dump() + "; the values go from " +
                                    std::to_string(lo) + " to " + std::to_string(hi));
                return;
            }
            // The bounds never exceed those of int, so get<int>() cannot narrow here.
            v = static_cast<E>(j.get<int>());
            return;
        }
        if constexpr (EnumNames<E>::kDefined) {
            if (j.is_string()) {
                auto s = j.get<std::string>();
                // The position of a name is its value, so the enumerators must run from 0 without
                // gaps in the order of the names. The comparison is exact, upper and lower case
                // included.
                for (size_t i = 0; i < EnumNames<E>::kNames.size(); ++i) {
                    if (EnumNames<E>::kNames[i] == s) {
                        v = static_cast<E>(i);
                        return;
                    }
                }
                ctx.Error(path, "unknown value \"" + s + "\"");
                return;
            }
        }
        fields::Expected(ctx, path, "an enumeration value", j);
    }
    static nlohmann::json Write(const E& v) {
        if constexpr (EnumNames<E>::kDefined) {
            // A negative value turns into a huge size_t and fails the bound just like one past the
            // end, so both are written as plain numbers and kNames is not read out of range.
            auto i = static_cast<size_t>(v);
            if (i < EnumNames<E>::kNames.size())
                return std::string(EnumNames<E>::kNames[i]);
        }
        return static_cast<int>(v);
    }
    static void Copy(const E& s, E& d, CopyContext&) { d = s; }
};

template <>
struct FieldTraits<Ref<GameObject>> {
    static constexpr FieldKind kKind = FieldKind::Object;
    static std::string Name() { return "object"; }
    static void Read(Ref<GameObject>& v, const nlohmann::json& j, ReadContext& ctx,
                     const std::string& path) {
        // The callback holds v by reference, so the field must stay where it is until the callback
        // has run. It answers with a complaint, and the empty string means there is none.
        ctx.ResolveObject(j, path, [&v](GameObject* g) {
            v = Ref<GameObject>(g);
            return std::string();
        });
    }
    static nlohmann::json Write(const Ref<GameObject>& v) {
        // UniquePath and not Path, since siblings may share a name: the third of several doors is
        // written as "Door[2]", which FindChild can follow again.
        return v ? nlohmann::json(v->UniquePath()) : nlohmann::json(nullptr);
    }
    static void Copy(const Ref<GameObject>& s, Ref<GameObject>& d, CopyContext& ctx) {
        // The reference goes through Map, so a copy can point at the copied counterpart of an
        // object and not at the original.
        d = Ref<GameObject>(ctx.Map(s.Get()));
    }
};

template <typename T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kKind = FieldKind::Component;
    static std::string Name() { return T::StaticType().Name(); }
    static void Read(Ref<T>& v, const nlohmann::json& j, ReadContext& ctx,
                     const std::string& path) {
        ctx.ResolveObject(j, path, [&v](GameObject* g) {
            if (!g) {
                v = nullptr;
                return std::string();
            }
            // The data names only the object; the first live component that is a T, or derives
            // from it, is taken. When there is none, v is left alone and the returned text says
            // what is missing.
            Component* c = g->GetComponent(T::StaticType());
            if (!c)
                return fields::MissingComponent(*g, T::StaticType());
            v = Ref<T>(static_cast<T*>(c));
            return std::string();
        });
    }
    static nlohmann::json Write(const Ref<T>& v) {
        return v ? nlohmann::json(v->gameObject().UniquePath()) : nlohmann::json(nullptr);
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, CopyContext& ctx) {
        T* source = s.Get();
        if (!source) {
            d = nullptr;
            return;
        }
        GameObject* mapped = ctx.Map(&source->gameObject());
        // Map gave back the same object, so the reference keeps pointing at the original
        // component.
        if (mapped == &source->gameObject()) {
            d = s;
            return;
        }
        // The component is matched by position and not by type, so that with two components of one
        // type on the object, a reference to the second does not end up at the first. The cast
        // needs both objects to hold their components in the same order.
        d = Ref<T>(static_cast<T*>(fields::ComponentAtSameIndex(*source, mapped)));
    }
};

// An asset, named in scene data.
template <typename T>
struct FieldTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static constexpr FieldKind kKind = FieldKind::Asset;
    static std::string Name() { return T::StaticType().Name(); }
    static void Read(std::shared_ptr<T>& v, const nlohmann::json& j, ReadContext& ctx,
                     const std::string& path) {
        // Null and the empty string both mean no asset and clear the field. An unknown name is an
        // error instead and leaves the earlier asset in place.
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) {
            fields::Expected(ctx, path, "the name of a " + Name(), j);
            return;
        }
        auto name = j.get<std::string>();
        auto asset = ctx.FindAsset(T::StaticType(), name);
        if (!asset) {
            ctx.Error(path, "no " + Name() + " named \"" + name + "\"");
            return;
        }
        // This cast checks nothing at run time; it relies on FindAsset answering only with assets
        // of the type it was given.
        v = std::static_pointer_cast<T>(asset);
    }
    static nlohmann::json Write(const std::shared_ptr<T>& v) {
        return v ? nlohmann::json(v->name) : nlohmann::json(nullptr);
    }
    // Only the pointer is copied, so both fields share one asset, unlike the owned objects below,
    // which are duplicated.
    static void Copy(const std::shared_ptr<T>& s, std::shared_ptr<T>& d, CopyContext&) { d = s; }
};

// An object owned by the field, of the registered type the data names: {"type": "...", ...}.
template <typename T>
struct FieldTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Reflected, T> &&
                                                        !std::is_base_of_v<Asset, T> &&
                                                        !std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kKind = FieldKind::Owned;
    static std::string Name() { return T::StaticType().Name(); }
    static void Read(std::shared_ptr<T>& v, const nlohmann::json& j, ReadContext& ctx,
                     const std::string& path) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        // T's type goes along as the base for whatever type the data names, and the unchecked cast
        // back to T depends on that.
        v = std::static_pointer_cast<T>(fields::CreateOwned(T::StaticType(), j, ctx, path));
    }
    static nlohmann::json Write(const std::shared_ptr<T>& v) {
        if (!v)
            return nullptr;
        // Uses the object's run-time type and not T's, so the fields of a derived class are
        // written too. The "type" entry is set last and is what lets Read create the same class
        // again.
        auto j = WriteFields(v->Type(), *v);
        j["type"] = v->Type().Name();
        return j;
    }
    static void Copy(const std::shared_ptr<T>& s, std::shared_ptr<T>& d, CopyContext& ctx) {
        if (!s) {
            d = nullptr;
            return;
        }
        // A deep copy: a fresh object of the source's run-time type is created and filled field by
        // field, so the two owners do not share state. When Create answers null the field stays
        // null.
        d = std::static_pointer_cast<T>(s->Type().Create());
        if (d)
            CopyFields(s->Type(), *s, *d, ctx);
    }
};

// A plain record held by value, with registered fields.
template <typename T>
struct FieldTraits<
    T, std::enable_if_t<std::is_base_of_v<Reflected, T> && !std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kKind = FieldKind::Record;
    static std::string Name() { return T::StaticType().Name(); }
    static void Read(T& v, const nlohmann::json& j, ReadContext& ctx, const std::string& path) {
        if (!j.is_object()) {
            fields::Expected(ctx, path, "an object (" + Name() + ")", j);
            return;
        }
        ReadFields(T::StaticType(), v, j, ctx, path);
    }
    static nlohmann::json Write(const T& v) { return WriteFields(T::StaticType(), v); }
    static void Copy(const T& s, T& d, CopyContext& ctx) { CopyFields(T::StaticType(), s, d, ctx); }
};

template <typename E>
struct FieldTraits<std::vector<E>> {
    using Element = FieldTraits<E>;
    static constexpr FieldKind kKind = FieldKind::List;
    static std::string Name() { return "list of " + Element::Name(); }
    static void Read(std::vector<E>& v, const nlohmann::json& j, ReadContext& ctx,
                     const std::string& path) {
        if (!j.is_array()) {
            fields::Expected(ctx, path, "a list", j);
            return;
        }
        // Clearing before resizing gives every element its default value, so nothing of the old
        // list shows through. With ints, [1, "x", 3] becomes 1, 0, 3 and one error at the path of
        // index 1.
        v.clear();
        // The full size is set before the first element is read. Growing the list inside the loop
        // would move elements, and a Ref element's callback holds a reference to its place.
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            Element::Read(v[i], j[i], ctx, fields::Child(path, i));
    }
    static nlohmann::json Write(const std::vector<E>& v) {
        auto a = nlohmann::json::array();
        for (const auto& e : v)
            a.push_back(Element::Write(e));
        return a;
    }
    static void Copy(const std::vector<E>& s, std::vector<E>& d, CopyContext& ctx) {
        // Needs s and d to be different lists, since clearing d would otherwise empty the source
        // as well.
        d.clear();
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            Element::Copy(s[i], d[i], ctx);
    }
};

}  // namespace mirewind::engine

// Use it at global scope, before the enum's field traits are first instantiated. The names are
// listed in value order from 0: with "Off", "On" the text "On" reads as value 1, and value 1 is
// written as "On".
#define MW_ENUM_NAMES(Enum, ...)                            \
    template <>                                             \
    struct mirewind::engine::EnumNames<Enum> {              \
        static constexpr bool kDefined = true;              \
        static constexpr std::array kNames = {__VA_ARGS__}; \
    }
