#include "player/PerkManager.h"

#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(PerkManager) {
    type.Operation("OnSwitchPlayerToThird", &PerkManager::OnSwitchPlayerToThird)
        .Operation("OnSwitchPlayerToFirst", &PerkManager::OnSwitchPlayerToFirst);
}

void PerkManager::OnSwitchPlayerToThird() {}

void PerkManager::OnSwitchPlayerToFirst() {}

}  // namespace mirewind
