#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AssetDatabase.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/audio/AudioClip.h"

namespace mirewind::engine {
namespace {

// Asset files held in memory, as a mounted bundle holds them, counting how often the database
// lists them (it lists a source each time it reads that source's assets).
class CountingSource : public ContentSource {
  public:
    explicit CountingSource(std::map<std::string, std::string> assets)
        : assets_(std::move(assets)) {}

    std::optional<ContentFile> Read(ContentKind kind, std::string_view name) const override {
        auto it = assets_.find(std::string(name));
        if (kind != ContentKind::Asset || it == assets_.end())
            return std::nullopt;
        return ContentFile{"memory:" + it->first, it->second};
    }
    std::vector<std::string> List(ContentKind kind) const override {
        std::vector<std::string> names;
        if (kind == ContentKind::Asset) {
            ++listed;
            for (const auto& [name, text] : assets_)
                names.push_back(name);
        }
        return names;
    }

    mutable int listed = 0;

  private:
    std::map<std::string, std::string> assets_;
};

std::string ClipAssetText(const std::string& name, double length) {
    return R"({"type": "AudioClip", "name": ")" + name + R"(", "length": )" +
           std::to_string(length) + "}";
}

class AssetDatabaseTest : public test::EngineTest {
  protected:
    std::shared_ptr<CountingSource> Mount(std::map<std::string, std::string> assets) {
        auto source = std::make_shared<CountingSource>(std::move(assets));
        rt.Loader().AddSource(source);
        return source;
    }
    float Length(const std::string& clip) {
        auto found = rt.Assets().Find<AudioClip>(clip);
        return found ? found->length : -1.0f;
    }
};

// Bundles mounted one after another, with lookups between them as a loading screen makes:
// each source is read once, not again for every source mounted after it.
TEST_F(AssetDatabaseTest, EachSourceIsReadOnceWhileMoreAreMounted) {
    content.Assets("base", "[" + ClipAssetText("Base", 1) + "]");
    std::vector<std::shared_ptr<CountingSource>> mounted;
    for (int i = 0; i < 20; ++i) {
        std::string name = "Clip" + std::to_string(i);
        mounted.push_back(Mount({{"AudioClip." + name, ClipAssetText(name, i)}}));
        ASSERT_EQ(Length(name), static_cast<float>(i));
        ASSERT_EQ(Length("Base"), 1.0f);
    }
    for (const auto& source : mounted)
        EXPECT_EQ(source->listed, 1);
}

// What an added source changes in the answers, which must be what reading every source
// again would give: the newest source wins, and an asset that code added gives way to every
// source once a source comes after it.
TEST_F(AssetDatabaseTest, AnAddedSourceTakesPrecedenceAsAWholeIndexWouldGiveIt) {
    content.Assets("base", "[" + ClipAssetText("Shared", 1) + "," + ClipAssetText("Own", 1) + "]");
    EXPECT_EQ(Length("Shared"), 1.0f);
    auto first = std::make_shared<AudioClip>();
    first->name = "Built";
    first->length = 7;
    rt.Assets().Add(first);
    Mount({{"AudioClip.Shared", ClipAssetText("Shared", 2)}});
    EXPECT_EQ(Length("Shared"), 2.0f) << "the newer source wins";
    EXPECT_EQ(Length("Own"), 1.0f) << "what only the older source has is still found";
    EXPECT_EQ(Length("Built"), 7.0f);

    auto added = std::make_shared<AudioClip>();
    added->name = "Shared";
    added->length = 9;
    rt.Assets().Add(added);
    EXPECT_EQ(Length("Shared"), 9.0f) << "added by code, it answers until the index changes";
    auto late = Mount({{"AudioClip.Late", ClipAssetText("Late", 3)}});
    EXPECT_EQ(Length("Late"), 3.0f);
    EXPECT_EQ(Length("Shared"), 2.0f) << "below every source once one is added";

    rt.Loader().RemoveSource(late.get());
    EXPECT_EQ(Length("Late"), -1.0f) << "a source that leaves takes its assets along";
    EXPECT_EQ(Length("Shared"), 2.0f);
}

}  // namespace
}  // namespace mirewind::engine
