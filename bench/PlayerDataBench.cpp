#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/PlayerData.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"

namespace mirewind::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Kind = engine::PrefsStore::Kind;
using runner::ConsumableType;

// A runtime whose store is a file of its own under the system's temporary folder (a real file
// system, so that the commit's fsync reaches the disk), and a record instance made afresh.
class RecordFixture {
  public:
    explicit RecordFixture(const std::string& name) {
        std::error_code ec;
        folder_ = fs::temp_directory_path(ec) /
                  ("mirewind-bench-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(folder_, ec);
        fs::create_directories(folder_, ec);
        engine::Settings settings;
        settings.Set("store.path", (folder_ / "prefs.sqlite").string());
        runtime_ = std::make_unique<engine::Runtime>(settings);
        PlayerData::Forget();
    }
    ~RecordFixture() {
        PlayerData::Forget();
        runtime_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    RecordFixture(const RecordFixture&) = delete;
    RecordFixture& operator=(const RecordFixture&) = delete;

    const fs::path& folder() const { return folder_; }
    engine::PrefsStore& store() { return runtime_->Prefs(); }

  private:
    fs::path folder_;
    std::unique_ptr<engine::Runtime> runtime_;
};

// A record well into the game: weapons and levels, consumables, accessories, a full score
// table and missions part done. Every field that is stored takes a value that depends on
// `round` and differs from the round before, so each save rewrites every entry but the
// constant "s_Version".
void PlayRound(PlayerData& r, int round) {
    const bool odd = round % 2 != 0;
    r.clearedStageCount = round % 7;
    r.totalCleared = round;
    r.grenadeCount = 5 + round % 3;
    r.healthCount = 5 + round % 4;
    r.sensitivityY = 0.5f + static_cast<float>(round % 97) * 0.001f;
    r.sensitivityX = 0.5f - static_cast<float>(round % 89) * 0.001f;
    r.inverseXisOn = odd;
    r.inverseYisOn = !odd;
    r.showedReview = odd;
    r.coins = 120000 + round;
    r.rank = 3 + round % 5;
    r.consumables = {{ConsumableType::COIN_MAG, 2 + round % 5},
                     {ConsumableType::EXTRALIFE, 1 + round % 3}};
    if (odd)
        r.consumables[ConsumableType::INVINCIBILITY] = 1;
    r.weaponLevels = {{"pistol", 3 + round % 4}, {"shotgun", 2 + round % 3}};
    if (odd)
        r.weaponLevels["rifle"] = 1;
    r.weapons = {"pistol", "shotgun"};
    if (odd)
        r.weapons.push_back("rifle");
    r.characters = {"Davev Eve", odd ? "Rin" : "Sora"};
    r.usedCharacter = round % 2;
    r.characterAccessories = {odd ? "scarf" : "cap"};
    r.themes = {"Day", odd ? "Night" : "Dusk"};
    r.usedTheme = round % 2;
    r.equippedWeapon = odd ? "rifle" : "shotgun";
    r.premium = 50 + round % 11;
    r.highscores.clear();
    for (int i = 0; i < 10; ++i)
        r.highscores.push_back({"Player " + std::to_string(i), 100000 - i * 1000 + round % 500});
    r.missions = PlayerData::InitializeMissions();
    for (size_t i = 0; i < r.missions.size(); ++i)
        r.missions[i]->progress = static_cast<int>((static_cast<size_t>(round) + i) % 5);
    r.previousName = odd ? "Mio" : "Yui";
    r.licenceAccepted = true;
    r.masterVolume = odd ? 0.8f : 0.7f;
    r.musicVolume = odd ? 0.6f : 0.5f;
    r.masterSFXVolume = odd ? 1.0f : 0.9f;
    r.ftueLevel = round % 3;
    r.exp = round % 6;
}

// The bytes of the stored entries as the store binds them: keys, and values as 32-bit numbers,
// one byte per boolean, and the text of strings.
size_t StoredBytes(engine::PrefsStore& store) {
    size_t bytes = 0;
    for (const std::string& key : store.Keys()) {
        bytes += key.size();
        switch (store.KindOf(key)) {
            case Kind::Int:
            case Kind::Float:
                bytes += 4;
                break;
            case Kind::Bool:
                bytes += 1;
                break;
            case Kind::String:
                bytes += store.GetString(key).size();
                break;
            case Kind::None:
                break;
        }
    }
    return bytes;
}

// PlayerData::Save of a record whose every entry changed: the 34 writes into the store and the
// durable commit. Each iteration also times the floor: one pwrite of as many bytes as the
// entries hold over an existing file, then fsync, in the same folder. Timing them side by side
// keeps the ratio honest when the disk's speed drifts during the run.
void PlayerDataSave(benchmark::State& state) {
    RecordFixture fixture("playerdata-save");
    PlayerData& record = PlayerData::Create();
    int round = 0;
    PlayRound(record, round++);
    if (!record.Save()) {
        state.SkipWithError("the record cannot be saved");
        return;
    }
    const std::string bytes(StoredBytes(fixture.store()), 'x');
    const fs::path file = fixture.folder() / "floor.bin";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    auto writeFloor = [&] {
        return ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
               ::fsync(fd) == 0;
    };
    if (fd < 0 || !writeFloor()) {
        if (fd >= 0)
            ::close(fd);
        state.SkipWithError("cannot write the floor file");
        return;
    }

    std::chrono::duration<double> saveTime{0};
    std::chrono::duration<double> floorTime{0};
    for (auto _ : state) {
        PlayRound(record, round++);
        auto start = Clock::now();
        bool saved = record.Save();
        auto committed = Clock::now();
        bool floored = writeFloor();
        auto done = Clock::now();
        if (!saved || !floored) {
            state.SkipWithError(saved ? "write or fsync failed" : "Save failed");
            break;
        }
        std::chrono::duration<double> save = committed - start;
        saveTime += save;
        floorTime += done - committed;
        state.SetIterationTime(save.count());
    }
    ::close(fd);

    const double perIteration = 1e9 / static_cast<double>(state.iterations());
    const double saveNs = saveTime.count() * perIteration;
    const double floorNs = floorTime.count() * perIteration;
    state.counters["save_ns"] = saveNs;
    state.counters["floor_ns"] = floorNs;
    state.counters["ratio"] = floorNs > 0.0 ? saveNs / floorNs : 0.0;
    state.counters["entries"] = static_cast<double>(fixture.store().Keys().size());
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// PlayerData::Create with a stored record: the store reloaded from its file and every field
// read back, lists split and the mission list parsed.
void PlayerDataCreate(benchmark::State& state) {
    RecordFixture fixture("playerdata-create");
    PlayerData& record = PlayerData::Create();
    PlayRound(record, 7);
    if (!record.Save()) {
        state.SkipWithError("the record cannot be saved");
        return;
    }
    const int coins = record.coins;
    for (auto _ : state) {
        record.coins = 0;
        auto start = Clock::now();
        PlayerData& loaded = PlayerData::Create();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (loaded.coins != coins || loaded.missions.size() != 4) {
            state.SkipWithError("Create did not bring back the stored record");
            return;
        }
    }
    state.counters["entries"] = static_cast<double>(fixture.store().Keys().size());
}

BENCHMARK(PlayerDataSave)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayerDataCreate)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirewind::bench
