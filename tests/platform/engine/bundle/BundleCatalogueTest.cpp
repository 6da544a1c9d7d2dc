/*
 * Checks the catalogue that lists bundles with their hashes and dependencies, both as an asset
 * stored in a bundle and as a graph to walk. Written catalogues go through the writer and the
 * bundle reader before they are looked up again. The walk must give dependencies before the
 * bundles that need them, without repeats, and must end on cycles and very long chains.
 */
#include "platform/engine/bundle/BundleCatalogue.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleWriter.h"

namespace mirewind::engine {
namespace {

BundleCatalogueEntry Listed(std::string name, std::string hash, std::vector<std::string> deps) {
    BundleCatalogueEntry e;
    e.name = std::move(name);
    e.hash = std::move(hash);
    e.dependencies = std::move(deps);
    return e;
}

TEST(BundleCatalogueTest, ACatalogueWrittenIntoABundleReadsBackWhole) {
    BundleCatalogue written;
    written.name = std::string(BundleCatalogue::kAssetName);
    written.bundles = {Listed("audio", std::string(64, 'a'), {}),
                       Listed("stage", std::string(64, 'b'), {"audio"})};
    BundleWriter writer;
    ASSERT_TRUE(writer.AddAsset(written));
    auto bundle = AssetBundle::FromMemory("Android", writer.Build().value(), nullptr);
    ASSERT_TRUE(bundle);
    auto read = BundleCatalogue::From(*bundle);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Names(), (std::vector<std::string>{"audio", "stage"}));
    EXPECT_EQ(read->HashOf("stage"), std::string(64, 'b'));
    EXPECT_EQ(read->DependenciesOf("stage"), std::vector<std::string>{"audio"});
    // An unlisted bundle gives an empty hash or a null entry, not an error.
    EXPECT_EQ(read->HashOf("missing"), "");
    EXPECT_EQ(read->Find("missing"), nullptr);
}

TEST(BundleCatalogueTest, ACatalogueUnderAnotherNameIsStillFound) {
    BundleWriter writer;
    // This clip is a decoy: the catalogue has to be recognised by its kind, whatever it or its
    // neighbours are called.
    writer.AddAsset(nlohmann::json{{"type", "AudioClip"}, {"name", "catalogue"}});
    writer.AddAsset(nlohmann::json{
        {"type", "BundleCatalogue"},
        {"name", "manifest"},
        {"bundles",
         {{{"name", "audio"}, {"hash", "00"}, {"dependencies", nlohmann::json::array()}}}}});
    auto bundle = AssetBundle::FromMemory("Android", writer.Build().value(), nullptr);
    ASSERT_TRUE(bundle);
    auto read = BundleCatalogue::From(*bundle);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "manifest");
    EXPECT_EQ(read->HashOf("audio"), "00");

    BundleWriter none;
    none.AddScene("Empty", "{}");
    auto plain = AssetBundle::FromMemory("Android", none.Build().value(), nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(BundleCatalogue::From(*plain), nullptr);
}

TEST(BundleCatalogueTest, AllDependenciesComeOnceEachBeforeWhatNeedsThem) {
    BundleCatalogue catalogue;
    // From stage the walk goes to props, textures and audio, and lists each on the way back:
    // audio, textures, props. Audio is also a direct dependency of stage but is not listed again,
    // and stage itself is left out.
    catalogue.bundles = {
        Listed("stage", "", {"props", "audio"}), Listed("props", "", {"textures"}),
        Listed("textures", "", {"audio"}),       Listed("audio", "", {}),
        Listed("loopA", "", {"loopB"}),          Listed("loopB", "", {"loopA", "audio"})};
    EXPECT_EQ(catalogue.AllDependenciesOf("stage"),
              (std::vector<std::string>{"audio", "textures", "props"}));
    EXPECT_EQ(catalogue.AllDependenciesOf("audio"), std::vector<std::string>{});
    EXPECT_EQ(catalogue.AllDependenciesOf("unknown"), std::vector<std::string>{});
    // A cycle in the data ends where it closes instead of going round for ever.
    EXPECT_EQ(catalogue.AllDependenciesOf("loopA"), (std::vector<std::string>{"audio", "loopB"}));
}

// A downloaded catalogue may chain every bundle it lists to the next: the whole chain comes
// back, the last link first, however long the list is.
TEST(BundleCatalogueTest, ADependencyChainAsLongAsTheListIsFollowedToItsEnd) {
    // Long enough that a walk calling itself once per link would risk running out of stack. The
    // last link points back to b0, so the chain is a cycle as well: b0 is the start and is left
    // out, which leaves 199999 names from b199999 down to b1.
    constexpr int kLinks = 200000;
    BundleCatalogue catalogue;
    for (int i = 0; i < kLinks; ++i)
        catalogue.bundles.push_back(Listed("b" + std::to_string(i), "",
                                           {"b" + std::to_string(i + 1 < kLinks ? i + 1 : 0)}));
    auto all = catalogue.AllDependenciesOf("b0");
    ASSERT_EQ(all.size(), static_cast<size_t>(kLinks - 1));
    EXPECT_EQ(all.front(), "b" + std::to_string(kLinks - 1));
    EXPECT_EQ(all.back(), "b1");
}

}  // namespace
}  // namespace mirewind::engine
