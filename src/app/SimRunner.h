#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/SimWorker.h"

namespace mirewind {

struct SimOptions {
    int sessions = 100;
    int jobs = 0;  // 0: the processors this process may run on
    int seedFrom = 1;
    SimPlan plan;
    std::filesystem::path out;
    bool resume = false;
    // This run's slice of the seed range: part `shardIndex` (from 0) of `shardCount`.
    int shardIndex = 0;
    int shardCount = 1;
    // The program each session runs in (this one, given `programArgs` before its command).
    std::string program;
    std::vector<std::string> programArgs;
    double wallSeconds = 120;  // real seconds before a session is taken as hung
    bool strict = false;       // exit status 1 when a session did not finish
};

// Plays the seeds of a run on worker processes, one process per session, and keeps each
// session's rows as it ends: a session that crashes, hangs or fails is recorded with its seed
// and the command that replays it, and the run goes on. SIGINT stops it with what is done kept;
// `resume` goes on from there. A progress bar on a terminal, plain lines otherwise.
class SimRunner {
  public:
    explicit SimRunner(SimOptions options) : options_(std::move(options)) {}
    int Run(std::ostream& out, std::ostream& err);

    // The seeds of one shard: a fixed, contiguous slice of the range, the same on any machine.
    static std::vector<int> ShardSeeds(int seedFrom, int sessions, int shardIndex, int shardCount);
    static int AvailableProcessors();

  private:
    SimOptions options_;
};

}  // namespace mirewind
