/*
 * Checks the download cache through its public calls and through what is left on disk. Each test
 * gets a fresh temporary root whose cache folder does not exist yet, opens a cache there, stores
 * bytes with their SHA-256, and compares lookups with the names of the files in the folder.
 * Restarts are played by ending one cache's scope and opening another over the same folder, so the
 * index file carries the state between the two. Several tests edit that folder in between to stand
 * for damage, a run cut short or a second session.
 */
#include "platform/engine/bundle/DownloadCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/bundle/Sha256.h"

namespace mirewind::engine {
namespace {

namespace fs = std::filesystem;

std::string HexSha256(std::string_view bytes) {
    return Sha256::Hex(bytes);
}

class DownloadCacheTest : public ::testing::Test {
  protected:
    // The process id keeps test programs running side by side apart, and the counter does so for
    // the tests of one program. A root left by an earlier process with the same id is cleared
    // first. The cache folder itself is named but not created, so opening a cache has to make it.
    DownloadCacheTest() {
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() / ("mirewind-cache-test-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(root_);
        folder = root_ / "cache";
    }
    // The overload with an error code reports a failed removal through `ec` instead of throwing,
    // and an exception leaving a destructor would end the program.
    ~DownloadCacheTest() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A folder that does not exist gives an empty set; without the check the directory iterator
    // would throw. A set has no order of creation in it, so two listings can be compared with ==.
    std::set<std::string> FilesInFolder() const {
        std::set<std::string> names;
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder))
                names.insert(e.path().filename().string());
        return names;
    }
    // The stream is a temporary that closes at the end of the statement, so the whole text is in
    // the file before the next line opens a cache on it. An existing file is replaced, not
    // appended to.
    void WriteFile(const fs::path& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that is missing reads as an empty string, so comparing with the expected text also
    // shows that the file is there.
    std::string ReadFile(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Puts `bytes` under `key` and expects it to work.
    void Store(DownloadCache& cache, const std::string& key, const std::string& bytes) {
        std::string error;
        // A failed ASSERT returns from this helper but not from the test that called it, which
        // then runs on without the entry.
        ASSERT_TRUE(cache.Put(key, bytes, HexSha256(bytes), &error)) << error;
    }

    LogCapture log;
    fs::path root_;
    // Tests may point this elsewhere before they open a cache, as the one with a plain file in the
    // way does.
    fs::path folder;
};

TEST_F(DownloadCacheTest, EntriesSurviveARestartUnderNamesMadeOfHashesOnly) {
    const std::string url = "http://127.0.0.1:8080/bundles/mirewind/Android/stage scene";
    const std::string key = DownloadCache::KeyForVersion(url, 3);
    {
        // This cache must be gone before the next one opens, so that the bytes read below come
        // from the disk and not from its memory.
        DownloadCache cache(folder);
        EXPECT_TRUE(cache.Ready());
        Store(cache, key, "bundle bytes");
        // "bundle bytes" is 12 characters long, and the index is not counted in the used size.
        EXPECT_EQ(cache.UsedBytes(), 12u);
    }
    DownloadCache cache(folder);
    ASSERT_TRUE(cache.Ready());
    auto bytes = cache.Read(key);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, "bundle bytes");
    EXPECT_FALSE(cache.Contains(DownloadCache::KeyForVersion(url, 4)));

    for (const auto& name : FilesInFolder()) {
        if (name == DownloadCache::kIndexName)
            continue;
        // A SHA-256 is 32 bytes, so 64 hex digits. The space and slashes of the URL therefore
        // never reach a file name.
        EXPECT_EQ(name.size(), 64u) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    }
    auto entry = cache.Find(key);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->file.parent_path(), folder);
    EXPECT_EQ(entry->file.filename().string().find("stage"), std::string::npos);
}

TEST_F(DownloadCacheTest, KeysTellVersionsAndHashesApart) {
    const std::string url = "http://host/a";
    EXPECT_NE(DownloadCache::KeyForVersion(url, 1), DownloadCache::KeyForVersion(url, 2));
    EXPECT_NE(DownloadCache::KeyForVersion(url, 1), DownloadCache::KeyForVersion(url + "b", 1));
    // Servers may write a hash in either case. Both spellings have to give one key, or the same
    // bundle would be stored twice.
    std::string hash = HexSha256("x");
    std::string upper = hash;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(DownloadCache::KeyForHash(url, hash), DownloadCache::KeyForHash(url, upper));
    EXPECT_NE(DownloadCache::KeyForHash(url, hash), DownloadCache::KeyForHash(url, HexSha256("y")));
}

TEST_F(DownloadCacheTest, KeysNameTheContentAndNotTheHostItCameFrom) {
    const std::string hash = HexSha256("x");
    // Scheme, user, host and port are left out of the key, while the path counts: /bundles/ and
    // /other/ stay apart below. A server that comes back on another port thus still finds its
    // bundles in the cache.
    EXPECT_EQ(DownloadCache::KeyForVersion("http://127.0.0.1:40001/bundles/Android/audio", 1),
              DownloadCache::KeyForVersion("http://127.0.0.1:40002/bundles/Android/audio", 1));
    EXPECT_EQ(
        DownloadCache::KeyForVersion("http://127.0.0.1:40001/bundles/Android/audio", 1),
        DownloadCache::KeyForVersion("https://user@storage.example/bundles/Android/audio", 1));
    EXPECT_NE(DownloadCache::KeyForVersion("http://h/bundles/Android/audio", 1),
              DownloadCache::KeyForVersion("http://h/other/Android/audio", 1));
    EXPECT_NE(DownloadCache::KeyForHash("stage", hash), DownloadCache::KeyForHash("audio", hash));
    // Bringing a key up to date must leave one of today's form as it is, because the same index is
    // opened again and again.
    EXPECT_EQ(DownloadCache::CurrentKey(DownloadCache::KeyForHash("stage", hash)),
              DownloadCache::KeyForHash("stage", hash));
}

// An index written when keys held the whole URL: every session had its own port, so the same
// bundle stands there once per port. It opens without a complaint; the entries move to the keys
// of today, one per content (the one used last), and the files of the others go.
TEST_F(DownloadCacheTest, AnIndexOfTheOlderKeysOpensWithItsEntriesUnderTheNewOnes) {
    fs::create_directories(folder);
    const std::string stage = "stage bytes";
    const std::string audio = "audio bytes";
    struct Old {
        std::string key;
        std::string bytes;
        int lastUse;
    };
    // Five entries hold three contents. The stage pair was last used at 3 and 7 and the audio pair
    // at 5 and 4, so the newer one stands second in one pair and first in the other, and the order
    // in the list cannot decide. The last key has a version that is no number and must still be
    // kept.
    const std::vector<Old> old = {
        {"http://127.0.0.1:40001/bundles/mirewind/Android/stage\nsha256:" + HexSha256(stage), stage,
         3},
        {"http://127.0.0.1:40002/bundles/mirewind/Android/stage\nsha256:" + HexSha256(stage), stage,
         7},
        {"http://127.0.0.1:40001/bundles/mirewind/Android/audio\nversion:2", audio, 5},
        {"http://127.0.0.1:40003/bundles/mirewind/Android/audio\nversion:2", audio, 4},
        {"http://127.0.0.1:40003/x\nversion:not a number", "odd", 1},
    };
    nlohmann::json entries = nlohmann::json::array();
    for (const Old& o : old) {
        // An entry's file is named by the hash of its key, so two old keys for one bundle have two
        // files with the same bytes.
        WriteFile(folder / HexSha256(o.key), o.bytes);
        entries.push_back({{"key", o.key},
                           {"file", HexSha256(o.key)},
                           {"size", o.bytes.size()},
                           {"sha256", HexSha256(o.bytes)},
                           {"lastUse", static_cast<unsigned>(o.lastUse)}});
    }
    WriteFile(folder / DownloadCache::kIndexName,
              nlohmann::json{{"format", 1}, {"clock", 7}, {"entries", entries}}.dump());

    const std::string stageKey = DownloadCache::KeyForHash("stage", HexSha256(stage));
    // Port 50000 occurs in none of the old keys, so this can be found only if the host is gone
    // from the moved key.
    const std::string audioKey =
        DownloadCache::KeyForVersion("http://127.0.0.1:50000/bundles/mirewind/Android/audio", 2);
    // The first pass moves the entries and the second opens what the first wrote, which must
    // change nothing more. The log is not cleared in between, so the checks for complaints cover
    // both.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open == 0 ? "first opening" : "second opening");
        DownloadCache cache(folder);
        EXPECT_FALSE(log.Contains(LogLevel::Warning, "download cache"));
        EXPECT_FALSE(log.Contains(LogLevel::Error, "download cache"));
        EXPECT_EQ(cache.Count(), 3u);
        EXPECT_EQ(cache.Read(stageKey, HexSha256(stage)).value_or(""), stage);
        EXPECT_EQ(cache.Read(audioKey).value_or(""), audio);
        // 11 bytes of stage, 11 of audio and the 3 of "odd" make 25; the two dropped copies no
        // longer count.
        EXPECT_EQ(cache.UsedBytes(), stage.size() + audio.size() + 3);
        EXPECT_EQ(FilesInFolder().size(), 4u) << "three files and the index";
    }
}

TEST_F(DownloadCacheTest, TheLeastRecentlyUsedEntriesMakeRoomAcrossRestarts) {
    const std::string block(100, 'x');
    {
        // Three blocks of 100 fill the limit of 300 exactly. Looking up "a" leaves "b" as the
        // oldest, so storing "d" pushes out "b" and the order from oldest to newest becomes c, a,
        // d.
        DownloadCache cache(folder, 300);
        Store(cache, "a", block);
        Store(cache, "b", block);
        Store(cache, "c", block);
        ASSERT_TRUE(cache.Find("a"));  // a is now the most recent
        Store(cache, "d", block);
        EXPECT_FALSE(cache.Contains("b"));
        EXPECT_TRUE(cache.Contains("a"));
        EXPECT_TRUE(cache.Contains("c"));
        EXPECT_TRUE(cache.Contains("d"));
        EXPECT_EQ(cache.UsedBytes(), 300u);
        // This makes the order a, d, c. If that last use were lost at the restart, storing "e"
        // below would push out "c" instead of "a".
        ASSERT_TRUE(cache.Find("c"));  // recorded only when the cache goes
    }
    DownloadCache cache(folder, 300);
    Store(cache, "e", block);
    EXPECT_FALSE(cache.Contains("a"));
    EXPECT_TRUE(cache.Contains("c"));
    EXPECT_TRUE(cache.Contains("d"));
    EXPECT_EQ(FilesInFolder().size(), 4u);  // three entries and the index

    // Replacing an entry counts its old size as free.
    Store(cache, "d", std::string(150, 'y'));
    EXPECT_FALSE(cache.Contains("c"));
    EXPECT_TRUE(cache.Contains("e"));
    EXPECT_EQ(cache.UsedBytes(), 250u);

    // Lowering the limit evicts at once. 250 is over 160, so the older "e" goes and the 150 bytes
    // of "d" fit.
    cache.SetLimit(160);
    EXPECT_FALSE(cache.Contains("e"));
    EXPECT_TRUE(cache.Contains("d"));
    EXPECT_EQ(FilesInFolder().size(), 2u);
}

TEST_F(DownloadCacheTest, RefusedBytesLeaveNothingBehind) {
    DownloadCache cache(folder, 1000);
    Store(cache, "kept", "old bytes");
    // The exact set of names is compared after every refusal, so a leftover partial file shows as
    // well as a lost entry.
    auto before = FilesInFolder();

    struct Case {
        const char* what;
        std::string key;
        std::string bytes;
        std::string expected;
        const char* error;
    };
    // The second case aims at a key that is already stored: the hash has to be checked before the
    // old file is touched. The third is one byte over the limit of 1000 and must be turned away
    // without first evicting "kept", which could not have made enough room.
    const std::vector<Case> cases = {
        {"hash mismatch", "new", "tampered", HexSha256("original"), "hash mismatch"},
        {"hash mismatch over a kept entry", "kept", "tampered", HexSha256("original"),
         "hash mismatch"},
        {"larger than the whole cache", "big", std::string(1001, 'z'), "", "cache is full"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(cache.Put(c.key, c.bytes, c.expected, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(FilesInFolder(), before) << c.what;
        EXPECT_EQ(cache.Count(), 1u) << c.what;
        EXPECT_EQ(cache.Read("kept").value_or(""), "old bytes") << c.what;
    }
}

TEST_F(DownloadCacheTest, ALookupNamingAnotherHashIsNotAnsweredAndTheEntryGoes) {
    DownloadCache cache(folder);
    Store(cache, "k", "first");
    EXPECT_TRUE(cache.Find("k", HexSha256("first")));
    // A lookup with the wrong hash does more than miss: it removes the entry and its file, leaving
    // just the index. The key is then free for the new bytes.
    EXPECT_FALSE(cache.Find("k", HexSha256("second")));
    EXPECT_FALSE(cache.Contains("k"));
    EXPECT_EQ(FilesInFolder(), std::set<std::string>{std::string(DownloadCache::kIndexName)});
}

TEST_F(DownloadCacheTest, ADamagedIndexIsReportedAndTheCacheStartsEmpty) {
    const std::vector<std::pair<const char*, std::string>> damage = {
        {"not JSON", "{\"format\": 1, \"entr"},
        {"binary noise", std::string("\x00\xff\x13\x37", 4)},
        {"unknown format", R"({"format": 9, "clock": 1, "entries": []})"},
        {"entries not a list", R"({"format": 1, "clock": 1, "entries": {}})"},
        {"entry of the wrong shape", R"({"format": 1, "clock": 1, "entries": [{"key": 5}]})"},
        {"far too large", std::string(17u * 1024 * 1024, ' ')},
    };
    for (const auto& [what, text] : damage) {
        fs::remove_all(folder);
        {
            // A cache may still write its index as it goes, so this one is closed before the index
            // is overwritten with the damage.
            DownloadCache cache(folder);
            Store(cache, "a", "alpha");
        }
        WriteFile(folder / "notes.txt", "not ours");
        WriteFile(folder / DownloadCache::kIndexName, text);
        log.Clear();

        DownloadCache cache(folder);
        EXPECT_TRUE(cache.Ready()) << what;
        EXPECT_EQ(cache.Count(), 0u) << what;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "is damaged")) << what;
        // The file of "a" goes along with the index that named it, since nothing else can say what
        // it holds. A file whose name is not of the cache's own form is left alone.
        EXPECT_EQ(FilesInFolder(), std::set<std::string>{"notes.txt"}) << what;
        Store(cache, "b", "beta");
        EXPECT_EQ(cache.Read("b").value_or(""), "beta") << what;
    }
}

TEST_F(DownloadCacheTest, StartUpDropsWhatTheIndexCannotVouchFor) {
    std::string keptFile;
    {
        DownloadCache cache(folder);
        Store(cache, "kept", "kept bytes");
        Store(cache, "shrunk", "shrunk bytes");
        Store(cache, "gone", "gone bytes");
        keptFile = cache.Find("kept")->file.filename().string();
        // The index keeps the old size of 12 bytes for "shrunk" while its file now has 5, and it
        // still names "gone", whose file is removed. Both must be found out by looking at the
        // files when the next cache opens.
        WriteFile(cache.Find("shrunk")->file, "short");
        fs::remove(cache.Find("gone")->file);
    }
    // Left by a run that stopped in the middle of a write, and a file no entry names.
    WriteFile(folder / (keptFile + ".part"), "half");
    // 64 hex digits look like a name the cache gives, which is why this one is removed while
    // notes.txt in the test above stays.
    WriteFile(folder / std::string(64, 'a'), "orphan");

    DownloadCache cache(folder);
    EXPECT_TRUE(cache.Contains("kept"));
    EXPECT_FALSE(cache.Contains("shrunk"));
    EXPECT_FALSE(cache.Contains("gone"));
    EXPECT_EQ(cache.UsedBytes(), 10u);
    EXPECT_EQ(FilesInFolder(), (std::set<std::string>{keptFile, "index.json"}));

    DownloadCache again(folder);
    EXPECT_EQ(again.Count(), 1u);
}

// Two writers of one entry (two sessions sharing the folder) each write a partial file of
// their own: a write never takes over another writer's file, and a start-up removes only the
// partial files whose writer is gone.
TEST_F(DownloadCacheTest, PartialFilesAreEachWritersOwn) {
    const std::string file = HexSha256("stage");
    const pid_t dead = ::fork();
    // The child leaves with _exit, so it runs none of the test program's exit handlers and writes
    // out none of its buffered output. Waiting for it below matters too: until then it remains as
    // a zombie and its process id still exists.
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    // A partial file carries its writer's process id after the entry's hash. The parent of this
    // process is alive throughout the test, the child is not, and the older form names no writer
    // at all.
    const std::string living = file + "." + std::to_string(::getppid()) + ".1.part";
    const std::string gone = file + "." + std::to_string(dead) + ".1.part";
    const std::string older = file + ".part";
    {
        // The cache opens before the three files are written, so its start-up cannot remove them.
        // Its own write of the same entry then has to step round them; the cache opened below is
        // the first whose start-up sees them.
        DownloadCache cache(folder);
        for (const std::string& name : {living, gone, older})
            WriteFile(folder / name, "another writer's half");
        Store(cache, "stage", "stage bytes");
        EXPECT_EQ(ReadFile(folder / file), "stage bytes");
        for (const std::string& name : {living, gone, older})
            EXPECT_EQ(ReadFile(folder / name), "another writer's half") << name;
    }
    DownloadCache cache(folder);
    EXPECT_EQ(cache.Read("stage").value_or(""), "stage bytes");
    EXPECT_EQ(FilesInFolder(), (std::set<std::string>{file, living, "index.json"}));
}

TEST_F(DownloadCacheTest, AnIndexEntryNamingAnotherFileIsNotFollowed) {
    WriteFile(root_ / "secret", "outside");
    fs::create_directories(folder);
    // Size and hash are both right for the file outside, so the name with ".." in it is the sole
    // reason to refuse the entry. The last check shows that refusing it does not delete the file
    // either.
    WriteFile(folder / DownloadCache::kIndexName,
              R"({"format": 1, "clock": 1, "entries": [{"key": "k", "file": "../secret",
                  "size": 7, "sha256": ")" +
                  HexSha256("outside") + R"(", "lastUse": 1}]})");
    DownloadCache cache(folder);
    EXPECT_FALSE(cache.Find("k"));
    EXPECT_EQ(ReadFile(root_ / "secret"), "outside");
}

TEST_F(DownloadCacheTest, AFolderThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
    // A folder cannot be created under a plain file by any user, while missing permissions would
    // not stop a test that runs as root.
    WriteFile(root_ / "plain-file", "a file where a folder should be");
    folder = root_ / "plain-file" / "cache";
    DownloadCache cache(folder);
    // Ready is true here all the same, so it does not tell whether the folder can be used; Put
    // does, through its result and error.
    EXPECT_TRUE(cache.Ready());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot create"));
    std::string error;
    EXPECT_FALSE(cache.Put("k", "bytes", "", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_FALSE(cache.Find("k"));
}

TEST_F(DownloadCacheTest, AFolderLostDuringTheRunFailsTheWriteAndKeepsTheRest) {
    DownloadCache cache(folder);
    Store(cache, "a", "alpha");
    fs::path moved = root_ / "moved";
    fs::rename(folder, moved);
    // With a plain file in the folder's place the write fails. The same cache object is used again
    // after the folder is put back, so the failure must not have made it forget "a".
    WriteFile(folder, "the folder is now a file");

    std::string error;
    EXPECT_FALSE(cache.Put("b", "beta", "", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(cache.Contains("b"));

    fs::remove(folder);
    fs::rename(moved, folder);
    EXPECT_EQ(cache.Read("a").value_or(""), "alpha");
    // The file of "a" and the index: the failed "b" has left nothing.
    EXPECT_EQ(FilesInFolder().size(), 2u);
}

// Each write of the index puts a new file in its place: its inode and time tell the writes
// apart.
std::pair<ino_t, long> CacheIndexVersion(const fs::path& folder) {
    struct stat s {};
    // An index that is not there gives a pair of zeros.
    if (::stat((folder / DownloadCache::kIndexName).c_str(), &s) != 0)
        return {0, 0};
    // The inode alone would not do, since a file system may give a freed number to the next file;
    // the time is taken in nanoseconds because several writes can fall within one second.
    return {s.st_ino, s.st_mtim.tv_sec * 1000000000L + s.st_mtim.tv_nsec};
}

// Many entries stored under a hold (a stage's dependencies arriving) write the index a few
// times, not once each; as the hold ends the index names them all, and without a hold every
// entry is in the index as soon as it is stored.
TEST_F(DownloadCacheTest, AHoldWritesTheIndexNowAndThenAndWholeAsItEnds) {
    constexpr int kEntries = 100;
    DownloadCache cache(folder);
    Store(cache, "first", "first bytes");
    // A second cache over the same folder sees just what is on disk, so its count shows what the
    // index holds at this moment.
    EXPECT_EQ(DownloadCache(folder).Count(), 1u) << "written at once without a hold";
    int writes = 0;
    auto version = CacheIndexVersion(folder);
    {
        DownloadCache::IndexHold hold(cache);
        for (int i = 0; i < kEntries; ++i) {
            Store(cache, "entry" + std::to_string(i), "bytes of " + std::to_string(i));
            // Looked at once after each store, so `writes` is at most 100. The write made as the
            // hold ends comes after the loop and is not in it.
            if (auto now = CacheIndexVersion(folder); now != version) {
                version = now;
                ++writes;
            }
        }
    }
    EXPECT_LT(writes, 50) << "the index was written for each entry, or nearly";
    EXPECT_GT(writes, 1) << "the index was not written at all while held";
    DownloadCache reopened(folder);
    // The first cache is still alive here, so all 101 entries must have been written by the end of
    // the hold and not by the cache's own destructor.
    EXPECT_EQ(reopened.Count(), kEntries + 1u);
}

}  // namespace
}  // namespace mirewind::engine
