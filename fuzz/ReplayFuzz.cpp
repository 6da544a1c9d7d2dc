// A replay file (mirewind play --record, mirewind replay): the input's first byte says what the
// rest is. Even: the whole file as it lies on disk, checksum and compression included. Odd: the
// body alone, which the target packs into a whole file first, so that mutations reach the
// body's reader rather than dying at the checksum.
//
// A replay that is read must read back whole: every frame it counts comes out of it, and it
// encodes to bytes that read again as the same replay.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/ReplayFile.h"

namespace {

using namespace mirewind;

std::int64_t CountFrames(const ReplayFile& file) {
    ReplayFile::Frames frames(file);
    std::int64_t count = 0;
    std::int64_t last = -1;
    for (ReplayFrame frame; frames.Next(frame); ++count) {
        if (frame.frame <= last || frame.frame >= file.outcome.frames)
            fuzz::Fail("a replay's frames are out of order or past its end");
        if (frame.input.Empty())
            fuzz::Fail("a replay's frame has no input");
        last = frame.frame;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string bytes = (data[0] & 1) ? ReplayFile::Pack(rest) : std::string(rest);
    std::string error;
    const auto file = ReplayFile::Decode(bytes, &error);
    if (!file) {
        if (error.empty())
            fuzz::Fail("a replay was refused without a reason");
        return 0;
    }
    if (CountFrames(*file) != file->FramesWithInput())
        fuzz::Fail("a replay's frames do not all come out of it");
    const std::string again = file->Encode();
    const auto reread = ReplayFile::Decode(again, &error);
    if (!reread)
        fuzz::Fail("a replay that was read does not read again once written: " + error);
    if (reread->EncodeBody() != file->EncodeBody())
        fuzz::Fail("a replay reads back other than it was written");
    return 0;
}
