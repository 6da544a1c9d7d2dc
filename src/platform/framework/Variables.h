#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/GameVariable.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

class VariableLink;

// The game variables of a run (a runtime service): the globals, kept across scene changes,
// and the locals of the active scene, which a scene file declares in its "variables" member
// and which close with the scene.
//
// Globals are declared by the asset "GlobalVariables" (a GlobalVariablesAsset), read on the
// first use of this service, and by code through DeclareGlobal. A global may be linked to an
// outside store: reads with synchronisation refresh it first, writes push it.
//
// An ID that is not defined is logged as a warning naming it (and, for locals, the scene);
// reads then yield 0, false or "" and writes do nothing.
class Variables {
  public:
    explicit Variables(engine::Runtime& runtime);
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;

    // nullptr when not defined. With `synchronise`, the variable is refreshed from its link.
    GameVariable* Global(int id, bool synchronise = true);
    // Of the active scene; nullptr when not defined there.
    GameVariable* Local(int id);
    // The global as it is: no warning, no refresh.
    GameVariable* FindGlobal(int id);

    // A global of that ID and type: the existing one when the type matches, else a fresh one
    // (a warning says so; a link stays). IDs are non-negative: std::invalid_argument if not.
    GameVariable& DeclareGlobal(int id, std::string label, VariableType type);
    // A local of the active scene (one called "Untitled" is opened when none is), replacing
    // one of the same ID.
    GameVariable& DeclareLocal(int id, std::string label, VariableType type);
    // Links a defined global to an outside store; nullptr unlinks.
    void Link(int id, std::shared_ptr<VariableLink> link);
    const std::map<int, GameVariable>& Globals();

    int GetGlobalInt(int id);
    bool GetGlobalBool(int id);
    float GetGlobalFloat(int id);
    std::string GetGlobalString(int id, int language = 0);
    void SetGlobalInt(int id, int v);
    void SetGlobalBool(int id, bool v);
    void SetGlobalFloat(int id, float v);
    void SetGlobalString(int id, std::string v, int language = 0);

    int GetLocalInt(int id);
    bool GetLocalBool(int id);
    float GetLocalFloat(int id);
    std::string GetLocalString(int id, int language = 0);
    void SetLocalInt(int id, int v);
    void SetLocalBool(int id, bool v);
    void SetLocalFloat(int id, float v);
    void SetLocalString(int id, std::string v, int language = 0);

  private:
    // Every read of a global passes here: the check stays inline, the reading apart.
    void LoadDeclarations() {
        if (!loaded_)
            ReadDeclarations();
    }
    void ReadDeclarations();
    // For a write: the global without refreshing it, or nullptr after the warning.
    GameVariable* GlobalForWrite(int id);
    GameVariable* FindLocal(int id, bool write);
    template <typename Set>
    void WriteGlobal(int id, Set set);

    engine::Runtime& runtime_;
    bool loaded_ = false;
    std::map<int, GameVariable> globals_;
    // The globals of small IDs by ID, as found in globals_ (whose entries stay where they are
    // and are never taken out): the interface reads some every frame.
    std::vector<GameVariable*> byId_;
};

}  // namespace mirewind::framework
