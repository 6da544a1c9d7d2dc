#include "app/TerminalMap.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace mirewind {

namespace {

using Json = nlohmann::json;

// What covers what: a later layer draws over an earlier one.
enum MapLayer {
    kMapNothing,
    kMapFloor,
    kMapWall,
    kMapPickup,
    kMapFurniture,
    kMapMonster,
    kMapPlayer
};

// A player stands about this tall: a blocking box that reaches into it is a wall, one whose
// top is at the feet (down to a step below them) is floor.
constexpr double kMapFeet = 0.2;
constexpr double kMapHead = 1.8;
constexpr double kMapStep = 1.0;

double MapNumber(const Json& record, std::string_view key, size_t index, double fallback = 0) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_array() || it->size() <= index || !(*it)[index].is_number())
        return fallback;
    return (*it)[index].get<double>();
}

double MapState(const Json& thing, std::string_view name) {
    const auto states = thing.find("st");
    if (states == thing.end() || !states->is_object())
        return 0;
    const auto value = states->find(name);
    return value != states->end() && value->is_number() ? value->get<double>() : 0;
}

double MapFlag(const Json& record, std::string_view key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0;
}

bool MapOn(const Json& record) {
    const auto on = record.find("on");
    return on == record.end() || !on->is_number() || on->get<double>() != 0;
}

std::string MapText(const Json& record, std::string_view key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

// The glyph of a thing of the view, and its layer; 0 for what the map does not draw.
char MapGlyph(const Json& thing, MapLayer& layer) {
    const std::string kind = MapText(thing, "kind");
    const std::string name = MapText(thing, "name");
    if (kind == "zombie") {
        layer = kMapMonster;
        return MapState(thing, "dead") != 0 ? 'x' : 'Z';
    }
    if (kind == "ghost") {
        layer = kMapMonster;
        return 'G';
    }
    if (kind == "apparition") {
        layer = kMapMonster;
        return MapState(thing, "visible") != 0 ? 'A' : 0;
    }
    layer = kMapFurniture;
    if (kind == "door")
        return MapState(thing, "opened") != 0 || MapState(thing, "open") != 0 ||
                       MapState(thing, "openness") > 0.5
                   ? '/'
                   : '+';
    if (kind == "locker")
        return 'L';
    if (kind == "drawer")
        return '=';
    layer = kMapPickup;
    if (kind == "zone") {
        if (name == "ExitZone")
            return 'E';
        if (name.starts_with("ItemTeddy"))
            return 't';
        if (name.starts_with("ItemOrigami"))
            return 'o';
        if (name.starts_with("ItemAmmo"))
            return 'a';
    }
    return 0;
}

const Json& MapSection(const Json& view, std::string_view name) {
    static const Json kNone = Json::object();
    const auto it = view.find(name);
    return it != view.end() && it->is_object() ? *it : kNone;
}

}  // namespace

char TerminalMap::Facing(double yaw) {
    const double turned = std::fmod(std::fmod(yaw, 360.0) + 360.0 + 45.0, 360.0);
    return "^>v<"[static_cast<int>(turned / 90.0) % 4];
}

std::vector<std::string> TerminalMap::Draw(const Json& view, int columns, int rows) {
    if (!view.is_object() || columns <= 0 || rows <= 0)
        return {};
    const Json* player = nullptr;
    for (const auto& [id, thing] : MapSection(view, "things").items())
        if (thing.is_object() && MapText(thing, "kind") == "player" && MapOn(thing)) {
            player = &thing;
            break;
        }
    if (!player)
        return {};
    const double px = MapNumber(*player, "p", 0);
    const double py = MapNumber(*player, "p", 1);
    const double pz = MapNumber(*player, "p", 2);
    const int centreColumn = columns / 2;
    const int centreRow = rows / 2;

    std::vector<std::string> lines(static_cast<size_t>(rows), std::string(columns, ' '));
    std::vector<int> layers(static_cast<size_t>(rows) * columns, kMapNothing);
    const auto put = [&](int column, int row, char glyph, MapLayer layer) {
        if (column < 0 || column >= columns || row < 0 || row >= rows)
            return;
        int& under = layers[static_cast<size_t>(row) * columns + column];
        if (layer < under)
            return;
        under = layer;
        lines[row][column] = glyph;
    };
    // The cell of a world point (+X to the right, +Z up); one far off the map is kept just
    // outside it.
    const auto cell = [](double offset, int centre, int size) {
        const double at = centre + std::floor(offset + 0.5);
        if (!std::isfinite(at))
            return -1;
        return static_cast<int>(std::clamp(at, -1.0, static_cast<double>(size)));
    };
    const auto column = [&](double x) {
        return cell((x - px) / kColumnMetres, centreColumn, columns);
    };
    const auto row = [&](double z) { return cell((pz - z) / kRowMetres, centreRow, rows); };

    for (const auto& [id, collider] : MapSection(view, "colliders").items()) {
        if (!collider.is_object() || !MapOn(collider) || MapFlag(collider, "trigger") != 0)
            continue;
        // Walls and floors are boxes (and ground); the capsules and balls are the characters'.
        const std::string shape = MapText(collider, "shape");
        if (shape != "box" && shape != "heightfield")
            continue;
        const double lowY = MapNumber(collider, "lo", 1), highY = MapNumber(collider, "hi", 1);
        char glyph = '#';
        MapLayer layer = kMapWall;
        if (highY <= py + kMapFeet) {
            if (highY < py - kMapStep)
                continue;  // a floor far below
            glyph = '.';
            layer = kMapFloor;
        } else if (lowY >= py + kMapHead || shape != "box") {
            continue;  // a ceiling, or ground that rises (the floor where it is low)
        }
        // Only the part of the box within the map is walked, however large it is.
        const int firstColumn = std::max(0, column(MapNumber(collider, "lo", 0)));
        const int lastColumn = std::min(columns - 1, column(MapNumber(collider, "hi", 0)));
        const int firstRow = std::max(0, row(MapNumber(collider, "hi", 2)));
        const int lastRow = std::min(rows - 1, row(MapNumber(collider, "lo", 2)));
        for (int r = firstRow; r <= lastRow; ++r)
            for (int c = firstColumn; c <= lastColumn; ++c)
                put(c, r, glyph, layer);
    }
    for (const auto& [id, thing] : MapSection(view, "things").items()) {
        if (!thing.is_object() || !MapOn(thing) || &thing == player)
            continue;
        MapLayer layer = kMapNothing;
        if (const char glyph = MapGlyph(thing, layer))
            put(column(MapNumber(thing, "p", 0)), row(MapNumber(thing, "p", 2)), glyph, layer);
    }
    put(centreColumn, centreRow, Facing(MapFlag(*player, "yaw")), kMapPlayer);
    return lines;
}

}  // namespace mirewind
