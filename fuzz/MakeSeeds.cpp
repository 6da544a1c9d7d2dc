// Writes the seeds of every fuzz target, one folder per target, from what the game really
// reads: the content's scene, template and asset files, the settings file, the content's
// bundles, and the entries, lists, save file and store record of a new save and of a save
// after some play.
//
//   mirewind_fuzz_seeds CONTENT SETTINGS_FILE BUNDLES OUT
//
// The bundles are built into BUNDLES first, by the code of `mirewind bundle build CONTENT
// BUNDLES`, so the fuzz build needs no instrumented copy of the whole program.
// Hand-written seeds live beside the targets, in fuzz/corpus/TARGET/; scripts/run-fuzz puts
// both into each target's working corpus.

#include <sqlite3.h>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "app/BundleCommand.h"
#include "app/ReplayFile.h"
#include "core/PlayerData.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/bundle/AssetBundleArchive.h"
#include "platform/engine/bundle/BundleCatalogue.h"
#include "platform/framework/SaveSystem.h"
#include "platform/framework/Variables.h"

namespace {

namespace fs = std::filesystem;
using namespace mirewind;

// Set in main before the first call to Seed, which builds its paths from it.
fs::path gOut;
int gWritten = 0;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The target's folder is made on demand, so a target that gets no seed has no folder under the
// output.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(gOut / target);
    std::ofstream(gOut / target / name, std::ios::binary | std::ios::trunc) << bytes;
    ++gWritten;
}

void ContentSeeds(const fs::path& content) {
    for (const char* kind : {"scenes", "templates", "assets"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(content / kind, ec))
            if (entry.path().extension() == ".json")
                Seed("SceneLoaderFuzz", std::string(kind) + "-" + entry.path().filename().string(),
                     ReadFile(entry.path()));
    }
}

void BundleSeeds(const fs::path& bundles) {
    std::error_code ec;
    for (const auto& platform : fs::directory_iterator(bundles, ec)) {
        if (!platform.is_directory())
            continue;
        for (const auto& file : fs::directory_iterator(platform.path(), ec)) {
            // The platform folder is part of the name because the same bundle file name can occur
            // under several platforms.
            std::string name =
                platform.path().filename().string() + "-" + file.path().filename().string();
            // Written before the archive is opened, so even a file the reader refuses becomes a
            // seed in raw form.
            Seed("AssetBundleFuzz", "archive-" + name, ReadFile(file.path()));
            std::string reason;
            auto archive = engine::AssetBundleArchive::FromFile(file.path(), {}, &reason);
            if (!archive) {
                std::cerr << "mirewind_fuzz_seeds: " << file.path().string() << ": " << reason
                          << "\n";
                continue;
            }
            std::vector<std::pair<std::string, std::string>> entries;
            entries.emplace_back("index.json", *archive->Read("index.json", &reason));
            // The list form separates entries with NUL, so data holding one would split into two
            // entries. A single such or unreadable entry drops the list seed of the whole bundle,
            // but the loop goes on, since a catalogue may still follow.
            bool plain = true;
            for (const auto& item : archive->Items()) {
                auto bytes = archive->Read(item.path, &reason);
                if (!bytes || bytes->find('\0') != std::string::npos)
                    plain = false;
                else
                    entries.emplace_back(item.path, *bytes);
                if (item.entry.kind == engine::BundleCatalogue::StaticType().Name() && bytes)
                    Seed("BundleCatalogueFuzz", "catalogue-" + name, *bytes);
            }
            if (plain)
                Seed("AssetBundleFuzz", "entries-" + name, fuzz::JoinEntries(entries));
        }
    }
}

// The record blob the store holds in its file, read straight out of the file.
std::string StoredRecord(const fs::path& file) {
    // Opened read-only, so a missing file is an error and is not created. SQLite usually hands
    // back a handle even when opening fails, so the close below runs in both cases; closing or
    // finalizing a null pointer does nothing.
    sqlite3* db = nullptr;
    std::string blob;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT entries FROM prefs WHERE id = 1", -1, &select,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(select) == SQLITE_ROW) {
            // SQLite returns null for a blob of length zero, which the next line turns into an
            // empty string. The length is passed explicitly because the record may contain NUL
            // bytes, and the copy must be made before finalize ends the pointer's life.
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, 0));
            blob.assign(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return blob;
}

// A new save and a save after some play, as each target reads them.
void RecordSeeds(const fs::path& content) {
    engine::Settings settings = fuzz::RunSettings();
    const fs::path storeFile = fuzz::Scratch() / "seed-prefs.sqlite";
    // Replaces the "/dev/null" of RunSettings, because StoredRecord needs a real file to read. It
    // has to be set before the runtime is built from these settings.
    settings.Set("store.path", storeFile.string());
    engine::Runtime rt(settings);
    rt.Loader().AddSource(std::make_shared<engine::ContentFolder>(content));
    engine::PrefsStore& store = rt.Prefs();

    auto seedRecord = [&](const std::string& name) {
        // StoredRecord reads the file while the other seeds come from the store in memory; saving
        // first makes both show the same state.
        store.Save();
        Seed("PlayerDataFuzz", name, fuzz::EncodeEntries(fuzz::StoreSnapshot(store)));
        Seed("PrefsRecordFuzz", name, StoredRecord(storeFile));
        Seed("MissionListFuzz", name, store.GetString("missions"));
        for (const char* key : {"characters", "weapons", "consumablesKeys", "consumablesValues",
                                "weaponLevelsKeys", "weaponLevelsValues", "themes"}) {
            std::string list = store.GetString(key);
            // An empty list would only add an empty seed.
            if (!list.empty())
                Seed("CommaListFuzz", name + "-" + key, list);
        }
    };

    PlayerData::Forget();
    PlayerData& record = PlayerData::Create();
    seedRecord("new-save");

    record.BuyWeapon("shotgun");
    record.weaponLevels["pistol"] = 3;
    record.Add(runner::ConsumableType::EXTRALIFE);
    record.Add(runner::ConsumableType::EXTRALIFE);
    record.InsertScore(1200, "Eve");
    record.clearedStageCount = 2;
    record.totalCleared = 5;
    // Calling front() on an empty list is undefined, so a save without missions skips this step.
    if (!record.missions.empty())
        record.ClaimMission(record.missions.front());
    // seedRecord looks at the store and not at `record`, so the changes above must be saved before
    // it runs.
    record.Save();
    seedRecord("after-play");
    PlayerData::Forget();

    auto& saves = rt.Service<framework::SaveSystem>();
    auto& variables = rt.Service<framework::Variables>();
    // Slot 0 is saved before any global is changed and slot 1 after the loop, so the two seeds
    // differ in their values.
    if (saves.SaveGame(0))
        Seed("SaveFileFuzz", "declared-globals.json", ReadFile(saves.SlotPath(0)));
    // Each value is derived from the id, so neighbouring variables differ: integer 0 becomes -3
    // and 1 becomes 4, string 3 becomes "text 3", float 3 becomes 0.75, and a bool is true for an
    // even id.
    for (const auto& [id, v] : variables.Globals()) {
        if (v.type == framework::VariableType::Integer)
            variables.SetGlobalInt(id, id * 7 - 3);
        else if (v.type == framework::VariableType::String)
            variables.SetGlobalString(id, "text " + std::to_string(id));
        else if (v.type == framework::VariableType::Float)
            variables.SetGlobalFloat(id, 0.25f * static_cast<float>(id));
        else
            variables.SetGlobalBool(id, id % 2 == 0);
    }
    if (saves.SaveGame(1))
        Seed("SaveFileFuzz", "changed-globals.json", ReadFile(saves.SlotPath(1)));
}

}  // namespace

// A replay of the kind play --record writes: the settings file's settings, touches on the sticks
// and buttons, clicks and keys in frames far apart, world hashes along the way; each as a whole
// file and as a body (the target's first byte tells which).
void ReplaySeeds(const std::string& settingsText) {
    ReplayFile file;
    file.build = "mirewind 0.1.0 seed";
    file.content = std::string(64, 'c');
    file.settings = nlohmann::json::parse(settingsText, nullptr, false).dump();
    file.stages = 2;
    file.startStage = 7;
    file.clockStartMicros = 1767225600000000;
    engine::InputRecord record;
    for (std::uint32_t frame = 0; frame < 600; frame += 7) {
        record.Clear();
        record.touches.push_back({engine::ObjectId{40 + frame % 3, 1}, engine::TouchPhase::Move,
                                  glm::vec2(0.12f, -0.5f + frame / 600.0f)});
        if (frame % 21 == 0)
            record.clicks.push_back(engine::ObjectId{frame, 2});
        if (frame % 49 == 0)
            record.keys.push_back({"space", frame % 98 == 0});
        if (frame % 70 == 0)
            record.axes.push_back({"Horizontal", 0.25f});
        file.AddFrame(frame, record);
    }
    file.outcome = {600, 3, 2, 1, 1, true, 60, {}, 42};
    for (int i = 0; i < 10; ++i)
        file.outcome.worldHashes.push_back(0x9E3779B97F4A7C15ull * (i + 1));
    Seed("ReplayFuzz", "file.mwr", std::string(1, '\0') + file.Encode());
    Seed("ReplayFuzz", "body.mwr", std::string(1, '\1') + file.EncodeBody());
    file = ReplayFile{};
    file.settings = "{}";
    Seed("ReplayFuzz", "empty-body.mwr", std::string(1, '\1') + file.EncodeBody());
}

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: mirewind_fuzz_seeds CONTENT SETTINGS_FILE BUNDLES OUT\n";
        return 2;
    }
    fuzz::Setup();
    const fs::path content = argv[1];
    gOut = argv[4];
    std::error_code ec;
    fs::remove_all(gOut, ec);
    fs::create_directories(gOut);

    std::ostringstream progress;
    if (BundleCommand(content, argv[3]).Build(progress, std::cerr, false) != 0) {
        std::cerr << "mirewind_fuzz_seeds: the bundles could not be built\n";
        return 1;
    }
    ContentSeeds(content);
    Seed("SettingsFuzz", "settings.json", ReadFile(argv[2]));
    BundleSeeds(argv[3]);
    RecordSeeds(content);
    ReplaySeeds(ReadFile(argv[2]));
    std::cout << "mirewind_fuzz_seeds: wrote " << gWritten << " seeds to " << gOut.string() << "\n";
    return 0;
}
