#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/engine/PrefsStore.h"

namespace mirewind::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Kind = engine::PrefsStore::Kind;

// A folder of its own under the system's temporary folder (a real file system: fsync must
// reach the disk for the figures to mean anything), removed afterwards.
class BenchFolder {
  public:
    explicit BenchFolder(const std::string& name) {
        std::error_code ec;
        path_ = fs::temp_directory_path(ec) /
                ("mirewind-bench-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(path_, ec);
        fs::create_directories(path_, ec);
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

struct EntrySpec {
    std::string key;
    Kind kind;
};

// The progress record of a game: 34 entries of mixed kinds, mostly numbers.
std::vector<EntrySpec> Entries() {
    std::vector<EntrySpec> entries;
    for (int i = 0; i < 14; ++i)
        entries.push_back({"stage." + std::to_string(i) + ".best", Kind::Int});
    for (int i = 0; i < 8; ++i)
        entries.push_back({"settings.volume." + std::to_string(i), Kind::Float});
    for (int i = 0; i < 8; ++i)
        entries.push_back({"unlocked.item." + std::to_string(i), Kind::Bool});
    for (int i = 0; i < 4; ++i)
        entries.push_back({"profile.text." + std::to_string(i), Kind::String});
    return entries;
}

std::string StringValue(int round, int n) {
    return "profile value " + std::to_string(round) + "/" + std::to_string(n);
}

// Writes every entry with a value that depends on `round`, so each round changes all of them.
void SetAll(engine::PrefsStore& store, const std::vector<EntrySpec>& entries, int round) {
    for (size_t k = 0; k < entries.size(); ++k) {
        const auto n = static_cast<int>(k);
        switch (entries[k].kind) {
            case Kind::Int:
                store.SetInt(entries[k].key, round * 100 + n);
                break;
            case Kind::Float:
                store.SetFloat(entries[k].key, static_cast<float>(round) * 0.25f + n);
                break;
            case Kind::Bool:
                store.SetBool(entries[k].key, (round + n) % 2 == 0);
                break;
            case Kind::String:
                store.SetString(entries[k].key, StringValue(round, n));
                break;
            case Kind::None:
                break;
        }
    }
}

// The bytes of the entries as the store binds them: keys, and values as 32-bit numbers, one
// byte per boolean, and the text of strings.
size_t PayloadBytes(const std::vector<EntrySpec>& entries, int round) {
    size_t bytes = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
        const EntrySpec& e = entries[k];
        bytes += e.key.size();
        switch (e.kind) {
            case Kind::Int:
            case Kind::Float:
                bytes += 4;
                break;
            case Kind::Bool:
                bytes += 1;
                break;
            case Kind::String:
                bytes += StringValue(round, static_cast<int>(k)).size();
                break;
            case Kind::None:
                break;
        }
    }
    return bytes;
}

// A commit of 34 changed entries: the time of Save() alone, the setters before it untimed.
void PrefsSave(benchmark::State& state) {
    BenchFolder folder("save");
    engine::PrefsStore store(folder.path() / "prefs.sqlite");
    const auto entries = Entries();
    int round = 0;
    SetAll(store, entries, round++);
    if (!store.Save()) {
        state.SkipWithError("the store cannot save");
        return;
    }
    for (auto _ : state) {
        SetAll(store, entries, round++);
        auto start = Clock::now();
        bool saved = store.Save();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!saved) {
            state.SkipWithError("Save failed");
            return;
        }
    }
    state.counters["entries"] = static_cast<double>(entries.size());
    state.counters["bytes"] = static_cast<double>(PayloadBytes(entries, round));
}

// The floor for a commit: one write of as many bytes over a file that already has them,
// made durable with fsync, which is the least a durable save can cost on this disk.
void WriteFsyncFloor(benchmark::State& state) {
    BenchFolder folder("fsync");
    const auto entries = Entries();
    const std::string bytes(PayloadBytes(entries, 1), 'x');
    const fs::path file = folder.path() / "floor.bin";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 ||
        ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        state.SkipWithError("cannot write the floor file");
        return;
    }
    for (auto _ : state) {
        auto start = Clock::now();
        bool ok =
            ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
            ::fsync(fd) == 0;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok) {
            state.SkipWithError("write or fsync failed");
            break;
        }
    }
    ::close(fd);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// Reload() of a store holding the 34 entries: memory replaced by what the file holds.
void PrefsReload(benchmark::State& state) {
    BenchFolder folder("reload");
    engine::PrefsStore store(folder.path() / "prefs.sqlite");
    const auto entries = Entries();
    SetAll(store, entries, 1);
    if (!store.Save()) {
        state.SkipWithError("the store cannot save");
        return;
    }
    for (auto _ : state) {
        auto start = Clock::now();
        bool reloaded = store.Reload();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!reloaded || store.Keys().size() != entries.size()) {
            state.SkipWithError("Reload did not bring back the entries");
            return;
        }
    }
    state.counters["entries"] = static_cast<double>(entries.size());
}

BENCHMARK(PrefsSave)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteFsyncFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PrefsReload)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirewind::bench
