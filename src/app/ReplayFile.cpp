/*
 * Turns a recorded session into a compact byte string and back, and keeps it on disk. AddFrame
 * appends a frame's input to one growing buffer as a gap and a record; Encode joins the header
 * fields, that buffer and the outcome into a body, which Pack compresses and ends with a checksum.
 * Load passes a file's bytes to Decode, which undoes this, checks the fields and walks the frames
 * once. Frames::Next later decodes the kept frame bytes again, one frame per call. The body holds
 * no field names, so writers and readers must agree on order and width.
 */
#include "app/ReplayFile.h"

#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace mirewind {

namespace {

constexpr std::string_view kReplayMagic = "MWREPLAY";
// The CRC-32 at the very end of the file, which covers everything before it.
constexpr size_t kReplayCrcBytes = 4;

// One bit for each list a frame's record can hold. The values are part of the file format, so
// changing one makes recorded files read wrongly.
enum ReplayListBits : std::uint8_t {
    kReplayKeys = 1,
    kReplayAxes = 2,
    kReplayTouches = 4,
    kReplayClicks = 8,
};

// Appends values to a byte string in the encodings ReplayBytesIn reads. It checks nothing: a value
// past the reader's limits is written all the same and refused when the file is decoded.
class ReplayBytesOut {
  public:
    // Seven bits a byte, lowest first, with the top bit set on each byte but the last. 300 becomes
    // AC 02: its low seven bits 2C with the top bit set, then the remaining 2. Small numbers, such
    // as most gaps and counts, thus take one byte.
    void Varint(std::uint64_t value) {
        while (value >= 0x80) {
            bytes_.push_back(static_cast<char>((value & 0x7F) | 0x80));
            value >>= 7;
        }
        bytes_.push_back(static_cast<char>(value));
    }
    // Moves the sign into the lowest bit so that small negative numbers stay short: -1 becomes 1,
    // 1 becomes 2 and -2 becomes 3. A plain cast would make -1 a ten-byte varint.
    void Signed(std::int64_t value) {
        Varint((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }
    void Byte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    // Lowest byte first, whatever the machine's own order: 0x0102 in two bytes is written 02 01.
    void Fixed(std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    // Writes the bits rather than a rounded text, so the value read back is exactly the one
    // recorded.
    void Float(float value) { Fixed(std::bit_cast<std::uint32_t>(value), 4); }
    void Text(std::string_view text) {
        Varint(text.size());
        bytes_.append(text);
    }
    // Writes no length, so the reader must learn from elsewhere where these bytes end.
    void Raw(std::string_view bytes) { bytes_.append(bytes); }
    std::string& Bytes() { return bytes_; }

  private:
    std::string bytes_;
};

// Reads what ReplayBytesOut wrote; the first problem is kept and every later read answers
// zero, so a decoder reads on and asks once at the end (and before each allocation).
class ReplayBytesIn {
  public:
    // Keeps a view and not a copy: the bytes must outlive the reader. `at` must not lie past their
    // end, or Left would wrap around to a huge number.
    explicit ReplayBytesIn(std::string_view bytes, size_t at = 0) : bytes_(bytes), at_(at) {}

    size_t Position() const { return at_; }

    bool Failed() const { return !problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    size_t Left() const { return bytes_.size() - at_; }
    // Failure is nothing but a non-empty problem, so the text given here must not be empty. Later
    // problems are dropped, as they usually follow from the first.
    void Fail(std::string problem) {
        if (problem_.empty())
            problem_ = std::move(problem);
    }

    std::uint64_t Varint(std::string_view what) {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (Failed() || at_ >= bytes_.size()) {
                Fail(fmt::format("it ends inside {}", what));
                return 0;
            }
            const auto byte = static_cast<std::uint8_t>(bytes_[at_++]);
            // The tenth byte starts at bit 63 and has room for one bit only. Anything above 1
            // would overflow 64 bits or ask for an eleventh byte.
            if (shift == 63 && byte > 1) {
                Fail(fmt::format("{} is too long a number", what));
                return 0;
            }
            value |= std::uint64_t{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0)
                return value;
        }
        Fail(fmt::format("{} is too long a number", what));
        return 0;
    }
    // A varint no larger than `most`.
    std::uint64_t Bounded(std::string_view what, std::uint64_t most) {
        const std::uint64_t value = Varint(what);
        if (value > most) {
            Fail(fmt::format("{} is {}, more than {}", what, value, most));
            return 0;
        }
        return value;
    }
    // Undoes ReplayBytesOut::Signed: the lowest bit chooses whether the other bits are flipped. 3
    // gives 1 ^ -1, which is -2.
    std::int64_t Signed(std::string_view what) {
        const std::uint64_t value = Varint(what);
        return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
    }
    std::uint8_t Byte(std::string_view what) {
        if (!Take(1, what))
            return 0;
        return static_cast<std::uint8_t>(bytes_[at_ - 1]);
    }
    std::uint64_t Fixed(int bytes, std::string_view what) {
        if (!Take(static_cast<size_t>(bytes), what))
            return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= std::uint64_t{static_cast<std::uint8_t>(bytes_[at_ - bytes + i])} << (8 * i);
        return value;
    }
    // Infinity and NaN are refused, so no such value reaches the game as an axis or a touch
    // position.
    float Float(std::string_view what) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(Fixed(4, what)));
        if (!std::isfinite(value))
            Fail(fmt::format("{} is not a finite number", what));
        return value;
    }
    // The length is checked against `most` and then against the bytes left before the string is
    // made, so a false length costs no memory.
    std::string Text(std::string_view what, size_t most) {
        const auto size = static_cast<size_t>(Bounded(what, most));
        if (!Take(size, what))
            return {};
        return std::string(bytes_.substr(at_ - size, size));
    }
    // A count of entries each at least `entryBytes` long: never more than the bytes left hold.
    size_t Count(std::string_view what, std::uint64_t most, size_t entryBytes) {
        const auto count = static_cast<size_t>(Bounded(what, most));
        // Dividing avoids the overflow that count * entryBytes could have. With 12 bytes left and
        // entries of at least 5, a count of 3 is refused before anyone resizes a list to it.
        if (count > Left() / entryBytes) {
            Fail(fmt::format("{} is {}, more than the bytes left hold", what, count));
            return 0;
        }
        return count;
    }

  private:
    // Steps over `size` bytes when they are all there; the callers then read them back from just
    // before at_. On failure at_ stays where it was, so it never passes the end.
    bool Take(size_t size, std::string_view what) {
        if (Failed())
            return false;
        if (size > Left()) {
            Fail(fmt::format("it ends inside {}", what));
            return false;
        }
        at_ += size;
        return true;
    }

    std::string_view bytes_;
    size_t at_;
    std::string problem_;
};

std::uint32_t ReplayCrc(std::string_view bytes) {
    // Called with a null buffer, zlib's crc32 answers the starting value for a new checksum.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: a large file goes through in pieces.
    while (!bytes.empty()) {
        const size_t piece = std::min<size_t>(bytes.size(), 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece));
        bytes.remove_prefix(piece);
    }
    return static_cast<std::uint32_t>(crc);
}

void WriteId(ReplayBytesOut& out, engine::ObjectId id) {
    out.Varint(id.index);
    out.Varint(id.generation);
}

engine::ObjectId ReadId(ReplayBytesIn& in, std::string_view what) {
    // Both halves are bounded by 32 bits, so the casts cannot cut a larger number down to some
    // other valid-looking id.
    engine::ObjectId id;
    id.index = static_cast<std::uint32_t>(in.Bounded(what, UINT32_MAX));
    id.generation = static_cast<std::uint32_t>(in.Bounded(what, UINT32_MAX));
    return id;
}

// A leading byte says which lists follow, so an empty list takes no space. The lists come in the
// fixed order keys, axes, touches, clicks, which ReadRecord repeats.
void WriteRecord(ReplayBytesOut& out, const engine::InputRecord& record) {
    std::uint8_t lists = 0;
    lists |= record.keys.empty() ? 0 : kReplayKeys;
    lists |= record.axes.empty() ? 0 : kReplayAxes;
    lists |= record.touches.empty() ? 0 : kReplayTouches;
    lists |= record.clicks.empty() ? 0 : kReplayClicks;
    out.Byte(lists);
    if (lists & kReplayKeys) {
        out.Varint(record.keys.size());
        for (const engine::KeyEdge& key : record.keys) {
            out.Text(key.key);
            out.Byte(key.down ? 1 : 0);
        }
    }
    if (lists & kReplayAxes) {
        out.Varint(record.axes.size());
        for (const engine::AxisValue& axis : record.axes) {
            out.Text(axis.axis);
            out.Float(axis.value);
        }
    }
    if (lists & kReplayTouches) {
        out.Varint(record.touches.size());
        for (const engine::TouchEvent& touch : record.touches) {
            WriteId(out, touch.control);
            out.Byte(static_cast<std::uint8_t>(touch.phase));
            out.Float(touch.position.x);
            out.Float(touch.position.y);
        }
    }
    if (lists & kReplayClicks) {
        out.Varint(record.clicks.size());
        for (engine::ObjectId click : record.clicks)
            WriteId(out, click);
    }
}

void ReadRecord(ReplayBytesIn& in, engine::InputRecord& record) {
    const std::uint8_t lists = in.Byte("a frame's lists");
    // An unknown list cannot be skipped, since nothing tells its length, and the start of the next
    // frame would be lost.
    if (lists & ~(kReplayKeys | kReplayAxes | kReplayTouches | kReplayClicks))
        in.Fail(fmt::format("a frame names lists {:#x} this version does not know", lists));
    // Frames without input are not stored at all; the gap before the next stored frame stands for
    // them.
    if (lists == 0)
        in.Fail("a frame has no input");
    // The smallest entry of each list: a key is a name's length and a byte, an axis a
    // length and four bytes, a touch two ids' bytes, a phase and eight, a click two bytes.
    if (lists & kReplayKeys) {
        // After a failure Count answers 0, so the list is emptied and the loop does not run. The
        // same holds for the three lists below.
        record.keys.resize(in.Count("a frame's keys", ReplayFile::kMaxListLength, 2));
        for (engine::KeyEdge& key : record.keys) {
            key.key = in.Text("a key's name", ReplayFile::kMaxNameBytes);
            const std::uint8_t down = in.Byte("a key's edge");
            if (down > 1)
                in.Fail("a key's edge is neither down nor up");
            key.down = down == 1;
        }
    }
    if (lists & kReplayAxes) {
        record.axes.resize(in.Count("a frame's axes", ReplayFile::kMaxListLength, 5));
        for (engine::AxisValue& axis : record.axes) {
            axis.axis = in.Text("an axis's name", ReplayFile::kMaxNameBytes);
            axis.value = in.Float("an axis's value");
        }
    }
    if (lists & kReplayTouches) {
        record.touches.resize(in.Count("a frame's touches", ReplayFile::kMaxListLength, 11));
        for (engine::TouchEvent& touch : record.touches) {
            touch.control = ReadId(in, "a touch's control");
            const std::uint8_t phase = in.Byte("a touch's phase");
            // Checked before the cast, so that a byte above Up does not become a phase the
            // enumeration lacks.
            if (phase > static_cast<std::uint8_t>(engine::TouchPhase::Up))
                in.Fail(fmt::format("a touch's phase {} is not down, move or up", phase));
            touch.phase = static_cast<engine::TouchPhase>(phase);
            touch.position.x = in.Float("a touch's position");
            touch.position.y = in.Float("a touch's position");
        }
    }
    if (lists & kReplayClicks) {
        record.clicks.resize(in.Count("a frame's clicks", ReplayFile::kMaxListLength, 2));
        for (engine::ObjectId& click : record.clicks)
            click = ReadId(in, "a click's button");
    }
}

// A frame's gap from the one after the last and its record; the frame number answered.
std::int64_t ReadFrame(ReplayBytesIn& in, std::int64_t next, engine::InputRecord& record) {
    // `next` is the frame right after the last one read, so a gap of 0 means consecutive frames.
    // Both terms are at most kMaxFrames, which keeps the sum far from overflow.
    const std::int64_t frame =
        next + static_cast<std::int64_t>(in.Bounded("a frame's gap", ReplayFile::kMaxFrames));
    if (frame >= ReplayFile::kMaxFrames)
        in.Fail("a frame lies past the most frames a replay holds");
    // The caller reuses one record for many frames, and ReadRecord only touches the lists a frame
    // names; without this, the keys of an earlier frame would appear again.
    record.Clear();
    ReadRecord(in, record);
    return frame;
}

}  // namespace

// Frames must come in rising order, since the gap is stored unsigned, and `input` must hold at
// least one entry, or Decode refuses the file. After frame 10 nextFrame_ is 11, so frame 14 is
// stored with a gap of 3 and nextFrame_ becomes 15.
void ReplayFile::AddFrame(std::int64_t frame, const engine::InputRecord& input) {
    ReplayBytesOut out;
    out.Varint(static_cast<std::uint64_t>(frame - nextFrame_));
    WriteRecord(out, input);
    frameBytes_ += out.Bytes();
    nextFrame_ = frame + 1;
    ++framesWithInput_;
}

// Each call makes a new reader, so the place between calls lives in at_, next_ and read_. At the
// end it answers false and leaves `frame` as it was.
bool ReplayFile::Frames::Next(ReplayFrame& frame) {
    if (read_ >= file_.framesWithInput_)
        return false;
    // Decode read every frame once already: these bytes are known to be whole.
    ReplayBytesIn in(file_.frameBytes_, at_);
    frame.frame = ReadFrame(in, next_, frame.input);
    at_ = in.Position();
    next_ = frame.frame + 1;
    ++read_;
    return !in.Failed();
}

std::string ReplayFile::Encode() const {
    return Pack(EncodeBody());
}

// Decode reads these fields in exactly this order. A field added, moved or resized here needs the
// same change there and a new kVersion, or older files would be misread instead of refused.
std::string ReplayFile::EncodeBody() const {
    ReplayBytesOut out;
    out.Text(build);
    out.Text(content);
    out.Text(settings);
    out.Varint(static_cast<std::uint64_t>(startStage));
    out.Varint(static_cast<std::uint64_t>(stages));
    out.Signed(clockStartMicros);
    out.Varint(static_cast<std::uint64_t>(framesWithInput_));
    // The frames are already encoded by AddFrame and go in without a length; the frame count
    // before them tells the reader where they end.
    out.Raw(frameBytes_);
    out.Varint(static_cast<std::uint64_t>(outcome.frames));
    out.Varint(static_cast<std::uint64_t>(outcome.kills));
    out.Varint(static_cast<std::uint64_t>(outcome.finds));
    out.Varint(static_cast<std::uint64_t>(outcome.stagesPlayed));
    out.Varint(static_cast<std::uint64_t>(outcome.stagesCleared));
    out.Byte(outcome.finished ? 1 : 0);
    out.Varint(static_cast<std::uint64_t>(outcome.hashEvery));
    out.Varint(outcome.worldHashes.size());
    for (std::uint64_t hash : outcome.worldHashes)
        out.Fixed(hash, 8);
    out.Fixed(outcome.finalHash, 8);
    // Bytes answers a reference, so without the move the whole body would be copied.
    return std::move(out.Bytes());
}

std::string ReplayFile::Pack(std::string_view body) {
    // compressBound gives the most the packed bytes can take. compress2 then sets packedSize to
    // what it really wrote, and the resize below cuts off the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(body.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()),
              Z_BEST_COMPRESSION);
    packed.resize(packedSize);
    ReplayBytesOut file;
    file.Raw(kReplayMagic);
    file.Varint(kVersion);
    // The unpacked size is stored because uncompress needs a buffer of the right length
    // beforehand.
    file.Varint(body.size());
    file.Raw(packed);
    // The checksum is worked out before Fixed appends it, so it covers the magic, version, size
    // and packed body but not itself.
    file.Fixed(ReplayCrc(file.Bytes()), kReplayCrcBytes);
    return std::move(file.Bytes());
}

// Checks run from the outside in: length, magic, checksum, version, unpacking, then the fields.
// `error` may be null and is set only on refusal.
std::optional<ReplayFile> ReplayFile::Decode(std::string_view bytes, std::string* error) {
    const auto refuse = [&](std::string why) -> std::optional<ReplayFile> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    if (bytes.size() > kMaxFileBytes)
        return refuse(
            fmt::format("it is {} bytes, more than a replay's {}", bytes.size(), kMaxFileBytes));
    // Comes before the length check, so a short file of another kind is called not a replay rather
    // than cut off.
    if (bytes.substr(0, kReplayMagic.size()) != kReplayMagic)
        return refuse("it is not a replay (it does not begin with MWREPLAY)");
    // 8 bytes of magic, at least 1 of version and 4 of checksum: anything under 13 bytes is
    // refused, so the subtraction below cannot wrap.
    if (bytes.size() < kReplayMagic.size() + 1 + kReplayCrcBytes)
        return refuse("it ends before its header");
    const std::string_view body = bytes.substr(0, bytes.size() - kReplayCrcBytes);
    ReplayBytesIn trailer(bytes.substr(body.size()));
    if (trailer.Fixed(kReplayCrcBytes, "the checksum") != ReplayCrc(body))
        return refuse("it is damaged (its checksum does not match its bytes)");

    ReplayBytesIn head(body, kReplayMagic.size());
    const std::uint64_t version = head.Varint("the version");
    // A varint that failed reads as 0, which is not reported as a version; the Failed check below
    // reports the real problem.
    if (!head.Failed() && version != kVersion)
        return refuse(fmt::format("it is of format version {}; this build reads version {}",
                                  version, kVersion));
    const auto unpackedSize = static_cast<size_t>(head.Bounded("the size", kMaxUnpackedBytes));
    if (head.Failed())
        return refuse("it is damaged: " + head.Problem());
    // The size is bounded above, and zlib writes no more than it: a small file cannot
    // unpack into a large allocation.
    std::string unpacked(unpackedSize, '\0');
    // Goes in as the room available and comes out as the bytes written. A stream that unpacks to
    // less than the header says still gives Z_OK, hence the comparison with unpackedSize as well.
    uLongf written = unpackedSize;
    const std::string_view packed = body.substr(head.Position());
    if (uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &written,
                   reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        written != unpackedSize)
        return refuse("it is damaged: its frames do not unpack");
    ReplayBytesIn in(unpacked);
    ReplayFile file;
    file.build = in.Text("the build identity", 256);
    file.content = in.Text("the content digest", 256);
    file.settings = in.Text("the settings", kMaxSettingsBytes);
    // With exceptions turned off, bad JSON comes back as a discarded value, which is reported like
    // other damage.
    if (!in.Failed()) {
        const auto settings = nlohmann::json::parse(file.settings, nullptr, false);
        if (settings.is_discarded() || !settings.is_object())
            in.Fail("its settings are not a JSON object");
    }
    file.startStage = static_cast<int>(in.Bounded("the start stage", 7));
    file.stages = static_cast<int>(in.Bounded("the stage count", 100));
    file.clockStartMicros = in.Signed("the wall clock");
    // A frame is at least a gap byte, a list byte, a count and a click's two bytes.
    file.framesWithInput_ = static_cast<std::int64_t>(in.Count("the frame count", kMaxFrames, 5));
    // The frames carry no byte length, so their extent is found by reading through them from here.
    const size_t framesStart = in.Position();
    std::int64_t next = 0;
    engine::InputRecord record;
    // The records are thrown away; the pass only proves that they decode and finds where they end.
    // It stops at the first problem, so a false count does not keep it running.
    for (std::int64_t i = 0; i < file.framesWithInput_ && !in.Failed(); ++i)
        next = ReadFrame(in, next, record) + 1;
    if (!in.Failed()) {
        // Keeps the encoded bytes rather than the decoded frames, so Encode can write them again
        // and Frames::Next can read them one by one.
        file.frameBytes_ = unpacked.substr(framesStart, in.Position() - framesStart);
        file.nextFrame_ = next;
    }
    ReplayOutcome& outcome = file.outcome;
    outcome.frames = static_cast<std::int64_t>(in.Bounded("the frames played", kMaxFrames));
    // `next` is one past the last frame with input: input in frame 99 needs at least 100 frames
    // played. Frames after it without input are fine.
    if (!in.Failed() && next > outcome.frames)
        in.Fail("a frame with input lies past the last frame played");
    outcome.kills = static_cast<int>(in.Bounded("the kills", INT32_MAX));
    outcome.finds = static_cast<int>(in.Bounded("the finds", INT32_MAX));
    outcome.stagesPlayed = static_cast<int>(in.Bounded("the stages played", INT32_MAX));
    outcome.stagesCleared = static_cast<int>(in.Bounded("the stages cleared", INT32_MAX));
    const std::uint8_t finished = in.Byte("the end");
    if (finished > 1)
        in.Fail("the end is neither finished nor stopped");
    outcome.finished = finished == 1;
    outcome.hashEvery = static_cast<int>(in.Bounded("the hash interval", INT32_MAX));
    outcome.worldHashes.resize(in.Count("the world hashes", kMaxFrames, 8));
    // One hash for each full interval: 1000 frames hashed every 300 must have 3. With an interval
    // of 0 there must be none, and the test also avoids dividing by zero.
    if (!in.Failed() &&
        outcome.worldHashes.size() !=
            static_cast<size_t>(outcome.hashEvery > 0 ? outcome.frames / outcome.hashEvery : 0))
        in.Fail(fmt::format("it holds {} world hashes, not one every {} of {} frames",
                            outcome.worldHashes.size(), outcome.hashEvery, outcome.frames));
    for (std::uint64_t& hash : outcome.worldHashes)
        hash = in.Fixed(8, "a world hash");
    outcome.finalHash = in.Fixed(8, "the last world hash");
    // Left-over bytes mean that writer and reader disagree about the layout, even though each
    // field passed.
    if (!in.Failed() && in.Left() > 0)
        in.Fail(fmt::format("{} bytes follow its end", in.Left()));
    // Asked once for all the fields above: after the first problem the reads answered zeros, so
    // `file` must not be used.
    if (in.Failed())
        return refuse("it is damaged: " + in.Problem());
    return file;
}

// Writes beside the target and renames at the end, so a failed write leaves an earlier file of
// that name untouched.
bool ReplayFile::Save(const std::filesystem::path& file, std::string* error) const {
    const std::string bytes = Encode();
    std::filesystem::path temporary = file;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, because buffered bytes may only reach the disk here. The one
        // test also catches a failed open, as the stream keeps its error state.
        out.close();
        if (!out) {
            if (error)
                *error = fmt::format("cannot write {}", temporary.string());
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        if (error)
            *error = fmt::format("cannot put {} in place: {}", file.string(), ec.message());
        // Reuses `ec`, so this must come after the message above has been made from it.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

// Answers nothing and sets `error`, when given, if the file cannot be read or Decode refuses it.
std::optional<ReplayFile> ReplayFile::Load(const std::filesystem::path& file, std::string* error) {
    const auto fail = [&](std::string why) -> std::optional<ReplayFile> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec)
        return fail("it cannot be read: " + ec.message());
    // Decode makes the same check, but here it comes before the buffer is allocated.
    if (size > kMaxFileBytes)
        return fail(fmt::format("it is {} bytes, more than a replay's {}", size, kMaxFileBytes));
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail("it cannot be opened");
    // Read no more than a replay can be, even should the file grow meanwhile.
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // If the file shrank after its size was taken, the buffer is cut to what was read, so no
    // padding zeros reach Decode.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return Decode(bytes, error);
}

}  // namespace mirewind
