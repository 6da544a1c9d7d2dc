#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "platform/engine/Settings.h"

namespace mirewind {

// What every session of a balance-lab run shares.
struct SimPlan {
    int stages = 2;
    std::optional<int> startStage;
    std::optional<std::string> language;
    int maxSeconds = 3600;  // game seconds before a session is taken as stuck
};

// Plays one session of the balance lab in this process (the lab starts one process per
// session, so no session sees what another left behind) and writes its record, one line of
// JSON, to `out`.
class SimWorker {
  public:
    static int Run(engine::Settings settings, const SimPlan& plan, int seed, std::ostream& out);
    // The command that plays that session again, as a person would type it.
    static std::string ReplayCommand(const SimPlan& plan, int seed);
};

}  // namespace mirewind
