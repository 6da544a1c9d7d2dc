/*
 * Turns the running scene into one line of text in two steps. ReadHud copies what it finds in the
 * world and the global variables into a HudReading, and HudLine formats that reading without
 * touching the world again. The two agree through the defaults of HudReading: a component that is
 * not found leaves -1, 0 or an empty string, and HudLine takes that as the sign to drop the piece.
 */
#include "app/Hud.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/ACUtil.h"
#include "encounters/ShootingEvent.h"
#include "encounters/SpawnManager.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/Variables.h"
#include "player/WeaponController.h"
#include "stage/Clock.h"
#include "stage/GameTimeManager.h"
#include "stage/GameTimeUI.h"

namespace mirewind {

namespace {
constexpr int kHudBarWidth = 20;
}  // namespace

HudReading ReadHud(engine::Runtime& runtime) {
    engine::World& world = runtime.GetWorld();
    HudReading hud;
    hud.scene = runtime.Scenes().ActiveSceneName();
    if (auto* clock = world.FindComponent<Clock>()) {
        if (engine::Text* text = clock->text.Get())
            hud.clock = text->GetText();
    }
    if (auto* ui = world.FindComponent<GameTimeUI>()) {
        hud.lives = ui->Life();
        hud.extraLives = ui->ExtraLife();
    }
    if (auto* timer = world.FindComponent<GameTimeManager>()) {
        hud.timeLeft = timer->LeftTotalGameTimeSec();
        hud.timeBudget = GameTimeManager::kBudgetSeconds;
    }
    if (auto* gun = world.FindComponent<WeaponController>(true)) {
        hud.magazine = gun->bulletsRemaining;
    }
    auto& variables = runtime.Service<framework::Variables>();
    hud.spareAmmo = variables.GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO);
    // Souls are read only beside an encounter, so without one they stay at -1 and HudLine omits
    // them.
    if (auto* encounter = world.FindComponent<ShootingEvent>(true)) {
        hud.kills = encounter->killed;
        hud.souls = variables.GetLocalInt(ACUtil::STAGE_VAR_SOUL);
    }
    hud.zombies = static_cast<int>(world.CountWithTag(SpawnManager::kZombieTag));
    return hud;
}

std::string TimeBar(float timeLeft, float budget, int width) {
    // A zero budget would divide by zero; the clamp keeps the fill within the width when time is
    // overdrawn.
    const float share = budget > 0.0f ? std::clamp(timeLeft / budget, 0.0f, 1.0f) : 0.0f;
    // Rounding up keeps one '#' while any time is left: 1 of 600 seconds at width 20 gives 0.03,
    // so 1.
    const int filled = static_cast<int>(std::ceil(share * static_cast<float>(width)));
    return std::string(filled, '#') + std::string(width - filled, '-');
}

std::string HudLine(const HudReading& hud) {
    std::string line = hud.scene;
    if (!hud.clock.empty())
        line += fmt::format("  {}", hud.clock);
    if (hud.lives >= 0)
        line += fmt::format("  lives {}+{}", hud.lives, hud.extraLives);
    if (hud.timeBudget > 0.0f) {
        // Fractions are dropped: 582.9 seconds become 582 and print as 9:42, and overdrawn time
        // prints as 0:00.
        const int left = std::max(0, static_cast<int>(hud.timeLeft));
        line += fmt::format("  [{}] {}:{:02}", TimeBar(hud.timeLeft, hud.timeBudget, kHudBarWidth),
                            left / 60, left % 60);
    }
    if (hud.magazine >= 0)
        line += fmt::format("  ammo {}/{}", hud.magazine, hud.spareAmmo);
    else
        line += fmt::format("  ammo {}", hud.spareAmmo);
    if (hud.souls >= 0)
        line += fmt::format("  souls {}", hud.souls);
    if (hud.kills >= 0)
        line += fmt::format("  kills {}  zombies {}", hud.kills, hud.zombies);
    return line;
}

}  // namespace mirewind
