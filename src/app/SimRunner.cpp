/*
 * Runs a shard's seeds as child processes from one poll loop, with no threads. Run checks the
 * options against the settings kept in the database, makes a scratch folder, then cycles: start
 * children up to the job limit, read their pipes, kill those past the time limit, reap those that
 * ended and store a record for each. A SimChild carries a session from StartSimChild through Drain
 * to RecordOf, which turns exit status and output into a row. An interrupt flag stops the starting
 * and storing of sessions, but the loop still reaps what is running before the scratch folder
 * goes.
 */
#include "app/SimRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <ostream>

#include <fmt/format.h>

#include "app/SimDatabase.h"
#include "app/SimSession.h"

extern char** environ;

namespace mirewind {

namespace {

// A TMPDIR that is set and not empty wins, through temp_directory_path. Otherwise /dev/shm is
// taken if this process can create entries there, which needs both write and search permission on
// the folder.
std::filesystem::path SimScratchParent() {
    const char* chosen = std::getenv("TMPDIR");
    std::error_code ec;
    if ((!chosen || !*chosen) && std::filesystem::is_directory("/dev/shm", ec) &&
        ::access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

using SimClock = std::chrono::steady_clock;

// The one thing the handler touches: a signal handler may write a volatile sig_atomic_t, while
// allocating or printing there would be undefined. Run's loop reads it and does the real work.
volatile sig_atomic_t simInterrupted = 0;

void OnSimInterrupt(int) {
    simInterrupted = 1;
}

// The tail kept of what a session wrote to its error stream, for the record of a failure.
constexpr size_t kSimErrorTail = 2000;

// One running session. A descriptor of -1 means that stream has ended and is closed; there is no
// destructor, so Drain has to be called until both are -1 or the descriptors leak.
struct SimChild {
    int seed = 0;
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    std::string out;
    std::string err;
    SimClock::time_point started;
    bool killed = false;
};

// sigabbrev_np gives the name without its prefix, so SIGSEGV comes as "SEGV" and is put together
// again. It gives null for a signal without a name, such as a real-time one, and the number is
// shown instead.
std::string SignalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return name ? fmt::format("SIG{}", name) : fmt::format("signal {}", signal);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Rounds to whole seconds before choosing the form, so 59.6 becomes "1m00s" and not "60s". 3725
// gives "1h02m": seconds are dropped from an hour on.
std::string Duration(double seconds) {
    const int s = static_cast<int>(seconds + 0.5);
    if (s >= 3600)
        return fmt::format("{}h{:02}m", s / 3600, s / 60 % 60);
    if (s >= 60)
        return fmt::format("{}m{:02}s", s / 60, s % 60);
    return fmt::format("{}s", s);
}

// Starts one session's process with its output and error streams on pipes of ours, in the
// given environment.
bool StartSimChild(const SimOptions& options, int seed, char* const* environment, SimChild& child,
                   std::string* error) {
    std::vector<std::string> args = {options.program};
    args.insert(args.end(), options.programArgs.begin(), options.programArgs.end());
    args.insert(args.end(), {"sim-session", "--seed", std::to_string(seed), "--stages",
                             std::to_string(options.plan.stages), "--max-seconds",
                             std::to_string(options.plan.maxSeconds)});
    if (options.plan.startStage)
        args.insert(args.end(), {"--stage", std::to_string(*options.plan.startStage)});
    if (options.plan.language)
        args.insert(args.end(), {"--language", *options.plan.language});
    // The pointers lead into the strings of `args`, so `args` must be complete before this loop
    // and outlive the spawn; a later insert could move the strings.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // O_CLOEXEC keeps these ends out of other sessions' processes. A sibling holding a copy of a
    // write end would keep the stream from ending after its own session had exited. The dup2
    // actions below make copies without the flag, so the child keeps just its standard streams.
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and leaves errno alone, hence strerror(failed)
    // below.
    const int failed =
        posix_spawn(&pid, options.program.c_str(), &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or read would never report the end of the stream and
    // the session would never count as closed.
    close(outPipe[1]);
    close(errPipe[1]);
    if (failed != 0) {
        *error = fmt::format("cannot start {}: {}", options.program, std::strerror(failed));
        close(outPipe[0]);
        close(errPipe[0]);
        return false;
    }
    child = {};
    child.seed = seed;
    child.pid = pid;
    child.outFd = outPipe[0];
    child.errFd = errPipe[0];
    child.started = SimClock::now();
    return true;
}

// Reads what is there; false once the stream has ended.
bool Drain(int& fd, std::string& into, size_t keepTail) {
    // One read per call: the pipes are blocking, so after poll has reported the descriptor this
    // takes what is there without waiting for more.
    char buffer[8192];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<size_t>(got));
        // Cuts only past twice the tail, so that not every read shifts the text. With a tail of
        // 2000, 4500 bytes lose their first 2500, while 3900 stay whole. A tail of 0 keeps
        // everything, as the session's record needs.
        if (keepTail && into.size() > 2 * keepTail)
            into.erase(0, into.size() - keepTail);
        return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    close(fd);
    fd = -1;
    return false;
}

// The record of a session that ended: its own, or one that says how it failed.
SimSession RecordOf(const SimOptions& options, const SimChild& child, int status,
                    double wallSeconds) {
    SimSession session;
    std::string problem;
    // Drain may leave up to twice the tail, so it is cut to size once more here.
    const std::string errTail = Trimmed(child.err.size() > kSimErrorTail
                                            ? child.err.substr(child.err.size() - kSimErrorTail)
                                            : child.err);
    // Tested before the signal case, since a process ended by our SIGKILL also counts as signaled
    // and would be recorded as crashed.
    if (child.killed) {
        session.status = "hung";
        session.reason = fmt::format("no end after {:.0f} s of real time", wallSeconds);
    } else if (WIFSIGNALED(status)) {
        session.status = "crashed";
        session.reason =
            fmt::format("the session's process died of {}", SignalName(WTERMSIG(status)));
        if (!errTail.empty())
            session.reason += ": " + errTail;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // The record is the last line; whatever was printed before it is ignored. Starting the
        // search at size - 2 steps over the final newline: in "a\nb\n" it begins at index 2, finds
        // the newline at 1 and yields "b\n".
        const auto line = child.out.find_last_of('\n', child.out.size() - 2);
        const std::string last = line == std::string::npos ? child.out : child.out.substr(line + 1);
        if (auto parsed = SimSession::FromJson(last, &problem);
            parsed && parsed->seed == child.seed)
            return *parsed;
        // An empty `problem` here means the JSON was read but the seed did not match the one asked
        // for.
        session.status = "error";
        session.reason = problem.empty() ? "the session's record names another seed"
                                         : "the session's record cannot be read: " + problem;
    } else {
        session.status = "error";
        session.reason = fmt::format("the session's process exited with status {}",
                                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        if (!errTail.empty())
            session.reason += ": " + errTail;
    }
    session.seed = child.seed;
    session.replay = SimWorker::ReplayCommand(options.plan, child.seed);
    return session;
}

// What a results file must agree on before it is resumed. The job count, the wall-time limit and
// strict are left out, so those may differ between runs. An unset stage or language is stored as
// an empty string.
std::map<std::string, std::string> RunSettings(const SimOptions& o) {
    return {{"seed_from", std::to_string(o.seedFrom)},
            {"sessions", std::to_string(o.sessions)},
            {"stages", std::to_string(o.plan.stages)},
            {"stage", o.plan.startStage ? std::to_string(*o.plan.startStage) : ""},
            {"language", o.plan.language.value_or("")},
            {"max_seconds", std::to_string(o.plan.maxSeconds)},
            {"shard", fmt::format("{}/{}", o.shardIndex, o.shardCount)}};
}

class SimProgress {
  public:
    SimProgress(std::ostream& err, int total, bool terminal)
        : err_(err), total_(total), terminal_(terminal), start_(SimClock::now()) {}

    // `done` counts the sessions kept before this run too; the rate is this run's.
    void Show(int done, int fresh, bool force = false) {
        const auto now = SimClock::now();
        if (terminal_) {
            if (!force && now - shown_ < std::chrono::milliseconds(200))
                return;
        } else {
            // Without a terminal a line is printed when `done` enters another tenth: with a total
            // of 250 the step is 25, so 24 to 25 prints and 25 to 26 does not. The minimum of 1
            // avoids dividing by zero for totals under 10. `force` has no effect here, so the
            // closing call does not repeat a line.
            const int step = std::max(1, total_ / 10);
            if (done / step == lastStep_)
                return;
            lastStep_ = done / step;
        }
        shown_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        // With 40 kept from before, 10 fresh in 5 s and a total of 100, the rate is 2 a second and
        // 50 / 2 = 25 s are left. Counting the 40 would make the estimate far too short.
        const double rate = elapsed > 0 ? fresh / elapsed : 0;
        const std::string left = rate > 0 ? Duration((total_ - done) / rate) : "?";
        if (terminal_) {
            constexpr int kWidth = 30;
            const int filled = total_ > 0 ? done * kWidth / total_ : kWidth;
            // The carriage return redraws the same line; the trailing spaces cover the end of a
            // longer line drawn before. End supplies the newline.
            err_ << fmt::format("\rsim [{}{}] {}/{} {:5.1f}/s  left {}   ",
                                std::string(static_cast<size_t>(filled), '#'),
                                std::string(static_cast<size_t>(kWidth - filled), '-'), done,
                                total_, rate, left)
                 << std::flush;
        } else {
            err_ << fmt::format("sim: {}/{} sessions, {:.1f} a second, {} left\n", done, total_,
                                rate, left)
                 << std::flush;
        }
    }
    void End() {
        if (terminal_)
            err_ << "\n";
    }
    double Elapsed() const {
        return std::chrono::duration<double>(SimClock::now() - start_).count();
    }

  private:
    std::ostream& err_;
    int total_;
    bool terminal_;
    SimClock::time_point start_;
    SimClock::time_point shown_{};
    int lastStep_ = -1;
};

}  // namespace

// The affinity mask comes first because it respects a limit such as taskset's, which the count of
// online processors ignores. That count is the fallback when the mask cannot be read.
int SimRunner::AvailableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// The end of one shard is computed just as the beginning of the next, so shards neither overlap
// nor leave a gap. 10 sessions from seed 1 in 3 shards give 1 to 3, 4 to 6 and 7 to 10. The
// product is taken in long long so that it cannot overflow. shardCount must not be 0, which Run
// checks first.
std::vector<int> SimRunner::ShardSeeds(int seedFrom, int sessions, int shardIndex, int shardCount) {
    const auto begin = static_cast<long long>(sessions) * shardIndex / shardCount;
    const auto end = static_cast<long long>(sessions) * (shardIndex + 1) / shardCount;
    std::vector<int> seeds;
    for (long long i = begin; i < end; ++i)
        seeds.push_back(static_cast<int>(seedFrom + i));
    return seeds;
}

int SimRunner::Run(std::ostream& out, std::ostream& err) {
    const SimOptions& o = options_;
    if (o.shardCount < 1 || o.shardIndex < 0 || o.shardIndex >= o.shardCount) {
        err << fmt::format("sim: shard {}/{} does not exist (from 0 to {} of {})\n", o.shardIndex,
                           o.shardCount, o.shardCount - 1, o.shardCount);
        return 2;
    }
    std::string problem;
    auto db = SimDatabase::Open(o.out, &problem);
    if (!db) {
        err << "sim: " << problem << "\n";
        return 1;
    }
    const auto wanted = RunSettings(o);
    const auto stored = db->Settings();
    std::set<int> done = db->Seeds();
    if (o.resume) {
        // A file without stored settings may be resumed too, and then simply starts as new.
        if (!stored.empty() && stored != wanted) {
            err << "sim: " << o.out.string()
                << " was started with other settings; resume it with the same ones:";
            for (const auto& [key, value] : stored)
                err << " " << key << "=" << value;
            err << "\n";
            return 2;
        }
    } else if (!done.empty()) {
        err << "sim: " << o.out.string() << " already holds " << done.size()
            << " sessions; --resume goes on with them, or choose another file\n";
        return 2;
    }
    if (!db->SetSettings(wanted, &problem)) {
        err << "sim: " << problem << "\n";
        return 1;
    }

    // The sessions' temporary folders go in one of the run's own, removed at the end, so that
    // a session that crashed or was killed leaves nothing behind. It is in memory where the
    // machine has a memory file system and TMPDIR does not say otherwise: each session's saves
    // are durable writes, and on a disk shared by many workers those, not the processors, set
    // the rate (82 % of linear at 13 workers on a disk, 101 % in memory).
    const std::filesystem::path under = SimScratchParent();
    std::string scratch = (under / "mirewind-sim-XXXXXX").string();
    if (!mkdtemp(scratch.data())) {
        err << "sim: cannot make a folder under " << under.string() << ": " << std::strerror(errno)
            << "\n";
        return 1;
    }
    std::vector<std::string> environment;
    // The inherited TMPDIR is left out rather than followed by a second one, as which of two
    // entries a program sees is not certain.
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "TMPDIR=", 7) != 0)
            environment.emplace_back(*entry);
    environment.push_back("TMPDIR=" + scratch);
    // Taken only now that `environment` has stopped growing, for a push_back can move the strings.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::deque<int> todo;
    for (int seed : ShardSeeds(o.seedFrom, o.sessions, o.shardIndex, o.shardCount))
        if (!done.count(seed))
            todo.push_back(seed);
    // Counts just this shard's seeds that are already in the file, so `total` is the shard's size
    // whatever else the file holds.
    const int already = static_cast<int>(
        ShardSeeds(o.seedFrom, o.sessions, o.shardIndex, o.shardCount).size() - todo.size());
    const int total = already + static_cast<int>(todo.size());
    const int jobs = std::max(1, o.jobs > 0 ? o.jobs : AvailableProcessors());

    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = OnSimInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
    simInterrupted = 0;

    SimProgress progress(err, total, isatty(STDERR_FILENO) != 0);
    std::map<std::string, int> statuses;
    int stages = 0, cleared = 0, fresh = 0;
    std::vector<SimChild> running;
    int failedToStore = 0;
    bool startFailed = false;
    std::vector<std::string> unfinishedSeeds;
    // After an interrupt or a failed start nothing more is launched, but the loop goes on until
    // `running` is empty, so that no child is left unreaped.
    while ((!todo.empty() && !simInterrupted) || !running.empty()) {
        while (!simInterrupted && !todo.empty() && static_cast<int>(running.size()) < jobs) {
            SimChild child;
            if (!StartSimChild(o, todo.front(), envp.data(), child, &problem)) {
                err << "sim: " << problem << "\n";
                startFailed = true;
                todo.clear();
                break;
            }
            todo.pop_front();
            running.push_back(std::move(child));
        }
        std::vector<pollfd> fds;
        for (const SimChild& child : running) {
            if (child.outFd >= 0)
                fds.push_back({child.outFd, POLLIN, 0});
            if (child.errFd >= 0)
                fds.push_back({child.errFd, POLLIN, 0});
        }
        // A process whose streams have closed is looked at again soon, to be reaped.
        const bool reaping = std::any_of(running.begin(), running.end(), [](const SimChild& c) {
            return c.outFd < 0 && c.errFd < 0;
        });
        // The timeout bounds how late the wall-time check below can run when no session writes
        // anything. With no descriptors left, poll is just a short sleep.
        poll(fds.data(), fds.size(), reaping ? 2 : 100);
        for (const pollfd& fd : fds) {
            // POLLHUP must count: a pipe whose writer is gone may report that alone, and Drain has
            // to read the end of the stream to close it.
            if (!(fd.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            for (SimChild& child : running) {
                if (child.outFd == fd.fd)
                    Drain(child.outFd, child.out, 0);
                else if (child.errFd == fd.fd)
                    Drain(child.errFd, child.err, kSimErrorTail);
            }
        }
        const auto now = SimClock::now();
        for (auto it = running.begin(); it != running.end();) {
            SimChild& child = *it;
            // Setting `killed` keeps the signal from being sent again on the next pass, and lets
            // the child be reaped below even while its streams are open.
            if (simInterrupted && !child.killed) {
                kill(child.pid, SIGTERM);
                child.killed = true;
            } else if (!child.killed &&
                       std::chrono::duration<double>(now - child.started).count() > o.wallSeconds) {
                kill(child.pid, SIGKILL);
                child.killed = true;
            }
            int status = 0;
            // Both streams closed: the process is gone or going.
            const bool closed = child.outFd < 0 && child.errFd < 0;
            // A child that was not killed is reaped only after both streams have ended, so its
            // record has been read in full by then.
            if (!closed && !child.killed) {
                ++it;
                continue;
            }
            // WNOHANG keeps a process that is slow to exit from holding up the others; it is tried
            // again on the next pass.
            const pid_t reaped = waitpid(child.pid, &status, WNOHANG);
            if (reaped != child.pid) {
                ++it;
                continue;
            }
            // Only a killed child still has open streams here. Cutting its output to the tail does
            // no harm, as RecordOf does not read the output of a killed session.
            for (int* fd : {&child.outFd, &child.errFd})
                while (*fd >= 0)
                    Drain(*fd, fd == &child.outFd ? child.out : child.err, kSimErrorTail);
            // Sessions ended by an interrupt are not stored. They would be recorded as hung, and a
            // resumed run would skip their seeds.
            if (!simInterrupted) {
                SimSession session = RecordOf(o, child, status, o.wallSeconds);
                if (db->Insert(session, &problem)) {
                    ++statuses[session.status];
                    if (session.status != "finished")
                        unfinishedSeeds.push_back(fmt::format("sim: seed {} {}: {}; replay: {}",
                                                              session.seed, session.status,
                                                              session.reason, session.replay));
                    ++fresh;
                    stages += session.stagesPlayed;
                    cleared += session.cleared;
                } else {
                    err << "sim: " << problem << "\n";
                    ++failedToStore;
                }
                progress.Show(already + fresh, fresh);
            }
            it = running.erase(it);
        }
    }
    progress.Show(already + fresh, fresh, true);
    progress.End();
    // Restored, and the folder removed, only once the last child is reaped, since a live session
    // may still be writing there. The error_code overload keeps a failed removal from throwing
    // away the summary.
    sigaction(SIGINT, &previous, nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);

    const double elapsed = progress.Elapsed();
    const int unfinished = fresh - statuses["finished"];
    if (simInterrupted) {
        out << fmt::format(
            "sim: stopped; {} of {} sessions kept in {} (--resume with the same settings goes "
            "on)\n",
            already + fresh, total, o.out.string());
        // 128 plus SIGINT's number 2, the shell's convention for a program stopped by Ctrl-C.
        return 130;
    }
    out << fmt::format(
        "sim: {} sessions ({} new) in {:.1f} s, {:.1f} a second on {} workers: {} finished, "
        "{} stuck, {} hung, {} crashed, {} errors; {} of {} stages cleared; rows in {}\n",
        total, fresh, elapsed, elapsed > 0 ? fresh / elapsed : 0.0, jobs, statuses["finished"],
        statuses["stuck"], statuses["hung"], statuses["crashed"], statuses["error"], cleared,
        stages, o.out.string());
    // The first few, each with the command that plays it again; the file holds them all.
    constexpr size_t kShownSeeds = 20;
    for (size_t i = 0; i < unfinishedSeeds.size() && i < kShownSeeds; ++i)
        out << unfinishedSeeds[i] << "\n";
    if (unfinishedSeeds.size() > kShownSeeds)
        out << fmt::format("sim: and {} more (sim report lists them)\n",
                           unfinishedSeeds.size() - kShownSeeds);
    // Failures of the run itself give 1 regardless of `strict`. `unfinished` covers this run's
    // sessions, not those kept from an earlier one.
    if (failedToStore > 0 || startFailed)
        return 1;
    return o.strict && unfinished > 0 ? 1 : 0;
}

}  // namespace mirewind
