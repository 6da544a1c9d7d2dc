/*
 * Stores variables in a map by their own ID.
 */
#include "platform/framework/LocalVariables.h"

namespace mirewind::framework {

GameVariable* LocalVariables::Find(int id) {
    auto it = variables_.find(id);
    // Map entries stay in place as others are added, so the pointer remains good; declaring the
    // same ID again overwrites what it points to.
    return it == variables_.end() ? nullptr : &it->second;
}

GameVariable& LocalVariables::Declare(GameVariable variable) {
    int id = variable.id;
    return variables_[id] = std::move(variable);
}

void LocalVariables::DeclareAll(std::vector<GameVariable> variables) {
    for (auto& v : variables)
        Declare(std::move(v));
}

}  // namespace mirewind::framework
