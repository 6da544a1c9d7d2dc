#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/ContentSource.h"
#include "platform/engine/Settings.h"

namespace mirewind::engine {
class PrefsStore;
}

namespace mirewind::fuzz {

// What every target does once, before its first input: a scratch folder of its own under the
// temporary folder (removed at exit) becomes the data folder, so nothing a run writes lands in
// the user's home; web requests go to a proxy on a loopback port nothing listens on; the
// console log is off (MIREWIND_FUZZ_LOG=1 keeps it, to read what an input does).
void Setup();
const std::filesystem::path& Scratch();
// A scratch folder of the same kind in memory (/dev/shm) where there is one, else Scratch(): for
// files that are flushed to the disk on every change, where waiting for the disk would take
// nearly all of a target's time.
const std::filesystem::path& MemoryScratch();

// The bytes of an input as text.
inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Ends the process as a crash with `what` on standard error: a property of the code under test
// did not hold, which libFuzzer reports and keeps like any other crash.
[[noreturn]] void Fail(std::string_view what);

// The settings a target's runtime starts from: exact frame times, the store kept in memory
// only, saves and the download cache in the scratch folder.
engine::Settings RunSettings();

// Scene, template and asset files held in memory: the game's content read once, or files a
// target makes up. Labels read "memory:KIND/NAME".
class MemoryContent : public engine::ContentSource {
  public:
    void Put(engine::ContentKind kind, std::string name, std::string text);
    std::optional<engine::ContentFile> Read(engine::ContentKind kind,
                                            std::string_view name) const override;
    std::vector<std::string> List(engine::ContentKind kind) const override;
    const std::map<std::string, std::string, std::less<>>& Files(engine::ContentKind kind) const;

  private:
    std::map<std::string, std::string, std::less<>> files_[3];
};

// The content folder (MIREWIND_CONTENT, else the source tree's content/), read on first use.
std::filesystem::path ContentRoot();
const std::shared_ptr<MemoryContent>& GameContent();

// Typed entries of the preference store as the PlayerData target reads them from its input:
// one after another, each a kind byte (its value modulo 4: int, float, bool, string), a key
// length byte and the key, then the value: 4 bytes little-endian for an int or a float, 1 byte
// for a bool (odd is true), a 2-byte little-endian length and the bytes for a string. An
// entry cut short ends the list.
using StoreValue = std::variant<int32_t, float, bool, std::string>;
using StoreEntries = std::vector<std::pair<std::string, StoreValue>>;
StoreEntries DecodeEntries(const uint8_t* data, size_t size);
std::string EncodeEntries(const StoreEntries& entries);
// Every entry of the store, in the order of its keys.
StoreEntries StoreSnapshot(const engine::PrefsStore& store);
// Equal keys in the same order with equal values, floats compared bit for bit.
bool SameEntries(const StoreEntries& a, const StoreEntries& b);
// Replaces what the store's memory holds with `entries`; nothing is committed.
void FillStore(engine::PrefsStore& store, const StoreEntries& entries);

// The bundle target's second form of input, for the archive's contents rather than its
// layout: entries one after another, each "PATH\nDATA" and ended by a NUL byte (the last one
// by the end of the input). Pack stores them uncompressed in a zip archive with those paths,
// so a change to an entry's data keeps the archive sound. An entry whose path the archive
// refuses is left out.
std::vector<std::pair<std::string, std::string>> SplitEntries(std::string_view text);
std::string JoinEntries(const std::vector<std::pair<std::string, std::string>>& entries);
std::string Pack(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace mirewind::fuzz
