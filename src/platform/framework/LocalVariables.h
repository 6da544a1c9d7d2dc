#pragma once

#include <map>
#include <vector>

#include "platform/framework/GameVariable.h"

namespace mirewind::framework {

// One scene's local variables, kept beside the scene (Scene::Data) so that they go with it.
class LocalVariables {
  public:
    LocalVariables() = default;
    // The index points into this one's own map.
    LocalVariables(const LocalVariables&) = delete;
    LocalVariables& operator=(const LocalVariables&) = delete;

    GameVariable* Find(int id);
    // Replaces any variable of the same ID.
    GameVariable& Declare(GameVariable variable);
    void DeclareAll(std::vector<GameVariable> variables);
    const std::map<int, GameVariable>& All() const { return variables_; }

  private:
    std::map<int, GameVariable> variables_;
    // The variables of small IDs by ID, as they stand in variables_ (whose entries stay where
    // they are): the interface reads some every frame.
    std::vector<GameVariable*> byId_;
};

}  // namespace mirewind::framework
