/*
 * Builds a small stage from JSON for the door tests and gives them short ways to drive it and read
 * it. The constructor registers the global variables and the action lists, which LoadStage's scene
 * then refers to by name. Tests call LoadStage first, queue draws, play a cutscene by its object's
 * name and read the counters and the journal. The journal is static and outlives a fixture, so it
 * is cleared when a fixture is built, when it is destroyed and after each stage load.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ACUtil.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/Cutscene.h"
#include "rewards/DoorTestRecord.h"
#include "rewards/MoveableDoor.h"

namespace mirewind::test {

// How the stage holds its "StageManager" object.
enum class StageManagerKind { Present, Missing, WithoutReferences };

// A stage in small: the "StageManager" object with the found-item list and the scare, a door
// that relies on it, a door with a list of its own, a door whose list takes no text, a wall,
// and cutscenes that drive the doors the way the stage's action lists do. The found-item list
// and the scare write to DoorTestRecord's journal ("found:TEXT", "horror").
class DoorStageTest : public engine::test::EngineTest {
  protected:
    // Must equal the value given to GVAR_INVENTORY_AMMO in the constructor's JSON.
    static constexpr int kStartAmmo = 30;

    DoorStageTest() {
        DoorTestRecord::Journal().clear();
        content.Assets("GlobalVariables", R"({"type": "GlobalVariablesAsset",
            "name": "GlobalVariables", "variables": [
            {"id": 5, "label": "GVAR_INVENTORY_AMMO", "type": "Integer", "value": 30}]})");
        // "FoundItem" takes the find's text as parameter 0, and its step records that after the
        // label. "Silent" has no parameter to receive a text. "OpenGiven" names no target, so its
        // door has to come from parameter 0.
        content.Assets("Lists", R"([
            {"type": "ActionListAsset", "name": "FoundItem", "useParameters": true,
             "parameters": [{"label": "text", "parameterType": "String"}],
             "actions": [{"type": "DoorTestRecord", "label": "found", "parameterID": 0}]},
            {"type": "ActionListAsset", "name": "Silent",
             "actions": [{"type": "DoorTestRecord", "label": "silent"}]},
            {"type": "ActionListAsset", "name": "OpenGiven", "useParameters": true,
             "parameters": [{"label": "door", "parameterType": "GameObject"}],
             "actions": [{"type": "ActionSetDoorStatus", "parameterID": 0, "isOpen": true}]}])");
    }
    ~DoorStageTest() override { DoorTestRecord::Journal().clear(); }

    // Can be called again within a test: the stage variables go back to 0 and the doors are new,
    // while ammo and queued draws carry over. The ASSERT leaves only this function, so the calling
    // test goes on after a failed load.
    void LoadStage(StageManagerKind kind = StageManagerKind::Present) {
        std::string manager;
        switch (kind) {
            case StageManagerKind::Present:
                // Each fragment ends with a comma because it is put in front of the "Horror"
                // object. For Missing the string stays empty and the array is still valid JSON.
                manager = R"({"name": "StageManager", "components": [{
                    "type": "ObjectReferenceTemplete", "actionListItem": "FoundItem",
                    "cutsceneHorror": "Horror"}]},)";
                break;
            case StageManagerKind::Missing:
                break;
            case StageManagerKind::WithoutReferences:
                // The object can be found by its name but has no ObjectReferenceTemplete, which is
                // a different failure from having no object at all.
                manager = R"({"name": "StageManager"},)";
                break;
        }
        // "OpenAndLot" marks the door before it draws, since an unmarked door refuses. "LotOnly"
        // leaves the mark out to show that refusal. "IfWallOpen" checks an object that is no door,
        // and "IfNothingOpen" has no target at all.
        content.Scene("MainStage", R"({"variables": [
            {"id": 12, "label": "STAGE_VAR_TEDDY_BEAR", "type": "Integer", "value": 0},
            {"id": 13, "label": "STAGE_VAR_ORIGAMI", "type": "Integer", "value": 0}],
          "objects": [)" + manager + R"(
            {"name": "Horror", "components": [{"type": "Cutscene",
                "actions": [{"type": "DoorTestRecord", "label": "horror"}]}]},
            {"name": "Door", "components": [{"type": "MoveableDoor",
                "openAngles": [0, 90, 0], "moveTime": 0.5}]},
            {"name": "OwnListDoor", "components": [{"type": "MoveableDoor",
                "assetList": "FoundItem"}]},
            {"name": "SilentDoor", "components": [{"type": "MoveableDoor",
                "assetList": "Silent"}]},
            {"name": "Wall"},
            {"name": "LotOnly", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionLotsItem", "target": "Door"}]}]},
            {"name": "OpenAndLot", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionSetDoorStatus", "target": "Door", "isOpen": true},
                {"type": "ActionLotsItem", "target": "Door"}]}]},
            {"name": "Close", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionSetDoorStatus", "target": "Door", "isOpen": false}]}]},
            {"name": "SaysOpen", "components": [{"type": "Cutscene", "actions": [
                {"type": "DoorTestRecord", "label": "open"}]}]},
            {"name": "SaysClosed", "components": [{"type": "Cutscene", "actions": [
                {"type": "DoorTestRecord", "label": "closed"}]}]},
            {"name": "IfDoorOpen", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionCheckDoorStatus", "target": "Door",
                 "onTrue": {"kind": "RunList", "cutscene": "SaysOpen"},
                 "onFalse": {"kind": "RunList", "cutscene": "SaysClosed"}}]}]},
            {"name": "IfWallOpen", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionCheckDoorStatus", "target": "Wall",
                 "onTrue": {"kind": "RunList", "cutscene": "SaysOpen"},
                 "onFalse": {"kind": "RunList", "cutscene": "SaysClosed"}}]}]},
            {"name": "IfNothingOpen", "components": [{"type": "Cutscene", "actions": [
                {"type": "ActionCheckDoorStatus",
                 "onTrue": {"kind": "RunList", "cutscene": "SaysOpen"},
                 "onFalse": {"kind": "RunList", "cutscene": "SaysClosed"}}]}]}]})");
        ASSERT_TRUE(rt.Scenes().LoadNow("MainStage"));
        rt.Step();
        // Cleared last, so nothing recorded during the load or the first step counts as a test's
        // output.
        DoorTestRecord::Journal().clear();
    }

    // The name must belong to an object on the loaded stage that carries a MoveableDoor, as
    // neither lookup is checked for null.
    MoveableDoor& DoorOn(const char* name) const {
        return *world.Find(name)->GetComponent<MoveableDoor>();
    }
    // Tests read the journal right after this without stepping the runtime, so the cutscenes here
    // need steps that finish within the call.
    void Play(const char* cutscene) const {
        world.Find(cutscene)->GetComponent<framework::Cutscene>()->Interact();
    }
    // The draws the next lottery gets, then a value nobody should take: a draw too many
    // shows as a missing sentinel.
    void QueueDraws(const std::vector<int>& draws) {
        for (int d : draws)
            rt.GetRandom().QueueInt(d);
        // For draws {13, 2} the queue is 13, 2, 77. A draw that takes just its two numbers leaves
        // one, and one that takes a third leaves none.
        rt.GetRandom().QueueInt(kSentinel);
    }
    size_t DrawsLeft() { return rt.GetRandom().QueuedCount(); }

    // Bears and origami are read as local variables, which the loaded scene declares. They mean
    // something only after LoadStage.
    static int Bears() { return ACUtil::GetLocalInt(ACUtil::STAGE_VAR_TEDDY_BEAR); }
    static int Origami() { return ACUtil::GetLocalInt(ACUtil::STAGE_VAR_ORIGAMI); }
    static int Ammo() { return ACUtil::GetGlobalInt(ACUtil::GVAR_INVENTORY_AMMO); }
    // Returns the journal itself, not a copy, so a test can also clear it through this.
    static std::vector<std::string>& Shown() { return DoorTestRecord::Journal(); }

    static constexpr int kSentinel = 77;
};

}  // namespace mirewind::test
