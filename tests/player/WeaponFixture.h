/*
 * Gives gun tests an engine runtime that moves in fixed 0.05 s frames and takes its buttons from a
 * set instead of real input. The constructor registers a temporary content folder and writes the
 * variables and sounds there, so a test adds its scene, loads it, then alternates presses with
 * waits.
 */
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/InputFunctions.h"

namespace mirewind::test {

// Frames of 0.05 s, so two presses can fall inside one fire-rate interval of 0.1 s.
inline constexpr float kGunFrame = 0.05f;

// Frame time and fixed step are equal, so Frames(2) is 0.1 s of game time, one full fire-rate
// interval.
inline engine::Settings GunSettings() {
    engine::Settings s;
    s.Set("run.frameTime", kGunFrame);
    s.Set("run.fixedStep", kGunFrame);
    return s;
}

// A runtime whose buttons the test presses, with the globals the gun and the switcher read.
class GunTest : public ::testing::Test {
  protected:
    GunTest() {
        rt.Loader().AddSource(content.Folder());
        // The lambda reads down_ at each call, so a later Press takes effect without setting the
        // hook again.
        rt.Service<framework::InputFunctions>().getButtonDown = [this](std::string_view name) {
            return down_.count(std::string(name)) > 0;
        };
        content.Assets("GlobalVariables", R"({"type": "GlobalVariablesAsset",
            "name": "GlobalVariables", "variables": [
            {"id": 1, "label": "GVAR_THIRD_EXTRA_PERSON", "type": "Boolean", "value": false},
            {"id": 2, "label": "GVAR_PLAYER_TYPE", "type": "Integer", "value": -1},
            {"id": 5, "label": "GVAR_INVENTORY_AMMO", "type": "Integer", "value": 0},
            {"id": 23, "label": "GVAR_LV_MAGAZINE", "type": "Integer", "value": 0},
            {"id": 24, "label": "GVAR_LV_FIRE_POWER", "type": "Integer", "value": 0}]})");
        content.Assets("GunSounds", R"([
            {"type": "AudioClip", "name": "Bang", "length": 0.2},
            {"type": "AudioClip", "name": "Click", "length": 0.1},
            {"type": "AudioClip", "name": "Cock", "length": 0.3},
            {"type": "Sprite", "name": "Scope", "width": 1024, "height": 1024}])");
    }

    // The button is down for exactly one frame.
    void Press(const std::string& button) {
        // The name must be in the set before the step and gone after it; left in, the next frame
        // would count as a new press.
        down_.insert(button);
        rt.Step();
        down_.clear();
    }
    void Frames(int n) { rt.Run(n); }
    void Seconds(float s) { rt.RunSeconds(s); }

    engine::LogCapture log;
    engine::test::TempContent content;
    // Declared after log and content, so it is built after them and destroyed before them.
    engine::Runtime rt{GunSettings()};
    engine::World& world = rt.GetWorld();

  private:
    std::set<std::string> down_;
};

}  // namespace mirewind::test
