#include "app/TerminalMap.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace mirewind {
namespace {

using MapJson = nlohmann::json;

// A corridor as the view writes it: the player at (0, 0, 0) facing +X, a wall along z = 3
// from x = -2 to 2, the floor under it all, a floor far below and a ceiling (neither drawn),
// the player's own capsule (no wall), a door and a locker, a zombie and a dead one, a
// ghost, an apparition hidden and one showing, a teddy bear, the exit, and a trigger volume
// that is no wall.
MapJson Corridor() {
    return MapJson::parse(R"({
      "frame": 10, "time": 0.167, "scenes": ["MainStage"],
      "things": {
        "1.1": {"obj": "1.2", "name": "Player", "kind": "player", "shape": "capsule",
                "on": 1, "p": [0, 0, 0], "yaw": 90, "st": {}},
        "2.1": {"obj": "2.2", "name": "Door", "kind": "door", "on": 1, "p": [1, 0, 2],
                "st": {"opened": 0}},
        "3.1": {"obj": "3.2", "name": "Door2", "kind": "door", "on": 1, "p": [-1, 0, 2],
                "st": {"opened": 1}},
        "4.1": {"obj": "4.2", "name": "Locker", "kind": "locker", "on": 1, "p": [2, 0, -1]},
        "5.1": {"obj": "5.2", "name": "Zombie", "kind": "zombie", "on": 1, "p": [-2, 0, -2],
                "st": {"dead": 0, "health": 100}},
        "6.1": {"obj": "6.2", "name": "Zombie", "kind": "zombie", "on": 1, "p": [2, 0, -2],
                "st": {"dead": 1, "health": 0}},
        "7.1": {"obj": "7.2", "name": "Stalker", "kind": "ghost", "on": 1, "p": [0, 0, -3]},
        "8.1": {"obj": "8.2", "name": "Hidden", "kind": "apparition", "on": 1, "p": [-3, 0, 0],
                "st": {"visible": 0}},
        "9.1": {"obj": "9.2", "name": "Shown", "kind": "apparition", "on": 1, "p": [3, 0, 0],
                "st": {"visible": 1}},
        "10.1": {"obj": "10.2", "name": "ItemTeddy", "kind": "zone", "on": 1, "p": [-1, 0, -1]},
        "11.1": {"obj": "11.2", "name": "ExitZone", "kind": "zone", "on": 1, "p": [0, 0, 1]},
        "12.1": {"obj": "12.2", "name": "ItemAmmo", "kind": "zone", "on": 0, "p": [1, 0, 1]},
        "13.1": {"obj": "13.2", "name": "RunAbility", "kind": "", "on": 1, "p": [0.5, 0, 0]}
      },
      "colliders": {
        "20.1": {"obj": "20.2", "shape": "box", "trigger": 0, "layer": 0, "on": 1,
                 "lo": [-2, 0, 2.8], "hi": [2, 2.5, 3.2]},
        "21.1": {"obj": "21.2", "shape": "box", "trigger": 0, "layer": 0, "on": 1,
                 "lo": [-50, -1, -50], "hi": [50, 0, 50]},
        "22.1": {"obj": "22.2", "shape": "box", "trigger": 1, "layer": 0, "on": 1,
                 "lo": [-3, 0, -3], "hi": [3, 2, -2.5]},
        "23.1": {"obj": "23.2", "shape": "box", "trigger": 0, "layer": 0, "on": 0,
                 "lo": [-3, 0, -3], "hi": [-2.6, 2, 3]},
        "24.1": {"obj": "1.2", "shape": "capsule", "trigger": 0, "layer": 0, "on": 1,
                 "lo": [-0.4, 0, -0.4], "hi": [0.4, 1.8, 0.4]},
        "25.1": {"obj": "25.2", "shape": "box", "trigger": 0, "layer": 0, "on": 1,
                 "lo": [-9, -9, -9], "hi": [-5, -5, 9]},
        "26.1": {"obj": "26.2", "shape": "box", "trigger": 0, "layer": 0, "on": 1,
                 "lo": [2, 2.5, -9], "hi": [9, 3, 9]}
      }
    })");
}

TEST(TerminalMapTest, DrawsTheSurroundingsAroundThePlayerFacingItsWay) {
    // 15 columns of half a metre, 9 rows of a metre: the player in column 7, row 4.
    const std::vector<std::string> expected = {
        "...............",  // z = 4
        "...#########...",  // z = 3: the wall, x -2..2
        "...../...+.....",  // z = 2: the open and the closed door
        ".......E.......",  // z = 1: the exit (the ammo taken is not shown)
        ".......>.....A.",  // z = 0: the hidden apparition is not shown; the player faces +X
        ".....t.....L...",  // z = -1
        "...Z.......x...",  // z = -2
        ".......G.......",  // z = -3: the trigger volume under the ghost is no wall
        "...............",  // z = -4
    };
    EXPECT_EQ(TerminalMap::Draw(Corridor(), 15, 9), expected);
}

TEST(TerminalMapTest, TheFacingAndTheCentreFollowThePlayer) {
    struct Case {
        double yaw;
        char glyph;
    };
    for (const Case& c : {Case{0, '^'}, Case{44, '^'}, Case{46, '>'}, Case{90, '>'}, Case{180, 'v'},
                          Case{270, '<'}, Case{-90, '<'}, Case{359, '^'}, Case{720, '^'}})
        EXPECT_EQ(TerminalMap::Facing(c.yaw), c.glyph) << c.yaw;

    // Moved one metre on +Z, the player stays in the middle and the wall comes a row nearer.
    MapJson view = Corridor();
    view["things"]["1.1"]["p"] = MapJson::array({0, 0, 1});
    view["things"]["1.1"]["yaw"] = 180;
    const auto lines = TerminalMap::Draw(view, 15, 9);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[4][7], 'v');
    EXPECT_EQ(lines[2], "...#########...");
}

TEST(TerminalMapTest, NoPlayerNoMapAndOddValuesDrawNothingWrong) {
    MapJson view = Corridor();
    view["things"].erase("1.1");
    EXPECT_TRUE(TerminalMap::Draw(view, 15, 9).empty()) << "no player in the scene";
    EXPECT_TRUE(TerminalMap::Draw(MapJson::array(), 15, 9).empty());
    EXPECT_TRUE(TerminalMap::Draw(Corridor(), 0, 9).empty());

    // Things far away, positions of the wrong type and a box of absurd size: the map is drawn
    // with what fits, and every line is its width.
    view = Corridor();
    view["things"]["2.1"]["p"] = MapJson::array({1e300, 0, -1e300});
    view["things"]["3.1"]["p"] = "here";
    view["things"]["4.1"].erase("p");
    view["colliders"]["20.1"]["hi"] = MapJson::array({1e308, 1e308, 1e308});
    const auto lines = TerminalMap::Draw(view, 15, 9);
    ASSERT_EQ(lines.size(), 9u);
    for (const auto& line : lines)
        EXPECT_EQ(line.size(), 15u);
    EXPECT_EQ(lines[4][7], '>');
}

}  // namespace
}  // namespace mirewind
