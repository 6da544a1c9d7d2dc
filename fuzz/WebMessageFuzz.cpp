// The messages a page of `play --web` sends: the input is one WebSocket message's text. Parsing
// never crashes; a message that parses is either input, which adds exactly one entry to a frame's
// record (a valid id for a touch or a click), or one of the session's own (control, step),
// which adds none; a refusal always says why.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/WebMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using mirewind::WebMessage;
    const std::string text = mirewind::fuzz::Text(data, size);
    std::string reason;
    const auto message = WebMessage::Parse(text, &reason);
    if (!message) {
        if (reason.empty())
            mirewind::fuzz::Fail("a refusal without a reason");
        return 0;
    }
    mirewind::engine::InputRecord record;
    message->AppendTo(record);
    const size_t entries =
        record.keys.size() + record.axes.size() + record.touches.size() + record.clicks.size();
    if (entries != (message->IsInput() ? 1u : 0u))
        mirewind::fuzz::Fail("a message adds other than one entry of input");
    for (const auto& touch : record.touches) {
        if (!touch.control.Valid())
            mirewind::fuzz::Fail("a touch on no control");
    }
    for (const auto& click : record.clicks) {
        if (!click.Valid())
            mirewind::fuzz::Fail("a click on no button");
    }
    if ((message->kind == WebMessage::Kind::Touch || message->kind == WebMessage::Kind::Click) &&
        WebMessage::ParseId(message->id.ToString()) != message->id)
        mirewind::fuzz::Fail("an id does not read back from its text");
    return 0;
}
