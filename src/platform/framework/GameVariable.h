#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/FieldTraits.h"

namespace mirewind::engine {
class ReadContext;
}

namespace mirewind::framework {

class VariableLink;

enum class VariableType { Integer, Boolean, String, Float };

// One typed slot of the game variables, addressed by a non-negative ID within its scope
// (the globals, or one scene's locals). A string holds a text per language.
//
// Access with another type than the slot's is a fault of the caller's data: it logs a warning
// naming the variable; a getter then answers 0, false or "" and a setter changes nothing.
class GameVariable {
  public:
    GameVariable() = default;
    GameVariable(int id, std::string label, VariableType type);

    int id = 0;
    std::string label;
    VariableType type = VariableType::Integer;

    // Read every frame by the interface: the right type costs a compare, the warning is apart.
    int GetInteger() const { return Expect(VariableType::Integer) ? integer_ : 0; }
    bool GetBool() const { return Expect(VariableType::Boolean) ? boolean_ : false; }
    float GetFloat() const { return Expect(VariableType::Float) ? float_ : 0.0f; }
    // The text in `language`; language 0's text when that one is empty or not a language.
    std::string GetString(int language = 0) const;
    const std::vector<std::string>& Texts() const { return texts_; }

    // Setters answer whether the value was taken.
    bool SetInteger(int v);
    bool SetBool(bool v);
    bool SetFloat(float v);
    bool SetString(std::string v, int language = 0);
    // Takes `source`'s value (every text of a string) when it is of the same type; quiet.
    bool SetValueFrom(const GameVariable& source);

    // For globals: the outside store the slot mirrors. Without a link both are no-ops.
    void SetLink(std::shared_ptr<VariableLink> link) { link_ = std::move(link); }
    const std::shared_ptr<VariableLink>& GetLink() const { return link_; }
    void Refresh();
    void Push();

    // {"id", "label", "type", "value"} and, for a string with texts beyond language 0,
    // "texts": one per language. Scene files, the globals asset and save files use it.
    nlohmann::json ToJson() const;
    // Reads one such object; every fault goes to `ctx` under `path`; nullopt if any.
    static std::optional<GameVariable> FromJson(const nlohmann::json& j, engine::ReadContext& ctx,
                                                const std::string& path);
    // A list of them, where an ID may appear once.
    static std::vector<GameVariable> ListFromJson(const nlohmann::json& j, engine::ReadContext& ctx,
                                                  const std::string& path);

    // An integer sum beyond the 32-bit range stops at its end rather than wrapping round.
    static int SaturatingAdd(int a, int b);

    static std::string_view TypeName(VariableType type);
    static std::optional<VariableType> ParseType(std::string_view name);

  private:
    bool Expect(VariableType wanted) const { return type == wanted || WarnType(wanted); }
    // The warning for a read or write of another type than the slot's; answers false.
    bool WarnType(VariableType wanted) const;

    int integer_ = 0;
    bool boolean_ = false;
    float float_ = 0.0f;
    std::vector<std::string> texts_;
    std::shared_ptr<VariableLink> link_;
};

}  // namespace mirewind::framework

MW_ENUM_NAMES(mirewind::framework::VariableType, "Integer", "Boolean", "String", "Float");

namespace mirewind::engine {

// Declarations of variables as fields of assets and records.
template <>
struct FieldTraits<framework::GameVariable> {
    static constexpr FieldKind kKind = FieldKind::Record;
    static std::string Name() { return "game variable"; }
    static void Read(framework::GameVariable& v, const nlohmann::json& j, ReadContext& ctx,
                     const std::string& path) {
        if (auto read = framework::GameVariable::FromJson(j, ctx, path))
            v = std::move(*read);
    }
    static nlohmann::json Write(const framework::GameVariable& v) { return v.ToJson(); }
    static void Copy(const framework::GameVariable& s, framework::GameVariable& d, CopyContext&) {
        d = s;
    }
};

template <>
struct FieldTraits<std::vector<framework::GameVariable>> {
    static constexpr FieldKind kKind = FieldKind::List;
    static std::string Name() { return "list of game variable"; }
    static void Read(std::vector<framework::GameVariable>& v, const nlohmann::json& j,
                     ReadContext& ctx, const std::string& path) {
        v = framework::GameVariable::ListFromJson(j, ctx, path);
    }
    static nlohmann::json Write(const std::vector<framework::GameVariable>& v) {
        auto a = nlohmann::json::array();
        for (const auto& e : v)
            a.push_back(e.ToJson());
        return a;
    }
    static void Copy(const std::vector<framework::GameVariable>& s,
                     std::vector<framework::GameVariable>& d, CopyContext&) {
        d = s;
    }
};

}  // namespace mirewind::engine
