#pragma once

#include <map>
#include <vector>

#include "platform/framework/GameVariable.h"

namespace mirewind::framework {

// One scene's local variables, kept beside the scene (Scene::Data) so that they go with it.
class LocalVariables {
  public:
    GameVariable* Find(int id);
    // Replaces any variable of the same ID.
    GameVariable& Declare(GameVariable variable);
    void DeclareAll(std::vector<GameVariable> variables);
    const std::map<int, GameVariable>& All() const { return variables_; }

  private:
    std::map<int, GameVariable> variables_;
};

}  // namespace mirewind::framework
