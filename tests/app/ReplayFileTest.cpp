/*
 * Checks that a replay survives the trip through bytes and through disk, and that damaged or
 * crafted files are refused with a reason. SampleReplay supplies known values, and ReplayFramesOf
 * and ExpectSameReplayRecord read the frames back and compare them. For bad input, ReplayBody
 * spells out a body by hand and PackReplay wraps it with a matching checksum, so that decoding
 * gets as far as the fault under test. A body has a fixed order: header fields, frame count, the
 * frames with input, then the outcome.
 */
#include "app/ReplayFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "flow/DeliveryFixture.h"

namespace mirewind {
namespace {

using engine::InputRecord;
using engine::ObjectId;
using engine::TouchPhase;

// A replay with a frame of each kind of input, frames far apart, and a full outcome.
ReplayFile SampleReplay() {
    ReplayFile file;
    file.build = "mirewind 0.1 abc";
    file.content = "digest";
    file.settings = R"({"run":{"seed":7},"device":{"language":"Japanese"}})";
    file.startStage = 7;
    file.stages = 2;
    file.clockStartMicros = -1234567;  // before the epoch: the sign survives
    InputRecord keys;
    keys.keys = {{"space", true}, {"w", false}};
    keys.axes = {{"Horizontal", -0.25f}};
    file.AddFrame(0, keys);
    InputRecord touches;
    touches.touches = {{ObjectId{5, 1}, TouchPhase::Move, {0.5f, -1.0f}},
                       {ObjectId{70000, 3}, TouchPhase::Up, {0.0f, 0.0f}}};
    file.AddFrame(1, touches);
    InputRecord clicks;
    // Both halves of the id lie above 2^31 but below 2^32, so a reader that passes them through a
    // signed 32-bit number would change them.
    clicks.clicks = {ObjectId{4000000000u, 4000000000u}};
    file.AddFrame(100000, clicks);
    // The number of world hashes has to fit the frames: 200000 frames hashed every 50000 give the
    // four listed here. The third has all 64 bits set, to show that no bit is dropped.
    file.outcome = {200000, 6, 5, 2, 1, true, 50000, {1, 2, 0xFFFFFFFFFFFFFFFFull, 4}, 99};
    return file;
}

// Drains the reader until Next returns false. One frame object is reused for all calls, so each
// result is copied into the list before the next call overwrites it.
std::vector<ReplayFrame> ReplayFramesOf(const ReplayFile& file) {
    std::vector<ReplayFrame> frames;
    ReplayFile::Frames reader(file);
    for (ReplayFrame frame; reader.Next(frame);)
        frames.push_back(frame);
    return frames;
}

// The lists are compared in order, and the size assertions come first because the loops index both
// sides. A fatal assertion returns from this helper alone; the calling test carries on. Floats are
// compared exactly, since a recorded value must come back unrounded for a replay to repeat the
// session.
void ExpectSameReplayRecord(const InputRecord& a, const InputRecord& b) {
    ASSERT_EQ(a.keys.size(), b.keys.size());
    for (size_t i = 0; i < a.keys.size(); ++i) {
        EXPECT_EQ(a.keys[i].key, b.keys[i].key);
        EXPECT_EQ(a.keys[i].down, b.keys[i].down);
    }
    ASSERT_EQ(a.axes.size(), b.axes.size());
    for (size_t i = 0; i < a.axes.size(); ++i) {
        EXPECT_EQ(a.axes[i].axis, b.axes[i].axis);
        EXPECT_EQ(a.axes[i].value, b.axes[i].value);
    }
    ASSERT_EQ(a.touches.size(), b.touches.size());
    for (size_t i = 0; i < a.touches.size(); ++i) {
        EXPECT_EQ(a.touches[i].control, b.touches[i].control);
        EXPECT_EQ(a.touches[i].phase, b.touches[i].phase);
        EXPECT_EQ(a.touches[i].position, b.touches[i].position);
    }
    EXPECT_EQ(a.clicks, b.clicks);
}

TEST(ReplayFileTest, EverythingRecordedReadsBackAsWritten) {
    const ReplayFile written = SampleReplay();
    std::string error;
    // The decoder's error text is kept so that a refusal here shows its reason in the test output.
    const auto read = ReplayFile::Decode(written.Encode(), &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->build, written.build);
    EXPECT_EQ(read->content, written.content);
    EXPECT_EQ(read->settings, written.settings);
    EXPECT_EQ(read->startStage, 7);
    EXPECT_EQ(read->stages, 2);
    EXPECT_EQ(read->clockStartMicros, -1234567);
    const ReplayOutcome& outcome = read->outcome;
    EXPECT_EQ(outcome.frames, 200000);
    EXPECT_EQ(outcome.kills, 6);
    EXPECT_EQ(outcome.finds, 5);
    EXPECT_EQ(outcome.stagesPlayed, 2);
    EXPECT_EQ(outcome.stagesCleared, 1);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.hashEvery, 50000);
    EXPECT_EQ(outcome.worldHashes, written.outcome.worldHashes);
    EXPECT_EQ(outcome.finalHash, 99u);

    const auto frames = ReplayFramesOf(*read);
    const auto expected = ReplayFramesOf(written);
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].frame, expected[i].frame);
        ExpectSameReplayRecord(frames[i].input, expected[i].input);
    }
    // Both lists above come through the same reader, so a mistake it makes on both sides would go
    // unnoticed; the literal number does not depend on it.
    EXPECT_EQ(frames[2].frame, 100000);
    // What was read encodes to the same bytes: nothing is lost on the way through.
    EXPECT_EQ(read->Encode(), written.Encode());
}

// The file's frame: magic, version, size, the body compressed, and the checksum.
std::string PackReplay(const std::string& body, std::uint64_t version = ReplayFile::kVersion,
                       std::uint64_t size = UINT64_MAX, bool compressed = true) {
    // Seven bits to a byte, lowest first, with the high bit set while more follow: 300 becomes
    // 0xAC 0x02. Zero still takes one byte, written after the loop.
    const auto varint = [](std::string& out, std::uint64_t value) {
        for (; value >= 0x80; value >>= 7)
            out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        out.push_back(static_cast<char>(value));
    };
    std::string out = "MWREPLAY";
    varint(out, version);
    // UINT64_MAX stands for the body's real size; another value is written as given, which lets a
    // test claim a false size.
    varint(out, size == UINT64_MAX ? body.size() : size);
    // compressBound gives room for the worst case. compress2 then replaces packedSize with the
    // length it really used, and just that much of the buffer is appended below.
    uLongf packedSize = compressBound(body.size());
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(body.data()), body.size(), 6);
    out.append(compressed ? std::string_view(packed.data(), packedSize) : std::string_view(body));
    // The checksum covers everything written so far, magic and sizes included, so it has to be
    // computed after the last of them. Because it matches even for a bad body, the refusal must
    // come from a later check.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())));
    // Lowest byte first, whatever the machine's own order: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    return out;
}

// A body of varints and bytes, written as the test reads.
struct ReplayBody {
    std::string bytes;
    // Uses the same number encoding as PackReplay and returns the body itself, so that calls chain
    // in the order the fields are read.
    ReplayBody& V(std::uint64_t value) {
        for (; value >= 0x80; value >>= 7)
            bytes.push_back(static_cast<char>((value & 0x7F) | 0x80));
        bytes.push_back(static_cast<char>(value));
        return *this;
    }
    // The length goes before the text. A case that needs a length with no text behind it calls V
    // alone.
    ReplayBody& S(std::string_view text) {
        V(text.size());
        bytes.append(text);
        return *this;
    }
    // One raw byte, for the fields that are not varints: a frame's input mask, a touch phase and
    // the finished flag.
    ReplayBody& B(std::uint8_t byte) {
        bytes.push_back(static_cast<char>(byte));
        return *this;
    }
    // Up to the frame count: build, content, settings, stages, clock.
    static ReplayBody Header() {
        ReplayBody body;
        // Build "b", content "c", empty settings, start stage 0, one stage and a clock of 0. The
        // frame count must come next.
        body.S("b").S("c").S("{}").V(0).V(1).V(0);
        return body;
    }
    // An outcome of `frames` frames without hashes.
    ReplayBody& Outcome(std::uint64_t frames) {
        // After the frame count come four zero counts, the finished flag, the hash interval and
        // the number of hashes, both 0. The final hash is not a varint but takes a fixed eight
        // bytes.
        V(frames).V(0).V(0).V(0).V(0).B(0).V(0).V(0);
        bytes.append(8, '\0');
        return *this;
    }
};

TEST(ReplayFileTest, AWellFormedBodyIsRead) {
    // The crafted bodies below differ from this one in one place each.
    ReplayBody body = ReplayBody::Header();
    // One frame with input: number 3, mask 8 for clicks, a list of one click, on the object {4,
    // 1}. The outcome counts 10 frames, so frame 3 lies inside the session.
    body.V(1).V(3).B(8).V(1).V(4).V(1).Outcome(10);
    std::string error;
    const auto file = ReplayFile::Decode(PackReplay(body.bytes), &error);
    ASSERT_TRUE(file) << error;
    const auto frames = ReplayFramesOf(*file);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].frame, 3);
    EXPECT_EQ(frames[0].input.clicks, std::vector<ObjectId>{(ObjectId{4, 1})});
}

TEST(ReplayFileTest, AbsurdLengthsAndValuesInsideAWholeFileAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Takes the body by value and adds a valid outcome of 10 frames, so that the fault stays in
    // the frames before it.
    const auto frame = [](ReplayBody body) { return body.Outcome(10).bytes; };
    // The claimed lengths are far larger than the bytes behind them, so they must be checked
    // against what is left. Other cases break a rule between fields: input at frame 20 of a
    // 10-frame session, or 100 frames hashed every 10 with no hashes listed instead of ten. A
    // 64-bit number needs at most ten varint bytes, hence the eleven.
    const std::vector<Case> cases = {
        {"a settings length of 2^40", ReplayBody().S("b").S("c").V(1ull << 40).bytes,
         "the settings"},
        {"settings that are not an object", ReplayBody().S("b").S("c").S("[1]").bytes,
         "not a JSON object"},
        {"a start stage of 9", ReplayBody().S("b").S("c").S("{}").V(9).bytes, "the start stage"},
        {"a billion frames in a few bytes", frame(ReplayBody::Header().V(1000000000)),
         "more than the bytes left hold"},
        {"a list of 100000 clicks", frame(ReplayBody::Header().V(1).V(0).B(8).V(100000)),
         "a frame's clicks"},
        {"a key name of 1 MB", frame(ReplayBody::Header().V(1).V(0).B(1).V(1).V(1 << 20)),
         "a key's name"},
        {"a list no version knows", frame(ReplayBody::Header().V(1).V(0).B(16)), "does not know"},
        {"a frame without input", frame(ReplayBody::Header().V(1).V(0).B(0)), "no input"},
        {"a touch phase of 7",
         frame(ReplayBody::Header().V(1).V(0).B(4).V(1).V(1).V(1).B(7).V(0).V(0)), "phase"},
        {"a varint of eleven bytes", ReplayBody().S("b").S("c").bytes + std::string(11, '\xff'),
         "too long a number"},
        {"input past the last frame",
         ReplayBody::Header().V(1).V(20).B(8).V(1).V(1).V(1).Outcome(10).bytes,
         "past the last frame"},
        {"hashes that do not match the frames",
         ReplayBody::Header().V(0).V(100).V(0).V(0).V(0).V(0).B(0).V(10).V(0).bytes +
             std::string(8, '\0'),
         "world hashes"},
        {"bytes after the end", ReplayBody::Header().V(0).Outcome(10).bytes + "x",
         "follow its end"},
        {"an ending cut short", ReplayBody::Header().V(0).V(10).V(0).bytes, "it ends inside"},
    };
    // Matching part of the message shows that the file was refused for the intended fault and not
    // for another one met earlier.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ReplayFile::Decode(PackReplay(c.bytes), &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(ReplayFileTest, DamagedOrForeignBytesAreRefusedWithTheReason) {
    const std::string good = SampleReplay().Encode();
    // The smallest valid body, with no input and no frames, so that the cases built on it fail by
    // their wrapping alone.
    const ReplayBody empty = ReplayBody::Header().V(0).Outcome(0);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Cases built with PackReplay carry a correct checksum and reach the version, size and
    // unpacking checks; those cut or patched from the good file do not.
    const std::vector<Case> cases = {
        {"nothing", "", "not a replay"},
        {"another kind of file", "PK\x03\x04" + good.substr(4), "not a replay"},
        {"the magic alone", "MWREPLAY", "ends before"},
        {"the last byte lost", good.substr(0, good.size() - 1), "checksum"},
        {"a version from later", PackReplay(empty.bytes, 2),
         "version 2; this build reads version 1"},
        {"an unpacked size of 2^40", PackReplay(empty.bytes, 1, 1ull << 40), "the size"},
        {"an unpacked size that lies", PackReplay(empty.bytes, 1, empty.bytes.size() + 1),
         "do not unpack"},
        {"a body that is not compressed", PackReplay(empty.bytes, 1, UINT64_MAX, false),
         "do not unpack"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ReplayFile::Decode(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // Every cut and every flipped byte is refused: nothing is read past, nothing crashes.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(ReplayFile::Decode(good.substr(0, size), nullptr)) << "cut at " << size;
    // The XOR changes one bit of a fresh copy, so exactly one byte is damaged each time. CRC-32
    // detects any single-bit change, including one in the stored checksum itself.
    for (size_t at = 0; at < good.size(); ++at) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        EXPECT_FALSE(ReplayFile::Decode(flipped, nullptr)) << "flipped at " << at;
    }
}

TEST(ReplayFileTest, SavedWholeAndLoadedWithinItsSizeLimit) {
    test::TempFolder folder("replay-file");
    const ReplayFile written = SampleReplay();
    std::string error;
    ASSERT_TRUE(written.Save(folder.Path() / "a.mwr", &error)) << error;
    // A finished save must leave no partial file beside the replay.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "a.mwr.partial"));
    const auto read = ReplayFile::Load(folder.Path() / "a.mwr", &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->Encode(), written.Encode());

    EXPECT_FALSE(ReplayFile::Load(folder.Path() / "missing.mwr", &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    // A file larger than any replay is refused by its size before it is read.
    std::filesystem::resize_file(folder.Path() / "a.mwr", ReplayFile::kMaxFileBytes + 1);
    // The file still begins with the valid replay saved above and is one byte over the limit, so
    // its size is the reason to refuse it.
    EXPECT_FALSE(ReplayFile::Load(folder.Path() / "a.mwr", &error));
    EXPECT_NE(error.find("more than a replay's"), std::string::npos) << error;
    // A folder in the way of the file: the replay is not written, and says so.
    std::filesystem::create_directory(folder.Path() / "taken.mwr");
    // The inner folder keeps taken.mwr from being empty, so it cannot be removed as an empty
    // folder to make way for the file.
    std::filesystem::create_directory(folder.Path() / "taken.mwr" / "x");
    EXPECT_FALSE(written.Save(folder.Path() / "taken.mwr", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace mirewind
