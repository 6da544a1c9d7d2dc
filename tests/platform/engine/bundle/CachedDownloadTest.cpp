/*
 * Checks downloads that are answered from the cache when it holds the content and fetched from the
 * server otherwise, then opened as asset bundles. An entry is found by file and version or by name
 * and hash, and a download started with a null cache goes straight to the server. A cache hit is
 * complete as soon as it is created, so the tests read it at once, while a fetch has to be run to
 * its end first. The fixture's cache outlives a restart of the run, which lets one test cover
 * several sessions.
 */
#include "platform/engine/bundle/CachedDownload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleServing.h"

namespace mirewind::engine::test {
namespace {

using ::testing::HasSubstr;

class CachedDownloadTest : public BundleServing {
  protected:
    // Runs the game until the download ends and returns the same download, so that calls can be
    // chained. It uses EXPECT because the ASSERT macros need a function returning void.
    std::shared_ptr<CachedDownload> Finished(std::shared_ptr<CachedDownload> download) {
        EXPECT_TRUE(RunUntil([&] { return download->IsDone(); })) << download->Url();
        return download;
    }
};

TEST_F(CachedDownloadTest, TheSameVersionComesFromTheCacheAndARaisedOneIsFetched) {
    Publish("audio", AudioBundle({"Drip"}));
    auto first = Finished(CachedDownload::ByVersion(Url("audio"), 1));
    ASSERT_EQ(first->Error(), "");
    EXPECT_FALSE(first->FromCache());
    ASSERT_TRUE(first->Bundle());
    EXPECT_EQ(first->Bundle()->Name(), "audio");
    EXPECT_TRUE(first->Bundle()->Contains("Drip", "AudioClip"));

    // The server has a new file now; the cached copy of version 1 still answers, across a
    // restart of the game too.
    Publish("audio", AudioBundle({"Moan"}));
    // The first pass asks within the run that fetched the bundle, the second after the restart at
    // the end of the first.
    for (int run = 0; run < 2; ++run) {
        auto again = CachedDownload::ByVersion(Url("audio"), 1);
        // Read without running the game, since a copy from the cache must be ready on return.
        EXPECT_TRUE(again->IsDone());
        EXPECT_TRUE(again->FromCache());
        EXPECT_FLOAT_EQ(again->Progress(), 1.0f);
        ASSERT_TRUE(again->Bundle()) << again->Error();
        EXPECT_TRUE(again->Bundle()->Contains("Drip", "AudioClip"));
        StartRun();
    }

    // Another version means another cache key, so the old copy does not match and the server's new
    // file is fetched.
    auto raised = Finished(CachedDownload::ByVersion(Url("audio"), 2));
    EXPECT_FALSE(raised->FromCache());
    ASSERT_TRUE(raised->Bundle()) << raised->Error();
    EXPECT_TRUE(raised->Bundle()->Contains("Moan", "AudioClip"));
    EXPECT_TRUE(Cache().Contains(DownloadCache::KeyForVersion(Url("audio"), 2)));
}

// The next session of the game serves its bundles on another loopback port: what the cache
// holds is the same content, by version and by hash, and is served without asking the host.
TEST_F(CachedDownloadTest, ACopyFetchedFromOneHostServesTheSameFileFromAHostOnAnotherPort) {
    const std::string audio = AudioBundle({"Drip"});
    Publish("audio", audio);
    const std::string stage = SceneBundle("Hall");
    const std::string hash = Publish("stage", stage);
    // Fills the cache with one entry by version and one by hash.
    ASSERT_EQ(Finished(CachedDownload::ByVersion(Url("audio"), 1))->Error(), "");
    ASSERT_EQ(Finished(CachedDownload::ByHash(Url("stage"), hash))->Error(), "");
    // With both files gone from the server, a success below can only come from the cache.
    Unpublish("audio");
    Unpublish("stage");

    StartRun();
    BundleServer next(Served(), false);
    ASSERT_TRUE(next.Start(0));
    // If the address were the same, the rest of the test would prove nothing.
    ASSERT_NE(next.BaseUrl(), Base());
    // These URLs differ from the first ones only in the host part, which must play no role in
    // finding the entry.
    auto byVersion = CachedDownload::ByVersion(next.BaseUrl() + "/Android/audio", 1);
    auto byHash = CachedDownload::ByHash(next.BaseUrl() + "/Android/stage", hash);
    EXPECT_TRUE(byVersion->FromCache()) << byVersion->Error();
    EXPECT_TRUE(byHash->FromCache()) << byHash->Error();
    ASSERT_TRUE(byHash->Bundle());
    EXPECT_EQ(byHash->Bundle()->Name(), "stage");
    // Still the two entries from before; the other address has added none.
    EXPECT_EQ(Cache().Count(), 2u);
}

TEST_F(CachedDownloadTest, AFailedDownloadKeepsItsErrorAndTheCacheKeepsNothing) {
    std::string bundle = AudioBundle({"Drip"});
    Publish("audio", bundle);
    Publish("garbage", "<html>this is not a bundle</html>");
    struct Case {
        const char* what;
        // A function, so that each download starts only when its turn comes, after the previous
        // case was checked.
        std::function<std::shared_ptr<CachedDownload>()> start;
        std::string error;
    };
    // The last case passes no cache, which shows that the hash is checked even when nothing is to
    // be stored.
    const std::vector<Case> cases = {
        {"missing on the server", [&] { return CachedDownload::ByVersion(Url("missing"), 1); },
         "404"},
        {"not a bundle", [&] { return CachedDownload::ByVersion(Url("garbage"), 1); },
         "garbage is not a valid asset bundle."},
        {"hash mismatch",
         [&] { return CachedDownload::ByHash(Url("audio"), Sha256::Hex("something else")); },
         "audio: hash mismatch"},
        {"hash mismatch without a cache",
         [&] { return CachedDownload::Start(nullptr, Url("audio"), {}, Sha256::Hex("other")); },
         "audio: hash mismatch"},
    };
    for (const auto& c : cases) {
        auto download = Finished(c.start());
        EXPECT_THAT(download->Error(), HasSubstr(c.error)) << c.what;
        EXPECT_EQ(download->Bundle(), nullptr) << c.what;
        // Both the cache's own count and the files on disk are checked, so a partial file left
        // behind would be noticed.
        EXPECT_EQ(Cache().Count(), 0u) << c.what;
        EXPECT_TRUE(CachedFiles().empty()) << c.what;
    }

    // The same URL that failed on its hash above now succeeds with the right one, so a failed
    // attempt does not stand in the way of a later one.
    auto good = Finished(CachedDownload::ByHash(Url("audio"), Sha256::Hex(bundle)));
    EXPECT_EQ(good->Error(), "");
    EXPECT_TRUE(good->Bundle());
    EXPECT_EQ(Cache().Count(), 1u);
}

TEST_F(CachedDownloadTest, ABundleLargerThanTheWholeCacheIsAnErrorAndNothingIsKept) {
    // Restarts with a cache limit of 64, too small for a bundle with two clips.
    StartRun(64);
    Publish("audio", AudioBundle({"Drip", "Moan"}));
    auto download = Finished(CachedDownload::ByVersion(Url("audio"), 1));
    EXPECT_THAT(download->Error(), HasSubstr("cache is full"));
    // The file did arrive, but a bundle that cannot be stored is not handed out either.
    EXPECT_EQ(download->Bundle(), nullptr);
    EXPECT_TRUE(CachedFiles().empty());
}

TEST_F(CachedDownloadTest, ACachedCopyThatNoLongerOpensIsFetchedAgain) {
    std::string bytes = AudioBundle({"Drip"});
    std::string hash = Publish("audio", bytes);
    Finished(CachedDownload::ByHash(Url("audio"), hash));
    auto entry = Cache().Find(DownloadCache::KeyForHash("audio", hash));
    ASSERT_TRUE(entry);
    // The junk has the length of the real file, so the damage shows in the content and not in the
    // size. The stream is a temporary, closed at the end of this statement, so the file is
    // complete before it is read again.
    std::ofstream(entry->file, std::ios::binary) << std::string(bytes.size(), 'x');

    auto again = CachedDownload::ByHash(Url("audio"), hash);
    // Not done at once, unlike a cache hit: the damaged copy was rejected and a fetch has begun.
    EXPECT_FALSE(again->IsDone());
    Finished(again);
    EXPECT_FALSE(again->FromCache());
    ASSERT_TRUE(again->Bundle()) << again->Error();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no longer opens"));
    // The fresh copy has replaced the damaged one and does not lie beside it.
    EXPECT_EQ(CachedFiles().size(), 1u);
}

TEST_F(CachedDownloadTest, AHashWrittenInUpperCaseIsStoredAndServedFromTheCache) {
    const std::string hash = Publish("stage", AudioBundle({"Drip"}));
    std::string upper = hash;
    // Only the letters change, the digits stay: "3fa9" becomes "3FA9".
    for (char& c : upper)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    // The hash of the received bytes must match although its letters are written in the other
    // case.
    auto first = Finished(CachedDownload::ByHash(Url("stage"), upper));
    ASSERT_TRUE(first->Bundle()) << first->Error();
    EXPECT_FALSE(first->FromCache());
    EXPECT_EQ(CachedFiles().size(), 1u);

    // Gone from the server, it still comes out of the cache, across a restart too.
    Unpublish("stage");
    // As above, once in the same run and once after a restart.
    for (int run = 0; run < 2; ++run) {
        auto again = CachedDownload::ByHash(Url("stage"), upper);
        EXPECT_TRUE(again->IsDone());
        EXPECT_TRUE(again->FromCache());
        ASSERT_TRUE(again->Bundle()) << again->Error();
        EXPECT_TRUE(again->Bundle()->Contains("Drip", "AudioClip"));
        StartRun();
    }
    auto lower = CachedDownload::ByHash(Url("stage"), hash);
    EXPECT_TRUE(lower->FromCache()) << "the same entry, whichever case names it";
}

TEST_F(CachedDownloadTest, APlainDownloadOpensTheBundleAndLeavesTheCacheAlone) {
    Publish("Android", AudioBundle({"Drip"}));
    // Neither a cache nor an expected hash is given. The name is the last part of the path without
    // the query, so "Android?t=1" gives "Android".
    auto download = Finished(CachedDownload::Start(nullptr, Url("Android") + "?t=1", {}, {}));
    EXPECT_EQ(download->Name(), "Android");
    // Taking the bundle hands it to the caller, and the download has none afterwards.
    auto bundle = download->TakeBundle();
    ASSERT_TRUE(bundle) << download->Error();
    EXPECT_EQ(download->Bundle(), nullptr);
    EXPECT_EQ(Cache().Count(), 0u);
}

}  // namespace
}  // namespace mirewind::engine::test
