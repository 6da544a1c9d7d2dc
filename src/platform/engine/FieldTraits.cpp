/*
 * Turns JSON into the fields of reflected types and back, and holds the helpers the field readers
 * share. ReadFields looks up each key in the type's registry entry and lets that field read its
 * own value, passing down a path that grows by one step per level, so an error names the exact
 * spot. Problems are reported to the ReadContext and reading goes on, so one pass can report
 * several. The value helpers at the end check and describe operation arguments.
 */
#include "platform/engine/FieldTraits.h"

#include <cmath>

#include "platform/engine/Registry.h"

namespace mirewind::engine {

namespace fields {

std::string Describe(const nlohmann::json& j) {
    std::string text = j.dump();
    // Text over 40 characters is cut to 37 plus three dots, so it is at most 40 long.
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return std::string(j.type_name()) + " " + text;
}

void Expected(ReadContext& ctx, const std::string& path, std::string_view what,
              const nlohmann::json& j) {
    ctx.Error(path, "expected " + std::string(what) + ", found " + Describe(j));
}

bool IntegerIn(const nlohmann::json& j, std::int64_t lo, std::int64_t hi) {
    // Unsigned values are compared as unsigned, because one above the int64 range would turn
    // negative if read as signed. The test of hi comes first since a negative hi, cast to
    // unsigned, would become a huge limit.
    if (j.is_number_unsigned())
        return hi >= 0 && j.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi);
    // A number written with a fraction or exponent, such as 3.0, is stored as a float and refused
    // here.
    if (!j.is_number_integer())
        return false;
    auto v = j.get<std::int64_t>();
    return v >= lo && v <= hi;
}

bool FitsFloat(const nlohmann::json& j) {
    // A double too large for a float becomes infinity: 1e39 is refused, 1e38 passes. The value
    // must already be known to be a number, as get throws on other types.
    return std::isfinite(static_cast<float>(j.get<double>()));
}

// Accepts an array of exactly count numbers, or for up to four an object with the members x, y, z,
// w. Values are written as they are read, so after a false answer out may be partly overwritten.
bool ReadNumbers(const nlohmann::json& j, float* out, size_t count, ReadContext& ctx,
                 const std::string& path, std::string_view what) {
    static constexpr const char* kAxes[] = {"x", "y", "z", "w"};
    auto outOfRange = [&] {
        ctx.Error(path,
                  std::string(what) + " with a number out of the range of a float: " + Describe(j));
        return false;
    };
    if (j.is_array() && j.size() == count) {
        for (size_t i = 0; i < count; ++i) {
            if (!j[i].is_number()) {
                Expected(ctx, path, std::string(what) + " of " + std::to_string(count) + " numbers",
                         j);
                return false;
            }
            if (!FitsFloat(j[i]))
                return outOfRange();
            out[i] = j[i].get<float>();
        }
        return true;
    }
    // The limit of four keeps the index within kAxes.
    if (j.is_object() && count <= 4) {
        for (size_t i = 0; i < count; ++i) {
            auto it = j.find(kAxes[i]);
            if (it == j.end() || !it->is_number()) {
                Expected(ctx, path, std::string(what) + " {x, y, ...}", j);
                return false;
            }
            if (!FitsFloat(*it))
                return outOfRange();
            out[i] = it->get<float>();
        }
        // The wanted axes were all found, so a different size means extra members, such as a z
        // given for a two-number value.
        if (j.size() != count) {
            Expected(ctx, path, std::string(what) + " {x, y, ...}", j);
            return false;
        }
        return true;
    }
    Expected(ctx, path, std::string(what) + " of " + std::to_string(count) + " numbers", j);
    return false;
}

glm::quat QuatFromEulerDegrees(const glm::vec3& euler) {
    return Transform::FromEuler(euler);
}
glm::vec3 EulerDegreesFromQuat(const glm::quat& q) {
    return Transform::ToEuler(q);
}

// Takes three or four numbers, or "#rrggbb" or "#rrggbbaa" with digits in either case; alpha is
// opaque when left out. It reports no error itself, and out is written only on success.
bool ReadColor(const nlohmann::json& j, Color& out) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number() || !FitsFloat(j[i]))
                return false;
            c[i] = j[i].get<float>();
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    if (j.is_string()) {
        auto s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return false;
        unsigned parts[4] = {255, 255, 255, 255};
        // i steps over digit pairs, with s[i + 1] and s[i + 2] as the two digits. "#ff8000" gives
        // 255, 128 and 0, alpha stays 255, and the result is about (1, 0.502, 0, 1).
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            unsigned v = 0;
            for (size_t k = 1; k <= 2; ++k) {
                char ch = s[i + k];
                v *= 16;
                if (ch >= '0' && ch <= '9')
                    v += static_cast<unsigned>(ch - '0');
                else if (ch >= 'a' && ch <= 'f')
                    v += static_cast<unsigned>(ch - 'a' + 10);
                else if (ch >= 'A' && ch <= 'F')
                    v += static_cast<unsigned>(ch - 'A' + 10);
                else
                    return false;
            }
            parts[i / 2] = v;
        }
        out = {parts[0] / 255.0f, parts[1] / 255.0f, parts[2] / 255.0f, parts[3] / 255.0f};
        return true;
    }
    return false;
}

// Escapes as JSON Pointer does, so a slash inside a member name isn't taken for a new level: "a/b"
// under "/x" becomes "/x/a~1b".
std::string Child(const std::string& path, std::string_view member) {
    std::string escaped;
    for (char c : member) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return path + "/" + escaped;
}

std::string Child(const std::string& path, size_t index) {
    return path + "/" + std::to_string(index);
}

std::shared_ptr<Reflected> CreateOwned(const TypeInfo& base, const nlohmann::json& j,
                                       ReadContext& ctx, const std::string& path) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        Expected(ctx, path, "an object with a \"type\" (" + base.Name() + ")", j);
        return nullptr;
    }
    auto name = j["type"].get<std::string>();
    const TypeInfo* type = Registry::Instance().Find(name);
    // An abstract type is refused as well, since no instance of it can be made.
    if (!type || !type->IsA(base) || type->IsAbstract()) {
        ctx.Error(Child(path, "type"), "unknown " + base.Name() + " type \"" + name + "\"");
        return nullptr;
    }
    auto created = type->Create();
    // "type" chose the class and is skipped, or it would be reported as an unknown field. Errors
    // in the other fields don't discard the object; it is still returned.
    ReadFields(*type, *created, j, ctx, path, {"type"});
    return created;
}

std::string MissingComponent(const GameObject& object, const TypeInfo& type) {
    return "object \"" + object.Path() + "\" has no " + type.Name();
}

// Finds the counterpart of source on another object. The position tells apart several components
// of one type; if the target has a different type there or is too short, it falls back to a lookup
// by type, which may find none.
Component* ComponentAtSameIndex(const Component& source, GameObject* target) {
    if (!target)
        return nullptr;
    const auto& from = source.gameObject().Components();
    const auto& to = target->Components();
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        if (from[i].get() == &source && &to[i]->Type() == &source.Type())
            return to[i].get();
    return target->GetComponent(source.Type());
}

}  // namespace fields

void ReadFields(const TypeInfo& type, Reflected& target, const nlohmann::json& j, ReadContext& ctx,
                const std::string& path, std::initializer_list<std::string_view> skip) {
    if (!j.is_object()) {
        fields::Expected(ctx, path, "an object (" + type.Name() + ")", j);
        return;
    }
    for (const auto& [key, value] : j.items()) {
        bool skipped = false;
        for (auto s : skip)
            skipped = skipped || key == s;
        if (skipped)
            continue;
        // Only keys present in the JSON are visited, so a field that is left out keeps the value
        // the target already had.
        const FieldInfo* field = type.FindField(key);
        if (!field) {
            ctx.Error(fields::Child(path, key), "unknown field \"" + key + "\" of " + type.Name());
            continue;
        }
        field->read(target, value, ctx, fields::Child(path, key));
    }
}

nlohmann::json WriteFields(const TypeInfo& type, const Reflected& source) {
    nlohmann::json j = nlohmann::json::object();
    // Writes every registered field, including those still at their defaults.
    for (const auto& field : type.Fields())
        j[field.name] = field.write(source);
    return j;
}

// Both objects must have the fields of type, as each field's copy function is handed them as plain
// Reflected references.
void CopyFields(const TypeInfo& type, const Reflected& source, Reflected& target,
                CopyContext& ctx) {
    for (const auto& field : type.Fields())
        field.copy(source, target, ctx);
}

std::string_view ValueKindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::None:
            return "no argument";
        case ValueKind::Int:
            return "an int";
        case ValueKind::Float:
            return "a float";
        case ValueKind::Bool:
            return "a bool";
        case ValueKind::String:
            return "a string";
        case ValueKind::Object:
            return "an object";
    }
    return "an argument";
}

bool ArgumentFits(ValueKind wanted, ValueKind given) {
    // None on either side fits: an operation without a parameter accepts any argument, and one
    // with a parameter may be called without.
    if (wanted == ValueKind::None || given == ValueKind::None || wanted == given)
        return true;
    // Int and float convert both ways, and so do int and bool, but float and bool don't fit each
    // other. Strings and objects need their own kind.
    switch (wanted) {
        case ValueKind::Int:
            return given == ValueKind::Float || given == ValueKind::Bool;
        case ValueKind::Float:
        case ValueKind::Bool:
            return given == ValueKind::Int;
        default:
            return false;
    }
}

std::string DescribeValue(const Value& v) {
    switch (KindOf(v)) {
        case ValueKind::None:
            return "nothing";
        case ValueKind::Int:
            return std::to_string(std::get<int>(v));
        case ValueKind::Float:
            // std::to_string prints six decimals, so 1.5 reads as 1.500000.
            return std::to_string(std::get<float>(v));
        case ValueKind::Bool:
            return std::get<bool>(v) ? "true" : "false";
        case ValueKind::String:
            return "\"" + std::get<std::string>(v) + "\"";
        case ValueKind::Object: {
            const auto& r = std::get<Ref<GameObject>>(v);
            // The handle is tested first because following an empty one throws EmptyHandle.
            return r ? r->Path() : "no object";
        }
    }
    return "";
}

}  // namespace mirewind::engine
