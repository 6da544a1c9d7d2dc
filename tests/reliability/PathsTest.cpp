// Names that try to leave their folder: scene, template and asset names, bundle names and the
// entry names inside bundles, download cache keys, save slots, and the folders the settings
// name. A name from data or from the network is refused with a clear error and never becomes
// a path; a folder the user's settings name is taken as written, unless no file system could
// take it (a NUL inside, longer than a path can be).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/ContentSource.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleLoadOperation.h"
#include "platform/engine/bundle/BundleLoader.h"
#include "platform/engine/bundle/BundleServing.h"
#include "platform/engine/bundle/BundleTestZip.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/DownloadCache.h"
#include "platform/framework/SaveSystem.h"

namespace mirewind::engine {
namespace {

namespace fs = std::filesystem;

// Every file and folder under `root`, relative to it.
std::set<std::string> Tree(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        out.insert(fs::relative(it->path(), root).string());
    return out;
}

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

const std::string kBait = R"({"objects": [{"name": "Bait"}]})";

// A sandbox holding a content folder, with a scene and a template named "Bait" at every place a
// hostile name would reach if it became a path: above the content folder, beside it, under a
// sub-folder, at the name cut short by a NUL, at names made of dots.
class HostileNameTest : public ::testing::Test {
  protected:
    HostileNameTest() {
        for (const char* kind : {"scenes", "templates", "assets"}) {
            const fs::path folder = content_ / kind;
            fs::create_directories(folder);
            for (const char* bait :
                 {"a/b.json", "c", ".json", "..json", "...json", "..\\..\\bait.json"})
                WriteFile(folder / bait, kBait);
        }
        for (const fs::path& bait :
             {root_ / "bait.json", content_ / "bait.json", root_ / "etc" / "passwd.json"})
            WriteFile(bait, kBait);
        rt_.Loader().AddSource(std::make_shared<ContentFolder>(content_));
    }
    ~HostileNameTest() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Names that are no plain names, each with a bait where it would lead.
    std::vector<std::string> Hostile() const {
        return {"..",
                ".",
                "",
                "../bait",
                "../../bait",
                "../../etc/passwd",
                (root_ / "bait").string(),
                "/etc/passwd",
                "a/b",
                "..\\..\\bait",
                "a\\b",
                std::string("c\0d", 3),
                std::string("c\0", 2),
                "a\n[error] forged",
                std::string(10000, 'n'),
                std::string(10000, '/')};
    }

    bool BaitLoaded() { return rt_.GetWorld().Find("Bait") != nullptr; }

    fs::path root_ = [] {
        static int counter = 0;
        fs::path p = fs::temp_directory_path() / ("mirewind-paths-" + std::to_string(::getpid()) +
                                                  "-" + std::to_string(counter++));
        fs::remove_all(p);
        return p;
    }();
    fs::path content_ = root_ / "content";
    LogCapture log_;
    Runtime rt_{test::TestSettings()};
};

TEST_F(HostileNameTest, SceneAndTemplateNamesThatAreNoPlainNamesAreRefused) {
    const std::string scene = (content_ / "scenes" / "Uses.json").string();
    for (const std::string& name : Hostile()) {
        SCOPED_TRACE(QuotedName(name));
        log_.Clear();
        EXPECT_FALSE(rt_.Scenes().LoadNow(name));
        ASSERT_EQ(rt_.Loader().LastErrors().size(), 1u);
        EXPECT_EQ(rt_.Loader().LastErrors().front(), "refused scene name " + QuotedName(name));

        EXPECT_EQ(rt_.Loader().Template(name), nullptr);
        WriteFile(scene, nlohmann::json{{"objects", {{{"template", name}}}}}.dump());
        EXPECT_FALSE(rt_.Scenes().LoadNow("Uses"));
        EXPECT_EQ(rt_.Loader().LastErrors(),
                  std::vector<std::string>{scene + ": /objects/0/template: template " +
                                           QuotedName(name) + " could not be loaded"});

        for (ContentKind kind : {ContentKind::Scene, ContentKind::Template, ContentKind::Asset})
            EXPECT_FALSE(ContentFolder(content_).Read(kind, name));
        EXPECT_TRUE(
            log_.Contains(LogLevel::Error, "content: refused the name " + QuotedName(name)));
        // What the log shows of a refused name is one short line.
        for (const auto& line : log_.Lines()) {
            EXPECT_EQ(line.text.find('\n'), std::string::npos);
            EXPECT_EQ(line.text.find('\0'), std::string::npos);
            EXPECT_LT(line.text.size(), 400u);
        }
        EXPECT_FALSE(BaitLoaded());
    }
    // The same loader loads a plain name.
    WriteFile(content_ / "scenes" / "Plain.json", kBait);
    EXPECT_TRUE(rt_.Scenes().LoadNow("Plain"));
    EXPECT_TRUE(BaitLoaded());
}

// An asset's name is a key in the asset database, never a path: a hostile one names only the
// asset that carries it.
TEST_F(HostileNameTest, AssetNamesAreKeysAndNeverOpenAFile) {
    auto assets = nlohmann::json::array();
    for (const std::string& name : Hostile())
        if (!name.empty())
            assets.push_back({{"type", "AudioClip"}, {"name", name}, {"length", 3.0}});
    WriteFile(content_ / "assets" / "clips.json", assets.dump());
    rt_.Assets().Refresh();
    const auto before = Tree(root_);
    for (const std::string& name : Hostile()) {
        SCOPED_TRACE(QuotedName(name));
        auto clip = rt_.Assets().Find<AudioClip>(name);
        if (name.empty()) {
            EXPECT_EQ(clip, nullptr);
            continue;
        }
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, name);
        EXPECT_FLOAT_EQ(clip->length, 3.0f);
    }
    EXPECT_EQ(Tree(root_), before);
}

// Names and entry paths in a bundle's index, and entry names in its archive: every one that
// could climb out of a folder, name a drive or hide a separator is refused when it is opened.
TEST(HostileBundleTest, IndexNamesAndEntryPathsThatAreNoPlainNamesAreRefused) {
    const std::vector<std::string> names = {"..",
                                            ".",
                                            "",
                                            "../Crypt",
                                            "/Crypt",
                                            "a/b",
                                            "a\\b",
                                            "..\\Crypt",
                                            std::string("a\0b", 3),
                                            "a\nb",
                                            std::string(10000, 'n')};
    const std::vector<std::string> paths = {
        "../crypt.json",       "/crypt.json",        "scenes/../../crypt.json",
        "scenes/./crypt.json", "scenes//crypt.json", "a\\b.json",
        "C:/crypt.json",       "C:crypt.json",       "scenes/",
        std::string(600, 'p'), "index.json"};
    std::string reason;
    for (const std::string& name : names) {
        SCOPED_TRACE(QuotedName(name));
        const std::string index =
            nlohmann::json::array({{{"name", name}, {"kind", "scene"}, {"path", "c.json"}}}).dump();
        EXPECT_EQ(AssetBundle::FromMemory(
                      "b", test::RawZip({{"index.json", index}, {"c.json", kBait}}), &reason),
                  nullptr);
        EXPECT_EQ(reason, "b is not a valid asset bundle.");
        BundleWriter writer;
        EXPECT_FALSE(writer.AddScene(name, kBait));
        EXPECT_FALSE(writer.AddTemplate(name, kBait));
        EXPECT_FALSE(writer.AddBytes(name, "x"));
        EXPECT_FALSE(
            writer.AddAsset(nlohmann::json{{"type", "AudioClip"}, {"name", name}, {"length", 1}}));
        EXPECT_FALSE(writer.Error().empty());
        EXPECT_TRUE(writer.Entries().empty());
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path.substr(0, 40));
        const std::string index =
            nlohmann::json::array({{{"name", "Crypt"}, {"kind", "scene"}, {"path", path}}}).dump();
        // Listed by the index, and as the archive's own entry name.
        EXPECT_EQ(AssetBundle::FromMemory("b", test::RawZip({{"index.json", index}}), &reason),
                  nullptr);
        const std::string good = R"([{"name": "Crypt", "kind": "scene", "path": "crypt.json"}])";
        if (path == "index.json")
            continue;
        EXPECT_EQ(
            AssetBundle::FromMemory(
                "b", test::RawZip({{"index.json", good}, {"crypt.json", kBait}, {path, kBait}}),
                &reason),
            nullptr);
    }
}

// A catalogue from the network that lists a bundle by a name that climbs: the loader would
// fetch BASE/Android/../secret, which the client resolves to BASE/secret.
class HostileBundleNameTest : public test::BundleServing {
  protected:
    HostileBundleNameTest() {
        std::ofstream(Served() / "secret", std::ios::binary) << SceneBundle("Secret");
        const std::string secret = Sha256::Hex(SceneBundle("Secret"));
        stage_ = Publish("stage", SceneBundle("Stage"));
        Publish("Android", CatalogueBundle({{"../secret", secret, {}},
                                            {"..", secret, {}},
                                            {"stage", stage_, {"../secret"}}}));
        Loader().SetSourceURL(Base());
        auto init = Loader().Initialize();
        EXPECT_TRUE(RunUntil([&] { return init->IsDone(); }));
        EXPECT_EQ(init->Error(), "");
    }
    BundleLoader& Loader() { return rt->Service<BundleLoader>(); }

    std::string stage_;
};

TEST_F(HostileBundleNameTest, ABundleNameThatIsNoPlainNameIsRefusedAndNeverFetched) {
    struct Case {
        const char* bundle;
        const char* scene;
        const char* error;
    };
    const Case cases[] = {
        {"../secret", "Secret", "refused the bundle name \"../secret\"."},
        {"..", "Secret", "refused the bundle name \"..\"."},
        {"stage", "Stage", "refused the bundle name \"../secret\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        log.Clear();
        auto op = Loader().LoadLevelAsync(c.bundle, c.scene, false);
        ASSERT_TRUE(RunUntil([&] { return op->IsDone(); }));
        EXPECT_EQ(op->Error(), c.error);
        EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("bundle loader: ") + c.error));
        EXPECT_EQ(Loader().ReferenceCount(c.bundle), 0);
        EXPECT_EQ(rt->Scenes().ActiveSceneName(), "");
    }
    EXPECT_TRUE(CachedFiles().empty());
}

// Keys of the download cache are URLs and versions; the file is named by the key's hash.
TEST(HostileCacheKeyTest, KeysThatLookLikePathsStayInsideTheFolder) {
    const fs::path root =
        fs::temp_directory_path() / ("mirewind-cache-keys-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path folder = root / "cache";
    const std::vector<std::string> keys = {"../../outside",
                                           "/etc/passwd",
                                           "..",
                                           "",
                                           std::string("a\0b", 3),
                                           "..\\..\\outside",
                                           std::string(10000, 'k'),
                                           DownloadCache::KeyForVersion("http://h/../../x", 1),
                                           DownloadCache::KeyForHash("../x", "../y")};
    {
        DownloadCache cache(folder);
        for (const std::string& key : keys) {
            std::string error;
            EXPECT_TRUE(cache.Put(key, "bytes of " + key, {}, &error)) << error;
            EXPECT_EQ(cache.Read(key).value_or(""), "bytes of " + key);
        }
    }
    for (const std::string& entry : Tree(root)) {
        SCOPED_TRACE(entry);
        const fs::path p(entry);
        ASSERT_EQ(p.begin()->string(), "cache");
        const std::string file = p.filename().string();
        EXPECT_TRUE(
            entry == "cache" || file == DownloadCache::kIndexName ||
            (file.size() == 64 && file.find_first_not_of("0123456789abcdef") == std::string::npos));
    }
    EXPECT_EQ(Tree(root).size(), keys.size() + 2);
    fs::remove_all(root);
}

// Slots are numbers; their files are named by the number alone.
TEST(HostileSlotTest, SlotsNameFilesInsideTheSavesFolderOnly) {
    const fs::path root =
        fs::temp_directory_path() / ("mirewind-slots-" + std::to_string(::getpid()));
    fs::remove_all(root);
    LogCapture log;
    Settings settings;
    settings.Set("saves.folder", (root / "saves").string());
    Runtime rt(settings);
    auto& saves = rt.Service<framework::SaveSystem>();
    for (int slot : {-1, std::numeric_limits<int>::min()}) {
        EXPECT_TRUE(saves.SlotPath(slot).empty());
        EXPECT_FALSE(saves.SaveGame(slot));
        EXPECT_FALSE(saves.LoadGame(slot));
        EXPECT_FALSE(saves.DeleteSave(slot));
        EXPECT_TRUE(
            log.Contains(LogLevel::Error, "save: there is no save slot " + std::to_string(slot)));
    }
    EXPECT_FALSE(fs::exists(root));
    const int last = std::numeric_limits<int>::max();
    EXPECT_TRUE(saves.SaveGame(last));
    EXPECT_EQ(Tree(root), (std::set<std::string>{"saves", "saves/slot-2147483647.json"}));
    fs::remove_all(root);
}

// The folders and the store file the settings name. A settings file is the user's own
// configuration: an absolute path, a relative one or one through ".." is used as written. A
// value with a NUL inside would be cut short where the system reads it, and one longer than any
// path could not be opened (and would leave folders behind on the way): both are refused with
// an error naming the key, and the default under the data folder is used (the store keeps its
// entries in memory, as with any store file that cannot be opened).
class SettingsPathTest : public ::testing::Test {
  protected:
    ~SettingsPathTest() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_ =
        fs::temp_directory_path() / ("mirewind-settings-paths-" + std::to_string(::getpid()));
    LogCapture log_;
};

TEST_F(SettingsPathTest, FolderSettingsWithANulOrOfAbsurdLengthAreRefusedForTheDefault) {
    std::string deep = root_.string();
    while (deep.size() <= Settings::kMaxPathLength)
        deep += "/a";
    const struct {
        std::string value;
        const char* why;
    } refused[] = {{root_.string() + std::string("/cut\0/../../elsewhere", 21), "a NUL byte"},
                   {deep, "bytes long, more than 4096"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.why);
        fs::remove_all(root_);
        log_.Clear();
        Settings settings;
        settings.Set("saves.folder", r.value);
        settings.Set("cache.folder", r.value);
        Runtime rt(settings);
        auto& saves = rt.Service<framework::SaveSystem>();
        EXPECT_EQ(saves.Folder(), Settings::DataHome() / "saves");
        EXPECT_TRUE(saves.SaveGame(1));
        EXPECT_TRUE(saves.DeleteSave(1));
        EXPECT_EQ(rt.Service<DownloadCache>().Folder(), Settings::DataHome() / "cache");
        for (const char* key : {"saves.folder", "cache.folder"})
            EXPECT_TRUE(log_.Contains(LogLevel::Error,
                                      std::string("settings: ") + key + " is refused (it "));
        EXPECT_TRUE(log_.Contains(LogLevel::Error, r.why));
        EXPECT_FALSE(fs::exists(root_));
    }
}

TEST_F(SettingsPathTest, AStorePathWithANulOrOfAbsurdLengthKeepsTheStoreInMemory) {
    std::string deep = root_.string();
    while (deep.size() <= Settings::kMaxPathLength)
        deep += "/a";
    for (const std::string& path :
         {root_.string() + std::string("/cut\0/../prefs.sqlite", 21), deep + "/prefs.sqlite"}) {
        log_.Clear();
        PrefsStore store(path);
        EXPECT_TRUE(log_.Contains(LogLevel::Error, "Prefs store: refused the file name (it "));
        store.SetInt("coins", 3);
        EXPECT_EQ(store.GetInt("coins"), 3);
        EXPECT_FALSE(store.Save());
        EXPECT_FALSE(fs::exists(root_));
    }
}

TEST_F(SettingsPathTest, FoldersTheUserConfiguredAreUsedAsWritten) {
    Settings settings;
    settings.Set("saves.folder", (root_ / "mine" / ".." / "saves").string());
    settings.Set("cache.folder", (root_ / "cache").string());
    settings.Set("store.path", (root_ / "store" / "prefs.sqlite").string());
    {
        Runtime rt(settings);
        EXPECT_TRUE(rt.Service<framework::SaveSystem>().SaveGame(0));
        std::string error;
        EXPECT_TRUE(rt.Service<DownloadCache>().Put("k", "v", {}, &error)) << error;
        rt.Prefs().SetInt("coins", 1);
        EXPECT_TRUE(rt.Prefs().Save());
    }
    const auto tree = Tree(root_);
    EXPECT_TRUE(tree.count("saves/slot-0.json"));
    EXPECT_TRUE(tree.count("store/prefs.sqlite"));
    EXPECT_TRUE(tree.count("cache/index.json"));
    EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace mirewind::engine
