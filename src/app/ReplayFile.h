#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/InputRecord.h"

namespace mirewind {

// One frame that had input: its number in the session (0 is the first frame the session
// steps) and the record the input point applied.
struct ReplayFrame {
    std::int64_t frame = 0;
    engine::InputRecord input;
};

// What a recorded session came to, so that a replay can tell whether it ends the same way.
struct ReplayOutcome {
    std::int64_t frames = 0;  // frames stepped
    int kills = 0;
    int finds = 0;
    int stagesPlayed = 0;
    int stagesCleared = 0;
    bool finished = false;
    // A world-state hash every `hashEvery` frames of the session, and the one after its last.
    int hashEvery = 0;
    std::vector<std::uint64_t> worldHashes;
    std::uint64_t finalHash = 0;
};

// Everything needed to play a session again exactly, and its encoding: the magic "MWREPLAY",
// a varint version and the varint size of the body, the body compressed with zlib, and a
// CRC-32 of everything before it. The body holds the build and content identities, the
// settings as JSON, the start stage and stage count, the wall clock's first moment, the frames
// that had input (each a varint gap from the last and a record whose lists are
// length-prefixed) and the outcome. Decoding trusts nothing: every length is
// bounded by what is left of the bytes and by the limits below, so damaged bytes are refused
// with the reason, never read past or allocated for. docs/replays.md has the layout.
struct ReplayFile {
    static constexpr std::uint32_t kVersion = 1;
    // An hour of play with input in every frame stays well below it.
    static constexpr size_t kMaxFileBytes = 16u << 20;
    static constexpr size_t kMaxUnpackedBytes = 64u << 20;
    static constexpr size_t kMaxSettingsBytes = 1u << 20;
    static constexpr size_t kMaxNameBytes = 64;    // a key's or an axis's name
    static constexpr size_t kMaxListLength = 256;  // entries of one list in one frame
    static constexpr std::int64_t kMaxFrames = std::int64_t{1} << 31;

    std::string build;     // the identity of the program that recorded it
    std::string content;   // the digest of the content and bundles it played
    std::string settings;  // JSON: the settings the session started from
    int startStage = 0;    // 0: the saved game's own stage
    int stages = 0;
    std::int64_t clockStartMicros = 0;  // the wall clock at the first frame, since the epoch
    ReplayOutcome outcome;

    // Adds the next frame that had input (frames come in order, each after the last).
    void AddFrame(std::int64_t frame, const engine::InputRecord& input);
    std::int64_t FramesWithInput() const { return framesWithInput_; }

    // Reads the frames that had input one by one from the encoded bytes, so that a replay
    // holds no more than its file's bytes however many frames it has.
    class Frames {
      public:
        explicit Frames(const ReplayFile& file) : file_(file) {}
        // The next frame into `frame`; false after the last.
        bool Next(ReplayFrame& frame);

      private:
        const ReplayFile& file_;
        size_t at_ = 0;
        std::int64_t read_ = 0;
        std::int64_t next_ = 0;
    };

    std::string Encode() const;
    // The two halves of Encode: the body before compression, and the file around a body.
    std::string EncodeBody() const;
    static std::string Pack(std::string_view body);
    // Nothing, with `error` saying why, when the bytes are not a whole replay of this version.
    static std::optional<ReplayFile> Decode(std::string_view bytes, std::string* error);

    // Written whole or not at all (a temporary beside it, renamed into place).
    bool Save(const std::filesystem::path& file, std::string* error) const;
    static std::optional<ReplayFile> Load(const std::filesystem::path& file, std::string* error);

  private:
    std::string frameBytes_;  // the frames with input, encoded as in the file
    std::int64_t framesWithInput_ = 0;
    std::int64_t nextFrame_ = 0;  // the first frame number the next added frame may have
};

}  // namespace mirewind
