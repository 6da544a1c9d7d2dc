#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace mirewind {

// A top-down map of the player's surroundings drawn from the view of the world (its document,
// as engine::ViewState holds it: docs/view.md), for a person playing in a terminal. The player
// is in the middle, +Z up and +X to the right; a column is half a metre and a row a metre, so
// that the map's cells are about square on a terminal. What it draws, in the order things
// cover one another:
//
//   .  floor: a blocking box whose top is at the player's feet
//   #  a wall: a blocking box that stands in the player's height
//   E  the exit         t o a  a teddy bear, an origami, ammunition lying about
//   +  a closed door (/ open)   L  a locker   =  a drawer
//   Z  a zombie (x dead)   G  a ghost   A  an apparition while it shows
//   ^ > v <  the player, facing that way
//
// The same view gives the same map: nothing but the document is read.
class TerminalMap {
  public:
    static constexpr float kColumnMetres = 0.5f;
    static constexpr float kRowMetres = 1.0f;
    static constexpr const char* kLegend =
        "map: ^>v< you  . floor  # wall  + door  L locker  = drawer  t o a item  E exit  Z zombie  "
        "G ghost  A apparition";

    // `rows` lines of `columns` characters, or nothing when the view holds no player.
    static std::vector<std::string> Draw(const nlohmann::json& view, int columns, int rows);
    // The player's glyph for a facing in degrees (0 along +Z, 90 along +X).
    static char Facing(double yaw);
};

}  // namespace mirewind
