/*
 * Stores balance lab sessions in an SQLite file and reads them back, through a small statement
 * wrapper that binds, steps and finalises. Opening sets up the connection and its tables before an
 * object is handed out, so the other methods can count on both. Insert writes a session with its
 * stages, draws and timing under one transaction, and Load puts them together again by seed. Rows
 * are mostly written and read by column position, so the schema, the inserts and the reads have to
 * change together.
 */
#include "app/SimDatabase.h"

#include <sqlite3.h>

#include <fmt/format.h>

namespace mirewind {

namespace {

// IF NOT EXISTS leaves a table that is already in the file as it is, so a column added here does
// not reach existing files, and an insert with another number of values then fails on them. Stages
// and draws are keyed by seed and idx, so one seed can hold many of each but not two with the same
// idx.
const char* const kSimSchema = R"(
CREATE TABLE IF NOT EXISTS run (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  seed INTEGER PRIMARY KEY, status TEXT NOT NULL, reason TEXT NOT NULL, replay TEXT NOT NULL,
  stages INTEGER, cleared INTEGER, kills INTEGER, finds INTEGER, coins INTEGER,
  premium INTEGER, bullets INTEGER, lives INTEGER, extra_lives INTEGER, videos INTEGER,
  draws INTEGER, time_used REAL, frames INTEGER, game_seconds REAL);
CREATE TABLE IF NOT EXISTS stages (
  seed INTEGER NOT NULL, idx INTEGER NOT NULL, stage INTEGER, outcome TEXT NOT NULL,
  continued INTEGER, kills INTEGER, teddy_bears INTEGER, origami INTEGER,
  coins_banked INTEGER, premium_banked INTEGER, bullets_used INTEGER, bullets_left INTEGER,
  lives_lost INTEGER, extra_lives_lost INTEGER, videos INTEGER, zombies_left INTEGER,
  time_used REAL,
  frames INTEGER, PRIMARY KEY (seed, idx));
CREATE TABLE IF NOT EXISTS draws (
  seed INTEGER NOT NULL, idx INTEGER NOT NULL, stage_idx INTEGER, kind TEXT NOT NULL,
  value INTEGER, amount INTEGER, detail TEXT NOT NULL, at_seconds REAL,
  PRIMARY KEY (seed, idx));
CREATE TABLE IF NOT EXISTS timings (seed INTEGER PRIMARY KEY, real_seconds REAL);
)";

// A prepared statement that finalises itself.
class SimStatement {
  public:
    // When the SQL does not compile, for example because a table is missing, stmt_ stays null and
    // Ok answers false. The -1 makes SQLite read the text up to its terminating zero.
    SimStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~SimStatement() { sqlite3_finalize(stmt_); }
    // A copy would finalise the same handle a second time.
    SimStatement(const SimStatement&) = delete;
    SimStatement& operator=(const SimStatement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    // Parameters count from 1, while the result columns read further down count from 0. Each Bind
    // returns the statement, so a row is bound as one chain that ends in Done.
    SimStatement& Bind(int at, int value) {
        sqlite3_bind_int(stmt_, at, value);
        return *this;
    }
    SimStatement& Bind(int at, std::int64_t value) {
        sqlite3_bind_int64(stmt_, at, value);
        return *this;
    }
    SimStatement& Bind(int at, double value) {
        sqlite3_bind_double(stmt_, at, value);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary string can be
    // bound. The size is passed along, so the text is not cut at a zero byte.
    SimStatement& Bind(int at, const std::string& value) {
        sqlite3_bind_text(stmt_, at, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // Steps to the next row. A failed prepare or step answers false just as the end of the rows
    // does, so a loop over Row cannot tell the two apart.
    bool Row() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
    // For statements that give no rows. The result is taken before the reset, and the reset with
    // cleared bindings readies the statement for the next row of values, so one prepared insert
    // serves a whole loop.
    bool Done() {
        const bool done = stmt_ && sqlite3_step(stmt_) == SQLITE_DONE;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return done;
    }
    int Int(int column) const { return sqlite3_column_int(stmt_, column); }
    std::int64_t Int64(int column) const { return sqlite3_column_int64(stmt_, column); }
    double Real(int column) const { return sqlite3_column_double(stmt_, column); }
    // SQLite answers a null pointer for a NULL column, which becomes an empty string here. Numbers
    // are converted to text, which Dump relies on to print columns of different types alike.
    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(stmt_, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    int Columns() const { return sqlite3_column_count(stmt_); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The text belongs to the latest call on the connection and a later call may overwrite it, so it
// is copied into a string at once.
std::string Problem(sqlite3* db) {
    return sqlite3_errmsg(db);
}

}  // namespace

// SQLite will not close a connection with unfinalised statements; the methods here keep theirs as
// locals, which are gone by now.
SimDatabase::~SimDatabase() {
    sqlite3_close(db_);
}

std::unique_ptr<SimDatabase> SimDatabase::Open(const std::filesystem::path& path,
                                               std::string* error) {
    sqlite3* db = nullptr;
    // SQLite usually gives a handle even when opening fails. It carries the reason and still has
    // to be closed; only when memory ran out is it null, and closing null does nothing.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        if (error)
            *error = fmt::format("cannot open {}: {}", path.string(),
                                 db ? Problem(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot call it. From here on the object owns the
    // handle, and the early return below closes it.
    std::unique_ptr<SimDatabase> out(new SimDatabase(db));
    // Waits up to ten seconds for a lock another connection holds before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 10000);
    std::string problem;
    // SQLite opens a file without reading its content, so a file that is not a database is first
    // noticed here.
    if (!out->Exec("PRAGMA journal_mode=WAL", &problem) || !out->Exec(kSimSchema, &problem)) {
        if (error)
            *error = fmt::format("{} is not a results file of the lab: {}", path.string(), problem);
        return nullptr;
    }
    return out;
}

bool SimDatabase::Exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // The message is allocated by SQLite and has to be given back with sqlite3_free, which accepts
    // null. Callers that do not want the reason pass a null error.
    if (error)
        *error = message ? message : Problem(db_);
    sqlite3_free(message);
    return false;
}

std::map<std::string, std::string> SimDatabase::Settings() const {
    std::map<std::string, std::string> out;
    SimStatement select(db_, "SELECT key, value FROM run");
    while (select.Row())
        out[select.Text(0)] = select.Text(1);
    return out;
}

// Replaces the values of the given names and leaves other names alone. There is no transaction
// around the loop, so names stored before a failure stay stored.
bool SimDatabase::SetSettings(const std::map<std::string, std::string>& settings,
                              std::string* error) {
    SimStatement upsert(db_, "INSERT OR REPLACE INTO run (key, value) VALUES (?, ?)");
    for (const auto& [key, value] : settings)
        if (!upsert.Bind(1, key).Bind(2, value).Done()) {
            if (error)
                *error = Problem(db_);
            return false;
        }
    return true;
}

std::set<int> SimDatabase::Seeds() const {
    std::set<int> out;
    SimStatement select(db_, "SELECT seed FROM sessions");
    while (select.Row())
        out.insert(select.Int(0));
    return out;
}

// BEGIN IMMEDIATE takes the write lock at the start, so waiting for another writer happens here
// and not halfway through the rows. The inserts are plain ones: a seed already in the file breaks
// the primary key and the whole session is rolled back.
bool SimDatabase::Insert(const SimSession& s, std::string* error) {
    if (!Exec("BEGIN IMMEDIATE", error))
        return false;
    SimStatement session(db_,
                         "INSERT INTO sessions VALUES "
                         "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    bool ok = session.Bind(1, s.seed)
                  .Bind(2, s.status)
                  .Bind(3, s.reason)
                  .Bind(4, s.replay)
                  .Bind(5, s.stagesPlayed)
                  .Bind(6, s.cleared)
                  .Bind(7, s.kills)
                  .Bind(8, s.finds)
                  .Bind(9, s.coins)
                  .Bind(10, s.premium)
                  .Bind(11, s.bullets)
                  .Bind(12, s.lives)
                  .Bind(13, s.extraLives)
                  .Bind(14, s.videos)
                  .Bind(15, s.draws)
                  .Bind(16, s.timeUsed)
                  .Bind(17, s.frames)
                  .Bind(18, s.gameSeconds)
                  .Done();
    SimStatement stage(db_, "INSERT INTO stages VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Once ok is false the && skips the binding and stepping of the rows that are left, here and
    // in the inserts below.
    for (const SimStage& t : s.stages)
        ok = ok && stage.Bind(1, s.seed)
                       .Bind(2, t.index)
                       .Bind(3, t.stage)
                       .Bind(4, t.outcome)
                       .Bind(5, t.continued ? 1 : 0)
                       .Bind(6, t.kills)
                       .Bind(7, t.teddyBears)
                       .Bind(8, t.origami)
                       .Bind(9, t.coinsBanked)
                       .Bind(10, t.premiumBanked)
                       .Bind(11, t.bulletsUsed)
                       .Bind(12, t.bulletsLeft)
                       .Bind(13, t.livesLost)
                       .Bind(14, t.extraLivesLost)
                       .Bind(15, t.videos)
                       .Bind(16, t.zombiesLeft)
                       .Bind(17, t.timeUsed)
                       .Bind(18, t.frames)
                       .Done();
    SimStatement draw(db_, "INSERT INTO draws VALUES (?,?,?,?,?,?,?,?)");
    // A draw carries no number of its own, so its place in events becomes idx; Load sorts by idx
    // to restore that order.
    int index = 0;
    for (const SimDraw& d : s.events)
        ok = ok && draw.Bind(1, s.seed)
                       .Bind(2, index++)
                       .Bind(3, d.stageIndex)
                       .Bind(4, d.kind)
                       .Bind(5, d.value)
                       .Bind(6, d.amount)
                       .Bind(7, d.detail)
                       .Bind(8, d.at)
                       .Done();
    SimStatement timing(db_, "INSERT INTO timings VALUES (?, ?)");
    ok = ok && timing.Bind(1, s.seed).Bind(2, s.realSeconds).Done();
    if (!ok) {
        if (error)
            *error = fmt::format("seed {} not stored: {}", s.seed, Problem(db_));
        // The null error keeps the message set above from being replaced.
        Exec("ROLLBACK", nullptr);
        return false;
    }
    return Exec("COMMIT", error);
}

std::vector<SimSession> SimDatabase::Load() const {
    std::vector<SimSession> out;
    // Maps a seed to its position in out, so that stages and draws, read by later queries, find
    // their session.
    std::map<int, size_t> at;
    // The 18 session columns are 0 to 17, which puts the joined real time at 18. The left join
    // keeps a session that has no timing row, with 0 seconds.
    SimStatement sessions(db_,
                          "SELECT s.*, coalesce(t.real_seconds, 0) FROM sessions s "
                          "LEFT JOIN timings t ON t.seed = s.seed ORDER BY s.seed");
    while (sessions.Row()) {
        SimSession s;
        s.seed = sessions.Int(0);
        s.status = sessions.Text(1);
        s.reason = sessions.Text(2);
        s.replay = sessions.Text(3);
        s.stagesPlayed = sessions.Int(4);
        s.cleared = sessions.Int(5);
        s.kills = sessions.Int(6);
        s.finds = sessions.Int(7);
        s.coins = sessions.Int(8);
        s.premium = sessions.Int(9);
        s.bullets = sessions.Int(10);
        s.lives = sessions.Int(11);
        s.extraLives = sessions.Int(12);
        s.videos = sessions.Int(13);
        s.draws = sessions.Int(14);
        s.timeUsed = sessions.Real(15);
        s.frames = sessions.Int64(16);
        s.gameSeconds = sessions.Real(17);
        s.realSeconds = sessions.Real(18);
        // Taken before the push, so the size is the index the session is about to get.
        at[s.seed] = out.size();
        out.push_back(std::move(s));
    }
    SimStatement stages(db_, "SELECT * FROM stages ORDER BY seed, idx");
    while (stages.Row()) {
        auto found = at.find(stages.Int(0));
        // Rows whose seed has no session are passed over.
        if (found == at.end())
            continue;
        SimStage t;
        t.index = stages.Int(1);
        t.stage = stages.Int(2);
        t.outcome = stages.Text(3);
        t.continued = stages.Int(4) != 0;
        t.kills = stages.Int(5);
        t.teddyBears = stages.Int(6);
        t.origami = stages.Int(7);
        t.coinsBanked = stages.Int(8);
        t.premiumBanked = stages.Int(9);
        t.bulletsUsed = stages.Int(10);
        t.bulletsLeft = stages.Int(11);
        t.livesLost = stages.Int(12);
        t.extraLivesLost = stages.Int(13);
        t.videos = stages.Int(14);
        t.zombiesLeft = stages.Int(15);
        t.timeUsed = stages.Real(16);
        t.frames = stages.Int64(17);
        out[found->second].stages.push_back(std::move(t));
    }
    SimStatement draws(db_, "SELECT * FROM draws ORDER BY seed, idx");
    while (draws.Row()) {
        auto found = at.find(draws.Int(0));
        if (found == at.end())
            continue;
        // Column 1, the idx, is not loaded, since the sort already put the draws in order. The
        // values fill SimDraw by position.
        out[found->second].events.push_back({draws.Int(2), draws.Text(3), draws.Int(4),
                                             draws.Int(5), draws.Text(6), draws.Real(7)});
    }
    return out;
}

bool SimDatabase::MergeFrom(const std::filesystem::path& other, std::string* error) {
    SimStatement attach(db_, "ATTACH DATABASE ? AS shard");
    if (!attach.Bind(1, other.string()).Done()) {
        if (error)
            *error = fmt::format("cannot read {}: {}", other.string(), Problem(db_));
        return false;
    }
    std::string problem;
    bool ok = true;
    // A seed in both files must carry the same rows; then the copy here stands.
    {
        // Takes the other file's sessions whose seed is known here and removes those with an
        // identical row here. If both files hold seed 5, with 10 kills here and 12 there, that row
        // remains and the count is 1; a seed found only in the other file is not counted.
        SimStatement clash(db_,
                           "SELECT count(*) FROM (SELECT * FROM shard.sessions WHERE seed IN "
                           "(SELECT seed FROM main.sessions) EXCEPT SELECT * FROM main.sessions)");
        if (!clash.Ok() || !clash.Row()) {
            problem = fmt::format("{} is not a results file of the lab: {}", other.string(),
                                  Problem(db_));
            ok = false;
        } else if (clash.Int(0) > 0) {
            problem = fmt::format("{} holds {} sessions that differ from those already merged",
                                  other.string(), clash.Int(0));
            ok = false;
        }
    }
    ok = ok && Exec("BEGIN IMMEDIATE", &problem);
    if (ok) {
        // OR IGNORE skips rows whose key is already here, so merging the same file again adds
        // nothing. The first failing copy stops the chain, and the rollback then undoes the ones
        // before it.
        ok = Exec("INSERT OR IGNORE INTO main.sessions SELECT * FROM shard.sessions", &problem) &&
             Exec("INSERT OR IGNORE INTO main.stages SELECT * FROM shard.stages", &problem) &&
             Exec("INSERT OR IGNORE INTO main.draws SELECT * FROM shard.draws", &problem) &&
             Exec("INSERT OR IGNORE INTO main.timings SELECT * FROM shard.timings", &problem);
        Exec(ok ? "COMMIT" : "ROLLBACK", ok ? &problem : nullptr);
    }
    // Runs after failures too, and only once the transaction has ended. With shard still attached,
    // the next merge on this connection could not attach under that name.
    Exec("DETACH DATABASE shard", nullptr);
    if (!ok && error)
        *error = problem;
    return ok;
}

std::string SimDatabase::Dump() const {
    std::string out;
    // The explicit order makes the text independent of the order in which sessions were inserted
    // or merged.
    for (const char* sql :
         {"SELECT * FROM sessions ORDER BY seed", "SELECT * FROM stages ORDER BY seed, idx",
          "SELECT * FROM draws ORDER BY seed, idx"}) {
        SimStatement select(db_, sql);
        while (select.Row()) {
            for (int column = 0; column < select.Columns(); ++column) {
                if (column)
                    out += '|';
                out += select.Text(column);
            }
            out += "\n";
        }
        // Closes each table's part, so an empty table still leaves its mark and rows cannot seem
        // to move from one table to the next.
        out += "--\n";
    }
    return out;
}

}  // namespace mirewind
