#pragma once

#include <string>

namespace mirewind::engine {
class Runtime;
}

namespace mirewind {

// What the heads-up display of the open scene shows, read off the world as a player reads
// the screen: the scene, the stage clock, lives and extra lives, the time bar, ammo, souls,
// kills and the zombies about. Pieces the scene does not have are left out.
struct HudReading {
    std::string scene;
    std::string clock;  // the stage clock's text, empty where there is none
    int lives = -1;     // -1: no lives display in the scene
    int extraLives = -1;
    float timeLeft = 0.0f;    // seconds of the stage budget left (may be below zero)
    float timeBudget = 0.0f;  // 0: the scene has no stage timer
    int magazine = -1;        // rounds in the gun; -1 without a gun
    int spareAmmo = 0;        // global 5
    int souls = -1;           // -1 outside a stage
    int kills = -1;           // -1 without a shooting encounter
    int zombies = 0;          // objects tagged as zombies
};

HudReading ReadHud(engine::Runtime& runtime);

// A time bar of `width` characters: '#' for the time left, '-' for the time spent.
std::string TimeBar(float timeLeft, float budget, int width);

// One line of the display, for example
// "MainStage  03:12  lives 1+1  [######----]  9:42  ammo 20/85  souls 0  kills 3  zombies 2".
std::string HudLine(const HudReading& hud);
inline std::string HudLine(engine::Runtime& runtime) {
    return HudLine(ReadHud(runtime));
}

}  // namespace mirewind
