#include "platform/horror/FirstPersonController.h"

#include <algorithm>

#include "platform/engine/Registry.h"

namespace mirewind::horror {

MW_REGISTER(FirstPersonController) {
    type.Operation("SetOnLadder", &FirstPersonController::SetOnLadder);
}

int FirstPersonController::AddLadderListener(LadderListener listener) {
    const int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void FirstPersonController::RemoveLadderListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void FirstPersonController::SetOnLadder(bool onLadder) {
    onLadder_ = onLadder;
    // A listener may take itself off while it is told; the copy keeps the walk valid.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners)
        if (listener)
            listener(onLadder);
}

}  // namespace mirewind::horror
