#include "platform/framework/LocalVariables.h"

namespace mirewind::framework {

namespace {
// Variables of IDs below this are found by index; others (data may pick any ID) in the map.
constexpr size_t kMostIndexedLocalId = 1024;
}  // namespace

GameVariable* LocalVariables::Find(int id) {
    const auto at = static_cast<size_t>(id);
    if (id >= 0 && at < byId_.size())
        return byId_[at];
    if (id >= 0 && at < kMostIndexedLocalId)
        return nullptr;
    auto it = variables_.find(id);
    return it == variables_.end() ? nullptr : &it->second;
}

GameVariable& LocalVariables::Declare(GameVariable variable) {
    const int id = variable.id;
    GameVariable& declared = variables_[id] = std::move(variable);
    const auto at = static_cast<size_t>(id);
    if (id >= 0 && at < kMostIndexedLocalId) {
        if (at >= byId_.size())
            byId_.resize(at + 1, nullptr);
        byId_[at] = &declared;
    }
    return declared;
}

void LocalVariables::DeclareAll(std::vector<GameVariable> variables) {
    for (auto& v : variables)
        Declare(std::move(v));
}

}  // namespace mirewind::framework
