/*
 * Runs the bundle build in-process and reads its output back through the engine's bundle classes,
 * so the writing and the reading side are checked against each other. The input is either the
 * project's real content or a tiny content folder written around a recipe given by the test. A
 * build returns 0 on success and 1 for a refused recipe, with its messages in two streams the
 * fixture keeps. Output lands in a folder named after the platform, beside a catalogue file of the
 * same name.
 */
#include "app/BundleCommand.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "BuildPaths.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleCatalogue.h"
#include "platform/engine/bundle/Sha256.h"
#include "platform/engine/navigation/NavigationSystem.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(MIREWIND_SOURCE_DIR) / "content";

// Reads in binary so the comparison is byte for byte. A file that cannot be opened gives an empty
// string, not a failure, so the caller asserts that the build succeeded first.
std::string SlurpBuilt(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class BundleCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the unique suffix into this string's own buffer, so the folder's name may
        // be copied out only after the call.
        std::string pattern = (fs::temp_directory_path() / "mirewind-bundles-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Empties both streams first, so after each call they hold the text of that run alone, even
    // when one test builds several times.
    int Build(const fs::path& content, const fs::path& out, bool terminal = false) {
        output_.str("");
        errors_.str("");
        return BundleCommand(content, out).Build(output_, errors_, terminal);
    }

    // A content folder of its own with `recipe` as its bundles.json.
    fs::path Content(const std::string& recipe) {
        fs::path root = dir_ / "content";
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "templates");
        fs::create_directories(root / "assets");
        // The three templates form a chain and an outsider: Hall names Door, Door names Knob, and
        // nothing names Spare. A recipe can thus be checked for following nested names and for
        // leaving the unused template out.
        std::ofstream(root / "scenes" / "Hall.json") << R"({"objects": [{"template": "Door"}]})";
        std::ofstream(root / "templates" / "Door.json") << R"({"name": "Door",
            "children": [{"template": "Knob"}]})";
        std::ofstream(root / "templates" / "Knob.json") << R"({"name": "Knob"})";
        std::ofstream(root / "templates" / "Spare.json") << R"({"name": "Spare"})";
        std::ofstream(root / "assets" / "sounds.json")
            << R"([{"type": "AudioClip", "name": "Creak", "length": 1}])";
        std::ofstream(root / "bundles.json") << recipe;
        return root;
    }

    fs::path dir_;
    std::ostringstream output_;
    std::ostringstream errors_;
};

TEST_F(BundleCommandTest, TheGamesContentBuildsTheCatalogueTheAudioAndTheStageBundle) {
    fs::path out = dir_ / "out";
    ASSERT_EQ(Build(kContent, out), 0) << errors_.str();
    fs::path android = out / "Android";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(android))
        files.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no particular order, so the names are sorted before
    // they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Android", "audio", "stage"}));

    std::string error;
    auto catalogueBundle = engine::AssetBundle::FromFile("Android", android / "Android", &error);
    ASSERT_TRUE(catalogueBundle) << error;
    auto catalogue = engine::BundleCatalogue::From(*catalogueBundle);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->Names(), (std::vector<std::string>{"audio", "stage"}));
    // The catalogue's hash for a bundle must equal the SHA-256 of the finished file on disk, so
    // the hash has to be taken from the final bytes.
    for (const auto& name : catalogue->Names())
        EXPECT_EQ(catalogue->HashOf(name), engine::Sha256::FileHex(android / name)) << name;
    EXPECT_EQ(catalogue->DependenciesOf("stage"), std::vector<std::string>{"audio"});
    EXPECT_EQ(catalogue->DependenciesOf("audio"), std::vector<std::string>{});

    auto audio = engine::AssetBundle::FromFile("audio", android / "audio", &error);
    ASSERT_TRUE(audio) << error;
    auto creak = audio->LoadAsset<engine::AudioClip>("StageDoorCreak");
    ASSERT_TRUE(creak);
    EXPECT_GT(creak->length, 0.0f);

    // The stage bundle's scene is the one the loader reads, and it loads whole.
    auto stage = engine::AssetBundle::FromFile("stage", android / "stage", &error);
    ASSERT_TRUE(stage) << error;
    EXPECT_EQ(stage->SceneNames(), std::vector<std::string>{"MainStage"});
    EXPECT_TRUE(stage->Contains("Zombie", "template"));
    engine::Settings settings;
    settings.Set("content.folder", kContent.string());
    engine::Runtime runtime(settings);
    // The stage bundle lists audio as its dependency, so audio is mounted first.
    audio->Mount(runtime);
    stage->Mount(runtime);
    // The content folder is configured too, so it is the label's "stage:" prefix that shows the
    // scene came from the mounted bundle.
    EXPECT_EQ(runtime.Loader().Read(engine::ContentKind::Scene, "MainStage")->label,
              "stage:scenes/MainStage.json");
    EXPECT_TRUE(runtime.Scenes().LoadNow("MainStage"));
    // Its navigation mesh was baked with it: the scene's first agents find it without a build.
    auto& navigation = runtime.Service<engine::NavigationSystem>();
    ASSERT_NE(navigation.Mesh(), nullptr);
    EXPECT_GT(navigation.Mesh()->PolygonCount(), 0);
    // A count of zero tells a mesh that came with the bundle from one built while the scene
    // loaded.
    EXPECT_EQ(navigation.Builds(), 0);
}

// Two separate output folders are used, so a timestamp, an output path or an unstable order
// leaking into a bundle would show up as a difference.
TEST_F(BundleCommandTest, BuildingTwiceGivesTheSameBytes) {
    ASSERT_EQ(Build(kContent, dir_ / "a"), 0) << errors_.str();
    ASSERT_EQ(Build(kContent, dir_ / "b"), 0) << errors_.str();
    for (const char* name : {"Android", "audio", "stage"})
        EXPECT_EQ(SlurpBuilt(dir_ / "a" / "Android" / name),
                  SlurpBuilt(dir_ / "b" / "Android" / name))
            << name;
}

TEST_F(BundleCommandTest, UsedTemplatesComeAlongWithTheTemplatesTheyName) {
    auto content = Content(R"({"platform": "iOS", "bundles": [
        {"name": "hall", "scenes": ["Hall"], "templates": "used"},
        {"name": "sounds", "assets": [{"type": "AudioClip", "names": ["Creak"]}]}]})");
    ASSERT_EQ(Build(content, dir_ / "out"), 0) << errors_.str();
    auto hall = engine::AssetBundle::FromFile("hall", dir_ / "out" / "iOS" / "hall", nullptr);
    ASSERT_TRUE(hall);
    EXPECT_TRUE(hall->Contains("Door", "template"));
    EXPECT_TRUE(hall->Contains("Knob", "template"));
    EXPECT_FALSE(hall->Contains("Spare", "template"));
    // The recipe's platform names both the folder and the catalogue inside it, hence iOS/iOS.
    EXPECT_TRUE(fs::exists(dir_ / "out" / "iOS" / "iOS"));
}

TEST_F(BundleCommandTest, TheBarIsRedrawnOnATerminalAndWrittenLineByLineOtherwise) {
    auto content = Content(R"({"bundles": [{"name": "hall", "scenes": ["Hall"]}]})");
    ASSERT_EQ(Build(content, dir_ / "out", false), 0);
    std::string plain = output_.str();
    EXPECT_EQ(plain.find('\r'), std::string::npos);
    // The bar is 30 cells wide and the catalogue counts as a step of its own: with one bundle
    // there are two steps, so the first fills 30 * 1 / 2 = 15 cells and the second all 30.
    EXPECT_NE(plain.find("[###############               ] 1/2 hall\n"), std::string::npos);
    EXPECT_NE(plain.find("[##############################] 2/2 Android\n"), std::string::npos);

    // Builds into the folder the previous run filled, so this also needs a build over existing
    // output to succeed.
    ASSERT_EQ(Build(content, dir_ / "out", true), 0);
    std::string drawn = output_.str();
    EXPECT_NE(drawn.find("\r[###############               ] 1/2 hall"), std::string::npos);
    EXPECT_NE(drawn.find("\r[##############################] 2/2 Android"), std::string::npos);
}

TEST_F(BundleCommandTest, AFaultyRecipeIsReportedAndBuildsNothing) {
    struct Case {
        const char* recipe;
        const char* message;
    };
    // Each message is only a fragment to be found in the error text. A recipe without a platform
    // builds for Android, so a bundle called Android would take the same path as the catalogue. In
    // the circle case a needs b and b needs a, so neither could come first.
    std::vector<Case> cases = {
        {"not json", "a recipe is an object"},
        {R"({"bundles": [{"name": "hall", "scenes": ["Cellar"]}]})", "no scene \"Cellar\""},
        {R"({"bundles": [{"name": "../up", "scenes": ["Hall"]}]})", "plain \"name\""},
        {R"({"bundles": [{"name": "Android", "scenes": ["Hall"]}]})", "catalogue's name"},
        {R"({"bundles": [{"name": "hall", "templates": ["Nope"]}]})", "no template \"Nope\""},
        {R"({"bundles": [{"name": "hall", "assets": [{"type": "Sprite"}]}]})", "fits no asset"},
        {R"({"bundles": [{"name": "hall", "assets": [{"names": ["Creak", "Bang"]}]}]})",
         "no asset \"Bang\""},
        {R"({"bundles": [{"name": "hall", "scenes": ["Hall"], "dependencies": ["x"]}]})",
         "does not list"},
        {R"({"bundles": [{"name": "a", "scenes": ["Hall"], "dependencies": ["b"]},
                         {"name": "b", "scenes": ["Hall"], "dependencies": ["a"]}]})",
         "circle"},
        {R"({"bundles": [{"name": "hall"}]})", "would be empty"},
        {R"({"bundles": [{"name": "hall", "scene": ["Hall"]}]})", "unknown member \"scene\""},
    };
    for (const auto& c : cases) {
        // Starts each case from an empty folder; otherwise output left by one case would make the
        // check for a missing output folder fail in the next.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        auto content = Content(c.recipe);
        EXPECT_EQ(Build(content, dir_ / "out"), 1) << c.recipe;
        EXPECT_NE(errors_.str().find(c.message), std::string::npos) << errors_.str();
        // Not even the output folder may exist, so a recipe has to be refused before the first
        // write.
        EXPECT_FALSE(fs::exists(dir_ / "out")) << c.recipe;
    }
}

}  // namespace
}  // namespace mirewind
