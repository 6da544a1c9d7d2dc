/*
 * Checks the whole life of an asset bundle: written by BundleWriter, opened from memory or a file,
 * read directly, mounted into a Runtime and unloaded. Opening validates the index and the
 * archive's member names and claimed sizes, while the contents of an asset are checked when it is
 * loaded. Mounting makes the bundle's scenes, templates and assets available to the runtime's
 * loader ahead of its content folders. Unload(false) undoes the mount but leaves the bundle
 * usable, whereas Unload(true) ends it for good. Archives that the writer would not produce are
 * put together with RawZip and ClaimSize.
 */
#include "platform/engine/bundle/AssetBundle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/bundle/BundleTestZip.h"
#include "platform/engine/bundle/BundleWriter.h"

namespace mirewind::engine::test {
namespace {

using json = nlohmann::json;

// Lamp needs the Lantern template and Speaker needs the Drip clip, both from the same bundle, so
// loading this scene also exercises lookups of the other kinds.
constexpr const char* kCrypt = R"({
  "objects": [
    {"name": "Lamp", "template": "Lantern"},
    {"name": "Speaker", "components": [{"type": "AudioSource", "clip": "Drip"}]}
  ]
})";
constexpr const char* kLantern = R"({"name": "Lantern", "children": [{"name": "Flame"}]})";

BundleWriter CryptWriter() {
    BundleWriter writer;
    writer.AddScene("Crypt", kCrypt);
    writer.AddTemplate("Lantern", kLantern);
    // Drip is used by the scene and Moan is not, which lets the tests tell a clip loaded for the
    // scene from one that is merely available.
    writer.AddAsset(json{{"type", "AudioClip"}, {"name", "Drip"}, {"length", 1.5}});
    writer.AddAsset(json{{"type", "AudioClip"}, {"name", "Moan"}, {"length", 4.0}});
    // The length of 8 is given because the data begins with a zero byte, at which a plain C string
    // would end.
    writer.AddBytes("DripSamples", std::string("\x00\x01\xff riff", 8));
    return writer;
}

std::shared_ptr<AssetBundle> Open(const BundleWriter& writer, std::string* error = nullptr) {
    // If the build fails, the empty string is refused by FromMemory and the result is null, so
    // callers assert on the bundle before using it.
    auto bytes = writer.Build();
    EXPECT_TRUE(bytes);
    return AssetBundle::FromMemory("crypt", bytes.value_or(""), error);
}

TEST(AssetBundleTest, WhatTheWriterPutsInTheReaderFindsFromMemoryAndFromFile) {
    auto writer = CryptWriter();
    auto bytes = writer.Build();
    ASSERT_TRUE(bytes);
    // The process id keeps test processes running at the same time from sharing one file.
    auto file =
        std::filesystem::temp_directory_path() / ("mirewind-bundle-" + std::to_string(::getpid()));
    ASSERT_TRUE(writer.Write(file));
    // Starts with text so that the check below proves that a successful opening clears it.
    std::string error = "stale";
    for (auto bundle : {AssetBundle::FromMemory("crypt", *bytes, &error),
                        AssetBundle::FromFile("crypt", file, &error)}) {
        ASSERT_TRUE(bundle);
        EXPECT_EQ(error, "");
        EXPECT_EQ(bundle->Name(), "crypt");
        ASSERT_EQ(bundle->Entries().size(), 5u);
        // Entries must come back in the order in which the writer received them, not just as the
        // same set.
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(bundle->Entries()[i].name, writer.Entries()[i].name);
            EXPECT_EQ(bundle->Entries()[i].kind, writer.Entries()[i].kind);
        }
        EXPECT_EQ(bundle->SceneNames(), std::vector<std::string>{"Crypt"});
        EXPECT_TRUE(bundle->Contains("Lantern", "template"));
        EXPECT_TRUE(bundle->Contains("Drip", "AudioClip"));
        // The name alone is not enough: Drip exists, but as another kind.
        EXPECT_FALSE(bundle->Contains("Drip", "scene"));
        EXPECT_EQ(bundle->ReadBytes("DripSamples"), std::string("\x00\x01\xff riff", 8));
        // ReadBytes serves entries of raw bytes only; for an asset's name it gives nullopt and not
        // the JSON text.
        EXPECT_EQ(bundle->ReadBytes("Drip"), std::nullopt);
    }
    std::filesystem::remove(file);
}

TEST(AssetBundleTest, TheSameContentGivesTheSameBytesWhateverTheClockOrZone) {
    auto first = CryptWriter().Build();
    const char* previous = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. A null pointer is
    // remembered apart from an empty value, so that an unset variable is unset again.
    std::string saved = previous ? previous : "";
    // Zip members carry a local date and time, so a writer that used the clock would produce other
    // bytes in a zone this far from most others.
    setenv("TZ", "Pacific/Kiritimati", 1);
    tzset();
    auto second = CryptWriter().Build();
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The zone is restored before the assertions, so a failure here cannot leave later tests in
    // the wrong one.
    tzset();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
}

TEST(AssetBundleTest, AssetsLoadByNameAndKindAndAreSharedUntilUnloaded) {
    LogCapture log;
    auto bundle = Open(CryptWriter());
    ASSERT_TRUE(bundle);
    auto drip = bundle->LoadAsset<AudioClip>("Drip");
    ASSERT_TRUE(drip);
    EXPECT_EQ(drip->name, "Drip");
    EXPECT_FLOAT_EQ(drip->length, 1.5f);
    // Equal pointers show that the clip is built once and shared.
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Drip"), drip);
    // Asking by the base type finds the same object, so the lookup accepts derived kinds.
    EXPECT_EQ(bundle->LoadAsset("Drip", Asset::StaticType()), drip);
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Nothing"), nullptr);
    // A scene or a block of bytes is not an asset of any kind.
    EXPECT_EQ(bundle->LoadAsset("Crypt", Asset::StaticType()), nullptr);
    EXPECT_EQ(bundle->LoadAsset("DripSamples", Asset::StaticType()), nullptr);
    // None of the misses above counts as an error; a null result is the whole answer.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    // This form keeps the bundle's assets, so the next call still returns the same clip.
    bundle->Unload(false);
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Drip"), drip);
}

TEST(AssetBundleTest, AnAssetEntryThatIsNotWhatTheIndexSaysIsNotLoaded) {
    LogCapture log;
    // The index itself is sound and its paths exist. The faults are in the asset files: another
    // name, a length that is text, a type that is a list and a name that is a number.
    std::string index =
        R"([{"name": "Drip", "kind": "AudioClip", "path": "a.json"},
            {"name": "Moan", "kind": "AudioClip", "path": "b.json"},
            {"name": "Wail", "kind": "AudioClip", "path": "c.json"},
            {"name": "Howl", "kind": "AudioClip", "path": "d.json"}])";
    auto bundle = AssetBundle::FromMemory(
        "crypt",
        RawZip({{"index.json", index},
                {"a.json", R"({"type": "AudioClip", "name": "Other", "length": 1})"},
                {"b.json", R"({"type": "AudioClip", "name": "Moan", "length": "long"})"},
                {"c.json", R"({"type": ["AudioClip"], "name": "Wail"})"},
                {"d.json", R"({"type": "AudioClip", "name": 7})"}}),
        nullptr);
    // Opening succeeds because the asset files are not compared with the index until they are
    // loaded.
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Drip"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "crypt:a.json"));
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Moan"), nullptr);
    // The message gives the bundle, the path inside it and the JSON pointer of the bad field; the
    // later messages use "/" for the document as a whole.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "crypt:b.json: /length"));
    // A type or name that is not text at all is as wrong as another text.
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Wail"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "crypt:c.json: /: not the AudioClip \"Wail\""));
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Howl"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "crypt:d.json: /: not the AudioClip \"Howl\""));
}

class MountedBundleTest : public EngineTest {};

TEST_F(MountedBundleTest, AMountedBundlesSceneLoadsThroughTheSceneManagerUntilUnloaded) {
    auto bundle = Open(CryptWriter());
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(rt.Scenes().LoadNow("Crypt"));
    // Drops what the failed load logged, so that the count of zero errors further down covers only
    // the mounted bundle.
    log.Clear();

    bundle->Mount(rt);
    // Mounted twice on purpose: a single Unload must still leave just one source, which fails if
    // the second call adds another.
    bundle->Mount(rt);
    ASSERT_TRUE(rt.Scenes().LoadNow("Crypt")) << ::testing::PrintToString(rt.Loader().LastErrors());
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Crypt");
    ASSERT_TRUE(world.Find("Lamp"));
    EXPECT_TRUE(world.Find("Lamp")->FindChild("Flame"));
    auto* speaker = world.Find("Speaker");
    ASSERT_TRUE(speaker);
    auto* source = speaker->GetComponent<AudioSource>();
    ASSERT_TRUE(source && source->clip);
    EXPECT_FLOAT_EQ(source->clip->length, 1.5f);
    // The scene never mentions Moan, so it is found through the mount and not because the scene
    // loaded it.
    EXPECT_EQ(rt.Assets().Find<AudioClip>("Moan")->length, 4.0f);
    // The label joins the bundle's name and the path inside the archive, which is how messages can
    // point at the content.
    EXPECT_EQ(rt.Loader().Read(ContentKind::Scene, "Crypt")->label, "crypt:scenes/Crypt.json");
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    bundle->Unload(true);
    // The one source left is the runtime's own, which was there before the mount.
    EXPECT_EQ(rt.Loader().Sources().size(), 1u);
    EXPECT_FALSE(rt.Loader().Read(ContentKind::Scene, "Crypt"));
    EXPECT_EQ(rt.Assets().Find<AudioClip>("Moan"), nullptr);
}

TEST_F(MountedBundleTest, AfterAWholeUnloadNothingMoreComesOutOfTheBundle) {
    auto bundle = Open(CryptWriter());
    ASSERT_TRUE(bundle);
    auto drip = bundle->LoadAsset<AudioClip>("Drip");
    ASSERT_TRUE(drip);
    bundle->Unload(true);
    // The test's shared pointer keeps the clip alive; unloading only stops the bundle from handing
    // it out.
    EXPECT_FLOAT_EQ(drip->length, 1.5f) << "an asset in use lives on";
    log.Clear();
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Drip"), nullptr);
    // Drip had been built before the unload and Moan had not, so neither a cached asset nor an
    // unread one may come out.
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Moan"), nullptr) << "built or not, nothing loads";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "bundle crypt is unloaded; Drip cannot be loaded"));
    EXPECT_EQ(bundle->ReadBytes("DripSamples"), std::nullopt);
    EXPECT_FALSE(bundle->Contains("Drip", "AudioClip"));
    EXPECT_TRUE(bundle->SceneNames().empty());
    EXPECT_TRUE(bundle->Entries().empty());
    bundle->Mount(rt);
    EXPECT_FALSE(rt.Loader().Read(ContentKind::Scene, "Crypt")) << "nor does it mount again";
    // Counts errors since the Clear above. A refused call that stops logging, or a query such as
    // Contains that starts to, changes the number.
    EXPECT_EQ(log.Count(LogLevel::Error), 4u);
}

TEST_F(MountedBundleTest, TheBundlesSceneComesBeforeTheContentFoldersOfTheSameName) {
    // The folders hold a scene and a template with the same names as the bundle's, but with
    // different content, so the objects found reveal which source was used.
    content.Scene("Crypt", R"({"objects": [{"name": "Installed"}]})");
    content.Template("Lantern", R"({"name": "Lantern"})");
    auto bundle = Open(CryptWriter());
    ASSERT_TRUE(bundle);
    bundle->Mount(rt);
    ASSERT_TRUE(rt.Scenes().LoadNow("Crypt"));
    EXPECT_TRUE(world.Find("Speaker"));
    EXPECT_FALSE(world.Find("Installed"));
    // Unload(false) is enough to take the bundle out of the loader, so the same name now resolves
    // to the folder's scene.
    bundle->Unload(false);
    ASSERT_TRUE(rt.Scenes().LoadNow("Crypt"));
    EXPECT_TRUE(world.Find("Installed"));
}

TEST(AssetBundleTest, UnloadingAfterTheRunIsGoneTouchesNothing) {
    auto bundle = Open(CryptWriter());
    ASSERT_TRUE(bundle);
    {
        // The inner block ends the runtime while the bundle is still mounted on it.
        Runtime runtime(TestSettings());
        bundle->Mount(runtime);
    }
    // The runtime is gone by now, so the bundle must notice that and not reach for the loader it
    // was mounted on.
    bundle->Unload(false);
    Runtime next(TestSettings());
    // After Unload(false) the bundle can be mounted on another runtime, unlike after Unload(true).
    bundle->Mount(next);
    EXPECT_TRUE(next.Loader().Read(ContentKind::Scene, "Crypt"));
    bundle->Unload(true);
    EXPECT_FALSE(next.Loader().Read(ContentKind::Scene, "Crypt"));
}

// The bytes are held in a std::string because zip data contains zero bytes; what only labels a
// failure.
struct BadBundle {
    const char* what;
    std::string bytes;
};

std::string WithIndex(const std::string& index,
                      std::vector<std::pair<std::string, std::string>> more = {
                          {"scenes/Crypt.json", "{}"}}) {
    // Puts the given index in front of the other members. By default these are the one scene file
    // that most of the indexes refer to, so in such cases only the index is at fault.
    more.insert(more.begin(), {"index.json", index});
    return RawZip(more);
}

TEST(AssetBundleTest, WhatIsNotASoundBundleIsRefusedWithItsName) {
    // A sound index, used where the fault lies in the archive's other members. The "listed twice"
    // row cuts off its brackets with substr and joins the same entry to itself.
    const std::string crypt =
        R"([{"name": "Crypt", "kind": "scene", "path": "scenes/Crypt.json"}])";
    // Rows with an odd path in the index also supply a member of that exact name where needed, so
    // that they are refused for the path itself and not because the member is absent.
    std::vector<BadBundle> cases = {
        {"no bytes", ""},
        {"not a zip", "this is plain text, not an archive at all"},
        {"half a zip", CryptWriter().Build()->substr(0, 100)},
        {"no index", RawZip({{"scenes/Crypt.json", "{}"}})},
        {"index not JSON", WithIndex("[{\"name\": ")},
        {"index not a list", WithIndex(R"({"name": "Crypt"})")},
        {"entry without a path", WithIndex(R"([{"name": "Crypt", "kind": "scene"}])")},
        {"entry not in the archive",
         WithIndex(R"([{"name": "Crypt", "kind": "scene", "path": "scenes/Gone.json"}])")},
        {"unknown kind",
         WithIndex(R"([{"name": "Crypt", "kind": "Spell", "path": "scenes/Crypt.json"}])")},
        {"component kind",
         WithIndex(R"([{"name": "Crypt", "kind": "AudioSource", "path": "scenes/Crypt.json"}])")},
        {"name that is a path",
         WithIndex(R"([{"name": "../Crypt", "kind": "scene", "path": "scenes/Crypt.json"}])")},
        {"listed twice", WithIndex("[" + crypt.substr(1, crypt.size() - 2) + "," +
                                   crypt.substr(1, crypt.size() - 2) + "]")},
        // Paths that climb out or name a place of their own, in the index or only in the
        // archive: nothing in a bundle gets to name a path.
        {"index path with ..",
         WithIndex(R"([{"name": "Crypt", "kind": "scene", "path": "scenes/../Crypt.json"}])",
                   {{"scenes/../Crypt.json", "{}"}})},
        {"absolute index path",
         WithIndex(R"([{"name": "Crypt", "kind": "scene", "path": "/etc/Crypt.json"}])",
                   {{"/etc/Crypt.json", "{}"}})},
        {"backslash path",
         WithIndex(R"([{"name": "Crypt", "kind": "scene", "path": "..\\Crypt.json"}])",
                   {{"..\\Crypt.json", "{}"}})},
        {"NUL in the index path",
         WithIndex(R"([{"name": "Crypt", "kind": "scene", "path": "scenes/Crypt.json\u0000x"}])")},
        {"drive path", WithIndex(R"([{"name": "Crypt", "kind": "scene", "path": "C:Crypt.json"}])",
                                 {{"C:Crypt.json", "{}"}})},
        {"stray member with ..",
         WithIndex(crypt, {{"scenes/Crypt.json", "{}"}, {"../../outside", "x"}})},
        {"stray absolute member",
         WithIndex(crypt, {{"scenes/Crypt.json", "{}"}, {"/tmp/outside", "x"}})},
        {"empty segment", WithIndex(crypt, {{"scenes/Crypt.json", "{}"}, {"a//b", "x"}})},
    };
    for (const auto& c : cases) {
        LogCapture log;
        std::string error;
        EXPECT_EQ(AssetBundle::FromMemory("crypt", c.bytes, &error), nullptr) << c.what;
        // The caller gets the same sentence for each kind of fault; the particular reason goes to
        // the log under the bundle's name.
        EXPECT_EQ(error, "crypt is not a valid asset bundle.") << c.what;
        EXPECT_TRUE(log.Contains("bundle crypt: ")) << c.what;
    }
    std::string error;
    // A file that cannot be read is reported to the caller in the same words as a damaged one.
    EXPECT_EQ(AssetBundle::FromFile("crypt", "/nonexistent/crypt", &error), nullptr);
    EXPECT_EQ(error, "crypt is not a valid asset bundle.");
}

// An entry that claims a handful of bytes while its data inflates to megabytes: the reader
// stops one byte past the claim and refuses it, whatever it would have grown to.
TEST(AssetBundleTest, AnEntryInflatingPastWhatItClaimsIsRefused) {
    BundleLimits limits;
    // 1 << 20 is 1048576 bytes, the limit quoted in the message below.
    limits.maxEntryBytes = 1 << 20;
    const std::string index =
        R"([{"name": "Boom", "kind": "AudioClip", "path": "assets/boom.json"},
            {"name": "Blob", "kind": "bytes", "path": "bytes/blob"}])";
    // 4 << 20 is 4194304 spaces, four times the limit.
    std::string huge(4 << 20, ' ');
    auto honest = RawZip({{"index.json", index}, {"assets/boom.json", huge}, {"bytes/blob", huge}});

    std::string error;
    {
        LogCapture log;
        // With its true size stated, the archive is already refused on opening, before anything is
        // inflated for an asset.
        EXPECT_EQ(AssetBundle::FromMemory("boom", honest, &error, limits), nullptr);
        EXPECT_EQ(error, "boom is not a valid asset bundle.");
        EXPECT_TRUE(log.Contains("claims 4194304 bytes, more than 1048576"));
    }

    auto lying = honest;
    // The claim of 64 bytes is within the limit, so the opening check passes and the mismatch can
    // only be found while reading.
    ClaimSize(lying, "assets/boom.json", 64);
    ClaimSize(lying, "bytes/blob", 64);
    LogCapture log;
    auto bundle = AssetBundle::FromMemory("boom", lying, &error, limits);
    ASSERT_TRUE(bundle);
    // Assets and raw bytes are read through different calls, and both must stop at the claimed
    // size.
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Boom"), nullptr);
    EXPECT_EQ(bundle->ReadBytes("Blob"), std::nullopt);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "entry \"assets/boom.json\" holds more bytes"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "entry \"bytes/blob\" holds more bytes"));

    // Mounted, the scene loader gets nothing of it either.
    Runtime runtime(TestSettings());
    // The lookup through the runtime's assets is a third way to the same entry and must be refused
    // like the direct ones.
    bundle->Mount(runtime);
    EXPECT_EQ(runtime.Assets().Find<AudioClip>("Boom"), nullptr);
}

TEST(AssetBundleTest, TheDefaultBoundRefusesAClaimPastAQuarterGigabyte) {
    auto zip = RawZip({{"index.json", "[]"}, {"big", "x"}});
    // 256 << 20 is 268435456, so this claims one byte more than the default bound. The member
    // really holds one byte and the index does not list it, so the claim alone leads to the
    // refusal.
    ClaimSize(zip, "big", (256u << 20) + 1);
    LogCapture log;
    std::string error;
    // No limits are passed, so the defaults of BundleLimits apply.
    EXPECT_EQ(AssetBundle::FromMemory("big", zip, &error), nullptr);
    EXPECT_EQ(error, "big is not a valid asset bundle.");
    EXPECT_TRUE(log.Contains("more than 268435456"));
}

}  // namespace
}  // namespace mirewind::engine::test
