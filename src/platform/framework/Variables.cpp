/*
 * Finds, declares, reads and writes the globals, which this service owns, and the locals, which
 * live in the active scene's data. Access to the globals goes through LoadDeclarations, so the
 * asset is read before code can add or look up anything. Reads of a global refresh it from its
 * link before converting the value, while writes skip the refresh and push afterwards. Locals take
 * a shorter path through FindLocal, with neither step.
 */
#include "platform/framework/Variables.h"

#include <stdexcept>

#include "platform/engine/Log.h"
#include "platform/engine/ReadContext.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneLoader.h"
#include "platform/framework/GlobalVariablesAsset.h"
#include "platform/framework/LocalVariables.h"
#include "platform/framework/VariableLink.h"

namespace mirewind::framework {

namespace {

constexpr const char* kSection = "variables";
// Globals of IDs below this are found by index; others (data may pick any ID) in the map.
constexpr size_t kMostIndexedId = 1024;

// Reads a section the loader has already checked: a fault here would be a loader bug, so it
// is only logged.
class CheckedContext : public engine::ReadContext {
  public:
    void Error(const std::string& path, const std::string& message) override {
        engine::Log::Error("scene variables: {}: {}", path, message);
    }
    // Reports a reference to an object as a fault and never calls the function it is given.
    void ResolveObject(const nlohmann::json&, const std::string& path,
                       std::function<std::string(engine::GameObject*)>) override {
        Error(path, "variables refer to no objects");
    }
    std::shared_ptr<engine::Asset> FindAsset(const engine::TypeInfo&, std::string_view) override {
        return nullptr;
    }
};

// Registers the section as a side effect of initialising this constant. The first callback parses
// only so that faults reach the loader's context, and drops the list; the second parses the same
// JSON again and declares the result in the scene's LocalVariables.
[[maybe_unused]] const bool kSectionRegistered = [] {
    engine::SceneLoader::RegisterSection(
        kSection, engine::SceneSection{
                      [](const nlohmann::json& j, engine::ReadContext& ctx,
                         const std::string& path) { GameVariable::ListFromJson(j, ctx, path); },
                      [](engine::Scene& scene, const nlohmann::json& j) {
                          CheckedContext ctx;
                          scene.Data<LocalVariables>().DeclareAll(GameVariable::ListFromJson(
                              j, ctx, engine::fields::Child("", kSection)));
                      }});
    return true;
}();

}  // namespace

Variables::Variables(engine::Runtime& runtime) : runtime_(runtime) {}

void Variables::ReadDeclarations() {
    // Set before the lookup, so a missing asset is logged once and not searched for again on every
    // access.
    loaded_ = true;
    auto asset = runtime_.Assets().Find<GlobalVariablesAsset>(GlobalVariablesAsset::kName);
    if (!asset) {
        engine::Log::Info("variables: no {} asset could be read; globals are declared by code only",
                          GlobalVariablesAsset::kName);
        return;
    }
    // When two entries share an ID, the later one wins. Declarations made by code cannot be
    // overwritten here, because DeclareGlobal loads first.
    for (const auto& v : asset->variables)
        globals_[v.id] = v;
}

GameVariable* Variables::FindGlobal(int id) {
    LoadDeclarations();
    // A negative ID turns into a huge index, so every use of `at` is preceded by the test for id
    // >= 0.
    const auto at = static_cast<size_t>(id);
    if (id >= 0 && at < byId_.size() && byId_[at])
        return byId_[at];
    auto it = globals_.find(id);
    if (it == globals_.end())
        return nullptr;
    // Fills the index on the first successful find: with an empty index, ID 5 grows it to 6 slots
    // and leaves 0 to 4 null, which sends those IDs to the map. The limit keeps one large ID from
    // growing the vector to match; ID 1024 is looked up in the map each time.
    if (id >= 0 && at < kMostIndexedId) {
        if (at >= byId_.size())
            byId_.resize(at + 1);
        // Map entries keep their address when others are inserted, so this pointer stays good as
        // long as nothing is erased from globals_.
        byId_[at] = &it->second;
    }
    return &it->second;
}

const std::map<int, GameVariable>& Variables::Globals() {
    LoadDeclarations();
    return globals_;
}

GameVariable* Variables::Global(int id, bool synchronise) {
    GameVariable* v = FindGlobal(id);
    if (!v) {
        engine::Log::Warning("global variable {} is not defined", id);
        return nullptr;
    }
    if (synchronise)
        v->Refresh();
    return v;
}

GameVariable* Variables::GlobalForWrite(int id) {
    GameVariable* v = FindGlobal(id);
    if (!v)
        engine::Log::Warning("global variable {} is not defined; nothing written", id);
    return v;
}

// `write` only changes the ending of the warnings. A scene without LocalVariables data is treated
// like one that lacks the ID.
GameVariable* Variables::FindLocal(int id, bool write) {
    engine::Scene* scene = runtime_.GetWorld().ActiveScene();
    if (!scene) {
        engine::Log::Warning("local variable {}: no scene is open{}", id,
                             write ? "; nothing written" : "");
        return nullptr;
    }
    LocalVariables* locals = scene->FindData<LocalVariables>();
    GameVariable* v = locals ? locals->Find(id) : nullptr;
    if (!v)
        engine::Log::Warning("local variable {} is not defined in scene {}{}", id, scene->Name(),
                             write ? "; nothing written" : "");
    return v;
}

GameVariable* Variables::Local(int id) {
    return FindLocal(id, false);
}

GameVariable& Variables::DeclareGlobal(int id, std::string label, VariableType type) {
    if (id < 0)
        throw std::invalid_argument("a global variable ID is non-negative, not " +
                                    std::to_string(id));
    // Loading first lets a declaration in the asset count as the existing one, with its value and
    // label.
    LoadDeclarations();
    auto it = globals_.find(id);
    if (it == globals_.end())
        return globals_.emplace(id, GameVariable(id, std::move(label), type)).first->second;
    GameVariable& existing = it->second;
    if (existing.type != type) {
        engine::Log::Warning("global variable {} ({}) redeclared from {} to {}", id, existing.label,
                             GameVariable::TypeName(existing.type), GameVariable::TypeName(type));
        // The new variable is assigned into the same map entry, so pointers in byId_ and those
        // held by callers stay valid and now see the new type. The link is copied over beforehand,
        // since the assignment replaces the whole object; the old value is not carried over.
        GameVariable fresh(id, std::move(label), type);
        fresh.SetLink(existing.GetLink());
        existing = std::move(fresh);
    } else if (!label.empty()) {
        // An empty label keeps the present one, and the value is left alone either way.
        existing.label = std::move(label);
    }
    return existing;
}

GameVariable& Variables::DeclareLocal(int id, std::string label, VariableType type) {
    if (id < 0)
        throw std::invalid_argument("a local variable ID is non-negative, not " +
                                    std::to_string(id));
    engine::World& world = runtime_.GetWorld();
    engine::Scene* scene = world.ActiveScene();
    if (!scene)
        scene = &world.OpenScene("Untitled");
    return scene->Data<LocalVariables>().Declare(GameVariable(id, std::move(label), type));
}

void Variables::Link(int id, std::shared_ptr<VariableLink> link) {
    // FindGlobal is used instead of Global, so the link about to be replaced is not refreshed
    // first.
    GameVariable* v = FindGlobal(id);
    if (!v) {
        engine::Log::Warning("global variable {} is not defined; it cannot be linked", id);
        return;
    }
    v->SetLink(std::move(link));
}

// `set` calls one setter and returns its bool; the value is pushed only when that is true, so a
// setter answering false sends nothing to the link.
template <typename Set>
void Variables::WriteGlobal(int id, Set set) {
    if (GameVariable* v = GlobalForWrite(id); v && set(*v))
        v->Push();
}

int Variables::GetGlobalInt(int id) {
    // Global synchronises by default, so a linked variable takes its store's value before it is
    // converted.
    GameVariable* v = Global(id);
    return v ? v->GetInteger() : 0;
}

bool Variables::GetGlobalBool(int id) {
    GameVariable* v = Global(id);
    return v ? v->GetBool() : false;
}

float Variables::GetGlobalFloat(int id) {
    GameVariable* v = Global(id);
    return v ? v->GetFloat() : 0.0f;
}

std::string Variables::GetGlobalString(int id, int language) {
    GameVariable* v = Global(id);
    return v ? v->GetString(language) : std::string();
}

void Variables::SetGlobalInt(int id, int value) {
    WriteGlobal(id, [value](GameVariable& v) { return v.SetInteger(value); });
}

void Variables::SetGlobalBool(int id, bool value) {
    WriteGlobal(id, [value](GameVariable& v) { return v.SetBool(value); });
}

void Variables::SetGlobalFloat(int id, float value) {
    WriteGlobal(id, [value](GameVariable& v) { return v.SetFloat(value); });
}

void Variables::SetGlobalString(int id, std::string value, int language) {
    // `value` is captured by reference so that it can be moved into the setter; this holds because
    // WriteGlobal calls the function before it returns and does not keep it.
    WriteGlobal(id, [&value, language](GameVariable& v) {
        return v.SetString(std::move(value), language);
    });
}

int Variables::GetLocalInt(int id) {
    GameVariable* v = Local(id);
    return v ? v->GetInteger() : 0;
}

bool Variables::GetLocalBool(int id) {
    GameVariable* v = Local(id);
    return v ? v->GetBool() : false;
}

float Variables::GetLocalFloat(int id) {
    GameVariable* v = Local(id);
    return v ? v->GetFloat() : 0.0f;
}

std::string Variables::GetLocalString(int id, int language) {
    GameVariable* v = Local(id);
    return v ? v->GetString(language) : std::string();
}

void Variables::SetLocalInt(int id, int value) {
    // Unlike WriteGlobal, the local setters ignore the setter's result and make no push.
    if (GameVariable* v = FindLocal(id, true))
        v->SetInteger(value);
}

void Variables::SetLocalBool(int id, bool value) {
    if (GameVariable* v = FindLocal(id, true))
        v->SetBool(value);
}

void Variables::SetLocalFloat(int id, float value) {
    if (GameVariable* v = FindLocal(id, true))
        v->SetFloat(value);
}

void Variables::SetLocalString(int id, std::string value, int language) {
    if (GameVariable* v = FindLocal(id, true))
        v->SetString(std::move(value), language);
}

}  // namespace mirewind::framework
