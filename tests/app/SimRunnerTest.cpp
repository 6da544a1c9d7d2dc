/*
 * Checks that what a simulation run stores depends on its seeds and plan, and not on how many
 * workers, shards or interruptions it took to get there. The suite makes one reference database
 * first and keeps its dump as text; later tests build a database by another route and compare the
 * two dumps as strings. All databases lie in one shared folder, so each test uses file names of
 * its own and copies the reference before running anything over it. Failures are provoked with a
 * shell script in the program's place, and the split into shards is checked without starting a
 * process.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "BuildPaths.h"
#include "app/SimDatabase.h"
#include "app/SimRunner.h"
#include "flow/DeliveryFixture.h"

// POSIX leaves this declaration to the program. The stop test copies the list into the environment
// of the process it spawns.
extern char** environ;

namespace mirewind {
namespace {

using test::TempFolder;

const std::string kSimSource = MIREWIND_SOURCE_DIR;

// Runs of the balance lab over a few one-stage sessions, each in processes of the built
// program; the whole run of seeds 1 to 4 on one worker is what the others are held to.
class SimRunnerTest : public ::testing::Test {
  protected:
    // The folder comes first because the reference file is written into it. Both objects are
    // static, since GoogleTest makes a new fixture object for each test while this runs once.
    static void SetUpTestSuite() {
        folder_ = new TempFolder("sim-runner");
        whole_ = new std::string(RunToDump(Options(folder_->Path() / "whole.sqlite", 1)));
    }
    static void TearDownTestSuite() {
        delete whole_;
        delete folder_;
    }

    // Seeds 1 to 4 with one stage each. Callers vary the file and the worker count, so any dump
    // made from unchanged options can be compared with the reference.
    static SimOptions Options(const std::filesystem::path& out, int jobs) {
        SimOptions options;
        options.sessions = 4;
        options.seedFrom = 1;
        options.jobs = jobs;
        options.plan.stages = 1;
        options.out = out;
        options.program = MIREWIND_PROGRAM;
        // The stop test passes the same two paths on its own command line, and the run it starts
        // there is later resumed with these options.
        options.programArgs = {"--settings", kSimSource + "/config/settings.json", "--content",
                               kSimSource + "/content"};
        return options;
    }
    // The text is all of the output stream followed by all of the error stream, so tests can
    // search it without knowing which stream a message went to.
    static int Run(const SimOptions& options, std::string* said = nullptr) {
        std::ostringstream out, err;
        const int status = SimRunner(options).Run(out, err);
        if (said)
            *said = out.str() + err.str();
        return status;
    }
    // A file that cannot be opened gives an empty text, so a comparison with the reference fails
    // instead of a null being followed.
    static std::string Dump(const std::filesystem::path& file) {
        auto db = SimDatabase::Open(file, nullptr);
        return db ? db->Dump() : "";
    }
    // The status check is a non-fatal one: the rows are still read and compared after a bad
    // status, and an ASSERT would not compile in a function that returns a value.
    static std::string RunToDump(const SimOptions& options) {
        std::string said;
        EXPECT_EQ(Run(options, &said), 0) << said;
        return Dump(options.out);
    }
    std::filesystem::path File(const std::string& name) const { return folder_->Path() / name; }

    static inline TempFolder* folder_ = nullptr;
    static inline std::string* whole_ = nullptr;
};

TEST_F(SimRunnerTest, WholeRunKeepsEverySessionWithItsStagesAndDraws) {
    auto db = SimDatabase::Open(File("whole.sqlite"), nullptr);
    ASSERT_TRUE(db);
    const auto sessions = db->Load();
    ASSERT_EQ(sessions.size(), 4u);
    for (const SimSession& s : sessions) {
        EXPECT_EQ(s.status, "finished") << s.seed << ": " << s.reason;
        EXPECT_EQ(s.replay, "mirewind play --seed " + std::to_string(s.seed) + " --stages 1");
        ASSERT_EQ(s.stages.size(), 1u);
        EXPECT_EQ(s.stages[0].stage, 1);
        EXPECT_GT(s.stages[0].frames, 0);
        EXPECT_GT(s.stages[0].bulletsUsed, 0) << "the encounter was fought";
        // A flag stays set once a matching draw is seen, so order and further draws do not matter.
        // For "level", value 1 and amount 5 must stand in one and the same draw.
        bool door = false, spawn = false, level = false;
        for (const SimDraw& d : s.events) {
            door = door || d.kind == "door";
            spawn = spawn || d.kind == "spawn";
            level = level || (d.kind == "level" && d.value == 1 && d.amount == 5);
        }
        EXPECT_TRUE(door && spawn && level) << s.seed;
    }
    // If the seed were ignored, the checks in the loop could still pass; comparing two sessions is
    // what would show it.
    EXPECT_NE(sessions[0].events, sessions[1].events) << "seeds decide the draws";
}

// With four workers for four sessions, all may run at once and end in any order. Equal dumps mean
// that the order of finishing leaves no trace.
TEST_F(SimRunnerTest, SameRowsWhateverTheNumberOfWorkers) {
    EXPECT_EQ(RunToDump(Options(File("four.sqlite"), 4)), *whole_);
}

TEST_F(SimRunnerTest, ShardsMergeIntoTheWholeRun) {
    for (int shard = 0; shard < 2; ++shard) {
        SimOptions options = Options(File("shard" + std::to_string(shard) + ".sqlite"), 2);
        options.shardIndex = shard;
        options.shardCount = 2;
        // The returned dump is dropped; the call is made for its check that the shard's run ends
        // with status 0.
        RunToDump(options);
    }
    auto merged = SimDatabase::Open(File("merged.sqlite"), nullptr);
    ASSERT_TRUE(merged);
    std::string problem;
    // The shard with the higher seeds goes in first, so the final comparison also shows that the
    // order of merging does not reach the dump.
    ASSERT_TRUE(merged->MergeFrom(File("shard1.sqlite"), &problem)) << problem;
    ASSERT_TRUE(merged->MergeFrom(File("shard0.sqlite"), &problem)) << problem;
    // Merging a shard again changes nothing.
    ASSERT_TRUE(merged->MergeFrom(File("shard0.sqlite"), &problem)) << problem;
    EXPECT_EQ(merged->Dump(), *whole_);
}

TEST_F(SimRunnerTest, MergeRefusesASeedWhoseRowsDiffer) {
    std::filesystem::copy_file(File("whole.sqlite"), File("other.sqlite"));
    {
        // The block ends before the merge, so both handles are gone by the time another database
        // reads the changed file.
        auto other = SimDatabase::Open(File("other.sqlite"), nullptr);
        SimSession changed = other->Load().front();
        auto fresh = SimDatabase::Open(File("changed.sqlite"), nullptr);
        // One field off by one is enough: the seed is the same as in the reference, but its rows
        // no longer are.
        changed.kills += 1;
        ASSERT_TRUE(fresh->Insert(changed, nullptr));
    }
    auto merged = SimDatabase::Open(File("merged-clash.sqlite"), nullptr);
    std::string problem;
    ASSERT_TRUE(merged->MergeFrom(File("whole.sqlite"), &problem)) << problem;
    EXPECT_FALSE(merged->MergeFrom(File("changed.sqlite"), &problem));
    EXPECT_NE(problem.find("differ"), std::string::npos) << problem;
    EXPECT_EQ(merged->Dump(), *whole_) << "nothing of the refused file came in";
}

// A run stopped part-way, by Ctrl-C or killed outright, keeps whole sessions only, and a
// resumed run ends with the rows of a run that was never stopped.
TEST_F(SimRunnerTest, StoppedRunResumesToTheRowsOfAWholeRun) {
    // SIGINT can be caught, so the program may still tidy up; SIGKILL cannot, so what is in the
    // file at that moment has to be enough.
    for (const int signal : {SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGKILL");
        const auto file = File(std::string("stopped-") + std::to_string(signal) + ".sqlite");
        // One worker plays the sessions one after another, which leaves time to stop the run after
        // the first. No first seed is given, so the program's default must agree with the 1 in
        // Options for the rows to match.
        std::vector<std::string> args = {MIREWIND_PROGRAM,
                                         "--settings",
                                         kSimSource + "/config/settings.json",
                                         "--content",
                                         kSimSource + "/content",
                                         "sim",
                                         "--sessions",
                                         "4",
                                         "--stages",
                                         "1",
                                         "-j",
                                         "1",
                                         "--out",
                                         file.string()};
        // These pointers lead into the strings of args, which must stay alive and unchanged until
        // the spawn.
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // A run killed outright cannot remove its temporary folder: it goes with the suite's.
        std::vector<std::string> environment = {"TMPDIR=" + folder_->Path().string()};
        // The inherited TMPDIR is left out, as the list would otherwise hold the name twice. An
        // entry shorter than seven characters gives a shorter view and is kept.
        for (char** entry = environ; *entry; ++entry)
            if (std::string_view(*entry).substr(0, 7) != "TMPDIR=")
                environment.emplace_back(*entry);
        // Filled once the environment is complete: a vector that grows moves its strings, and
        // pointers taken earlier would dangle.
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn returns the error number itself, so 0 means started. The path is used as it
        // stands, without a search of PATH.
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
        // Stopped once the first session is in, whenever that is.
        for (;;) {
            int status = 0;
            // With WNOHANG, 0 means the child is still running. A run that ends early fails here
            // instead of keeping the loop waiting for ever.
            ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the run ended before it was stopped";
            // Opening a missing file creates it, as the merge tests rely on, so the poll must not
            // open it before the run has made it.
            if (std::filesystem::exists(file)) {
                auto db = SimDatabase::Open(file, nullptr);
                if (db && !db->Seeds().empty())
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, signal);
        int status = 0;
        // Waits until the process is gone, so the count below is taken from a file it no longer
        // writes to.
        waitpid(pid, &status, 0);
        const size_t kept = SimDatabase::Open(file, nullptr)->Seeds().size();
        EXPECT_GE(kept, 1u);
        // All four seeds here would mean the signal came too late and nothing was left to resume.
        EXPECT_LT(kept, 4u);

        // Two workers where the stopped run had one: a resume may change the worker count, though
        // not the plan.
        SimOptions options = Options(file, 2);
        std::string said;
        EXPECT_NE(Run(options, &said), 0) << "a file with sessions is not written over";
        EXPECT_NE(said.find("--resume"), std::string::npos) << said;
        options.resume = true;
        EXPECT_EQ(RunToDump(options), *whole_);
    }
}

TEST_F(SimRunnerTest, ResumeWithOtherSettingsIsRefused) {
    std::filesystem::copy_file(File("whole.sqlite"), File("resume-other.sqlite"));
    SimOptions options = Options(File("resume-other.sqlite"), 1);
    options.resume = true;
    options.plan.stages = 2;
    std::string said;
    // Status 2 is the refusal, distinct from the 1 that a strict run with failed sessions gives.
    EXPECT_EQ(Run(options, &said), 2);
    EXPECT_NE(said.find("other settings"), std::string::npos) << said;
    EXPECT_EQ(Dump(File("resume-other.sqlite")), *whole_);
}

// A session that crashes, hangs, writes no record or fails is kept with its seed, what
// happened and the command that plays it again; the sessions around it play on.
TEST_F(SimRunnerTest, FailedSessionsAreRecordedAndTheRunGoesOn) {
    const auto worker = File("worker.sh");
    {
        std::ofstream script(worker);
        // The loop remembers the previous argument, so "--seed 3" sets seed to 3. For seed 3, exec
        // puts sleep in the shell's place, so ending the worker ends the sleeper too. Seeds 1 and
        // 6 match no case and reach the real program with their arguments untouched.
        script << "#!/bin/sh\n"
                  "for a; do [ \"$prev\" = --seed ] && seed=$a; prev=$a; done\n"
                  "case $seed in\n"
                  "  2) mkdir \"$TMPDIR/left-by-2\"; kill -SEGV $$ ;;\n"
                  "  3) exec sleep 600 ;;\n"
                  "  4) echo 'no record here'; exit 0 ;;\n"
                  "  5) echo 'the disk is full' >&2; exit 3 ;;\n"
                  "esac\n"
                  "exec " MIREWIND_PROGRAM " \"$@\"\n";
    }
    // A file made by ofstream has no execute permission, and the runner has to start this one as a
    // program.
    std::filesystem::permissions(worker, std::filesystem::perms::owner_all);
    SimOptions options = Options(File("failures.sqlite"), 3);
    options.sessions = 6;
    options.program = worker.string();
    // The stand-in that hangs is ended by the wall-time cap; the two real sessions must end
    // well within it even on a slow, sanitized build on a busy machine.
    options.wallSeconds = 20;
    options.strict = true;
    // The run's temporary folder goes under one of this test's own, so that what other runs
    // on the machine keep in theirs at the same time is not taken for this one's.
    const auto scratch = File("scratch");
    std::filesystem::create_directories(scratch);
    const char* tmpdir = std::getenv("TMPDIR");
    // Copied because setenv may invalidate what getenv returned. Afterwards the pointer is merely
    // tested for null, which tells an unset variable from an empty one.
    const std::string before = tmpdir ? tmpdir : "";
    ::setenv("TMPDIR", scratch.c_str(), 1);
    std::string said;
    const int code = Run(options, &said);
    if (tmpdir)
        ::setenv("TMPDIR", before.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(code, 1) << said;
    // The counts add up to the six sessions: seeds 1 and 6 finished, 3 hung, 2 crashed, 4 and 5
    // are errors.
    EXPECT_NE(said.find("2 finished, 0 stuck, 1 hung, 1 crashed, 2 errors"), std::string::npos)
        << said;
    EXPECT_NE(said.find("seed 2 crashed"), std::string::npos) << said;
    // What a crashed session left in its temporary folder went with the run's.
    EXPECT_TRUE(std::filesystem::is_empty(scratch)) << scratch;

    const auto sessions = SimDatabase::Open(options.out, nullptr)->Load();
    ASSERT_EQ(sessions.size(), 6u);
    struct Expected {
        int seed;
        const char* status;
        const char* reason;
    };
    for (const Expected& e :
         {Expected{1, "finished", ""}, Expected{2, "crashed", "SIGSEGV"},
          Expected{3, "hung", "no end after 20 s"}, Expected{4, "error", "cannot be read"},
          Expected{5, "error", "status 3: the disk is full"}, Expected{6, "finished", ""}}) {
        // Sessions load in seed order from 1, so seed 5 sits at index 4; the next check confirms
        // it.
        const SimSession& s = sessions[static_cast<size_t>(e.seed - 1)];
        EXPECT_EQ(s.seed, e.seed);
        EXPECT_EQ(s.status, e.status) << e.seed << ": " << s.reason;
        EXPECT_NE(s.reason.find(e.reason), std::string::npos) << e.seed << ": " << s.reason;
        EXPECT_EQ(s.replay, "mirewind play --seed " + std::to_string(e.seed) + " --stages 1");
    }
}

TEST(SimShardTest, ShardsCoverTheRangeOnceInOrder) {
    struct Case {
        int sessions, shards;
    };
    // Ten over three does not divide evenly, and three over five leaves at least two shards empty;
    // the range must come out whole in both.
    for (const Case c : {Case{10, 1}, Case{10, 3}, Case{3, 5}, Case{10000, 7}}) {
        std::vector<int> all;
        for (int i = 0; i < c.shards; ++i) {
            const auto part = SimRunner::ShardSeeds(100, c.sessions, i, c.shards);
            // Appended in shard order, so the comparison below also proves that each shard is an
            // ascending run that starts where the one before ended.
            all.insert(all.end(), part.begin(), part.end());
        }
        ASSERT_EQ(static_cast<int>(all.size()), c.sessions) << c.sessions << "/" << c.shards;
        for (int i = 0; i < c.sessions; ++i)
            EXPECT_EQ(all[static_cast<size_t>(i)], 100 + i);
    }
}

}  // namespace
}  // namespace mirewind
