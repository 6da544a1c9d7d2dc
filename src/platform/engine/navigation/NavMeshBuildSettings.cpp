/*
 * Builds the mesh settings from the "navigation." keys, starting from the struct's defaults. Each
 * Read passes the current value as the fallback and overwrites it only with a usable one.
 */
#include "platform/engine/navigation/NavMeshBuildSettings.h"

#include <cmath>
#include <string>

#include "platform/engine/Settings.h"

namespace mirewind::engine {

namespace {

void Read(const Settings& settings, const char* key, float& value) {
    const float read = settings.GetFloat(std::string("navigation.") + key, value);
    // Zero, negative, infinite or NaN input keeps the default; Build divides by the cell sizes, so
    // zero must not get through.
    if (std::isfinite(read) && read > 0.0f)
        value = read;
}

void Read(const Settings& settings, const char* key, int& value) {
    const int read = settings.GetInt(std::string("navigation.") + key, value);
    // A configured -5 or 0 likewise leaves the default.
    if (read > 0)
        value = read;
}

}  // namespace

NavMeshBuildSettings NavMeshBuildSettings::FromSettings(const Settings& settings) {
    NavMeshBuildSettings s;
    Read(settings, "cellSize", s.cellSize);
    Read(settings, "cellHeight", s.cellHeight);
    Read(settings, "agentRadius", s.agentRadius);
    Read(settings, "agentHeight", s.agentHeight);
    Read(settings, "agentClimb", s.agentClimb);
    Read(settings, "maxSlope", s.maxSlope);
    Read(settings, "minRegionSize", s.minRegionSize);
    Read(settings, "maxGridCells", s.maxGridCells);
    return s;
}

}  // namespace mirewind::engine
