#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirewind::engine {

class Runtime;

// Downloaded files kept on disk between runs, under the settings' "cache.folder" (else "cache"
// under the data folder). An entry is found by a key made of what names its content wherever
// it is fetched from: a bundle's name and SHA-256, or a URL's path (without the scheme, host
// and port) and a version. The file on disk is named by the SHA-256 of the key, so neither a
// URL nor a bundle's name ever becomes part of a path. Entries of an index written under the
// older keys, which held the whole URL, are moved to these keys as the index is read; of
// several that meet under one key the one used last stays.
//
// The index (index.json: key, size, SHA-256 and last use of every entry) is read when the
// cache is made; Ready() answers true from then on. A damaged index is reported and the
// cache starts empty; files of ours that the index does not name (left by a run that stopped
// halfway through a write) are removed. Files and the index are written to a temporary file
// first, flushed to the disk and renamed into place, so a crash leaves either the old or the
// new state, never half a file.
//
// The bytes of an entry are hashed when they are stored and the hash is kept with the entry:
// a lookup that names the hash it expects is answered only by an entry stored with that hash.
// The size of the cache is bounded; the entries used least recently make room for new ones.
class DownloadCache {
  public:
    static constexpr std::uint64_t kDefaultLimit = 100ull * 1024 * 1024;
    static constexpr std::string_view kIndexName = "index.json";

    struct Entry {
        std::filesystem::path file;
        std::uint64_t size = 0;
        std::string sha256;
    };

    // The run's cache, in the folder its settings name.
    explicit DownloadCache(Runtime& runtime);
    explicit DownloadCache(std::filesystem::path folder, std::uint64_t limit = kDefaultLimit);
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    static std::string KeyForVersion(std::string_view url, std::uint32_t version);
    static std::string KeyForHash(std::string_view bundleName, std::string_view sha256Hex);
    // The key that stands for `key` now: itself, or the present form of a key of the older
    // form.
    static std::string CurrentKey(std::string_view key);

    bool Ready() const { return ready_; }
    const std::filesystem::path& Folder() const { return folder_; }
    std::uint64_t Limit() const { return limit_; }
    // Entries used least recently leave until the rest fits.
    void SetLimit(std::uint64_t bytes);
    std::uint64_t UsedBytes() const { return used_; }
    size_t Count() const { return entries_.size(); }
    bool Contains(std::string_view key) const;

    // The entry under `key`, which counts as a use of it. With `expectedSha256`, an entry that
    // was stored with another hash is removed and not answered.
    std::optional<Entry> Find(std::string_view key, std::string_view expectedSha256 = {});
    // The bytes of the entry, as Find; an entry whose file is gone or has changed size is
    // removed.
    std::optional<std::string> Read(std::string_view key, std::string_view expectedSha256 = {});

    // Stores `bytes` under `key`, in place of an entry already there. False with `error` set
    // when the bytes do not match `expectedSha256`, are larger than the whole cache, or cannot
    // be written; then nothing new is kept.
    bool Put(std::string_view key, std::string_view bytes, std::string_view expectedSha256,
             std::string* error);
    bool Remove(std::string_view key);
    void Clear();

    // Expires with the cache: downloads that outlive their run check it before storing.
    std::weak_ptr<const void> Lifetime() const { return life_; }

    // Writes the uses recorded since the index was last written (they are written with the
    // next change, or when the cache goes, otherwise).
    bool Flush();

    // While one is held, storing an entry writes the index only now and then: when the
    // entries stored since it was last written come to an eighth of those it names. Storing
    // many entries one after another (a stage's dependencies) so costs time in proportion to
    // their number rather than to its square. The index is written as the last hold ends. A
    // run that stops while one is held leaves files the index does not name; the next start
    // removes them, and those entries are fetched again.
    class IndexHold {
      public:
        explicit IndexHold(DownloadCache& cache);
        ~IndexHold();
        IndexHold(const IndexHold&) = delete;
        IndexHold& operator=(const IndexHold&) = delete;

      private:
        DownloadCache& cache_;
        std::weak_ptr<const void> life_;
    };

  private:
    struct Record {
        std::string file;
        std::uint64_t size = 0;
        std::string sha256;
        std::uint64_t lastUse = 0;
    };

    void ReadIndex();
    // Takes in an entry read from the index, under the key it has now.
    void Adopt(std::string key, Record r);
    void RemoveStrayFiles(bool keepIndexed);
    bool WriteIndex(std::string* error);
    void EvictFor(std::uint64_t incoming, std::string_view keep);
    void Drop(std::map<std::string, Record, std::less<>>::iterator it);

    std::filesystem::path folder_;
    std::uint64_t limit_ = kDefaultLimit;
    std::uint64_t used_ = 0;
    std::uint64_t clock_ = 0;
    bool ready_ = false;
    bool dirty_ = false;
    int holds_ = 0;
    // Entries stored since the index was last written.
    size_t unwritten_ = 0;
    std::map<std::string, Record, std::less<>> entries_;
    std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

}  // namespace mirewind::engine
