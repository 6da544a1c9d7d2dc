#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/SimSession.h"

struct sqlite3;

namespace mirewind {

// The balance lab's results file: one SQLite database with a row per session, per stage and
// per draw, and the run's settings. A session goes in as one transaction, so a run stopped at
// any point keeps whole sessions only.
class SimDatabase {
  public:
    ~SimDatabase();
    SimDatabase(const SimDatabase&) = delete;
    SimDatabase& operator=(const SimDatabase&) = delete;

    // Opens (creating when missing) the file and its tables; null with the reason on failure.
    static std::unique_ptr<SimDatabase> Open(const std::filesystem::path& path, std::string* error);

    // The run's settings (seed range, stages, language, shard), as text by name.
    std::map<std::string, std::string> Settings() const;
    bool SetSettings(const std::map<std::string, std::string>& settings, std::string* error);

    std::set<int> Seeds() const;
    bool Insert(const SimSession& session, std::string* error);
    // Every session with its stages and draws, in seed order.
    std::vector<SimSession> Load() const;
    // Takes in every session of another results file; a seed both hold must have the same
    // rows in both.
    bool MergeFrom(const std::filesystem::path& other, std::string* error);
    // The rows a seed decides (sessions, stages, draws; not the real time taken), as text in a
    // fixed order: two runs of the same seeds answer the same text.
    std::string Dump() const;

  private:
    explicit SimDatabase(sqlite3* db) : db_(db) {}
    bool Exec(const char* sql, std::string* error);

    sqlite3* db_;
};

}  // namespace mirewind
