#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "app/SimSession.h"

namespace mirewind {

// One observed share against the share the game is built for.
struct SimShare {
    std::string name;
    int count = 0;
    int total = 0;
    double designed = 0;  // 0 to 1; below 0 when no share is designed (a clear rate)
    double low = 0;       // Wilson interval of the observed share
    double high = 0;
    bool flagged = false;  // the designed share lies outside the interval
};

struct SimHistogram {
    std::string name;
    std::vector<std::string> labels;
    std::vector<int> counts;
};

// What the report shows, worked out from a results file's sessions.
struct SimFindings {
    int sessions = 0;
    std::vector<SimShare> doors;
    std::vector<SimShare> doorBullets;
    std::vector<SimShare> treasure;
    std::vector<SimShare> spawnSpeeds;
    std::vector<SimShare> clearRates;
    std::vector<SimHistogram> histograms;
    std::vector<SimSession> unfinished;
};

// The report of a results file: a page of one self-contained HTML file (tables, and the
// plots drawn by the bundled chart script inlined into it) or a CSV for a spreadsheet.
class SimReport {
  public:
    // The confidence of the intervals, and its normal quantile.
    static constexpr double kConfidence = 0.99;
    static constexpr double kZ = 2.5758;

    static std::pair<double, double> Wilson(int count, int total, double z = kZ);
    static SimShare Share(std::string name, int count, int total, double designed);
    static SimFindings Find(const std::vector<SimSession>& sessions);
    static std::string Html(const SimFindings& findings, const std::string& script);
    static std::string Csv(const SimFindings& findings);

    static int Write(const std::filesystem::path& file, const std::filesystem::path& out,
                     const std::string& format, std::filesystem::path script, std::ostream& err);
};

}  // namespace mirewind
