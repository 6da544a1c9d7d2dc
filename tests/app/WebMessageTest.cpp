/*
 * Feeds JSON texts to WebMessage::Parse and checks both outcomes. An accepted message is either
 * appended to an InputRecord, where input leaves one entry and session or replay controls leave
 * none, or has its fields read directly. A refused one yields nothing and a reason, which is
 * matched by a part of its wording. The reason itself is also held to a length and kept free of
 * raw control characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/WebMessage.h"

namespace mirewind {
namespace {

using engine::InputRecord;
using engine::ObjectId;
using engine::TouchPhase;

// A refused text fails the test but still gives back an empty record. Callers therefore check the
// size before indexing, or use at(0), which throws instead of reading past the end.
InputRecord RecordOf(const std::string& text) {
    std::string reason;
    const auto message = WebMessage::Parse(text, &reason);
    EXPECT_TRUE(message) << text << ": " << reason;
    InputRecord record;
    if (message)
        message->AppendTo(record);
    return record;
}

TEST(WebMessageTest, InputBecomesTheRecordEntryItNames) {
    InputRecord key = RecordOf(R"({"t":"key","key":"shift","down":1,"seq":7})");
    ASSERT_EQ(key.keys.size(), 1u);
    EXPECT_EQ(key.keys[0].key, "shift");
    EXPECT_TRUE(key.keys[0].down);
    EXPECT_FALSE(RecordOf(R"({"t":"key","key":"w","down":0})").keys.at(0).down);

    InputRecord axis = RecordOf(R"({"t":"axis","axis":"FreeAim X","v":-0.25})");
    ASSERT_EQ(axis.axes.size(), 1u);
    EXPECT_EQ(axis.axes[0].axis, "FreeAim X");
    EXPECT_FLOAT_EQ(axis.axes[0].value, -0.25f);

    // The id is split at its dot, so "41.3" becomes the pair 41 and 3. The y of -1 is the lower
    // end of the range and is accepted although written as a whole number.
    InputRecord move = RecordOf(R"({"t":"touch","id":"41.3","phase":"move","x":0.5,"y":-1})");
    ASSERT_EQ(move.touches.size(), 1u);
    EXPECT_EQ(move.touches[0].control, (ObjectId{41, 3}));
    EXPECT_EQ(move.touches[0].phase, TouchPhase::Move);
    EXPECT_FLOAT_EQ(move.touches[0].position.x, 0.5f);
    EXPECT_FLOAT_EQ(move.touches[0].position.y, -1.0f);
    // Down and up carry no position; the table of refusals has a down with x and y turned away.
    EXPECT_EQ(RecordOf(R"({"t":"touch","id":"41.3","phase":"down"})").touches.at(0).phase,
              TouchPhase::Down);
    EXPECT_EQ(RecordOf(R"({"t":"touch","id":"41.3","phase":"up"})").touches.at(0).phase,
              TouchPhase::Up);

    // 4294967295 is the largest unsigned 32-bit value; one more is among the refused ids.
    InputRecord click = RecordOf(R"({"t":"click","id":"4294967295.1"})");
    ASSERT_EQ(click.clicks.size(), 1u);
    EXPECT_EQ(click.clicks[0], (ObjectId{4294967295u, 1}));

    // The session's own messages are no input.
    EXPECT_TRUE(RecordOf(R"({"t":"control"})").Empty());
    EXPECT_TRUE(RecordOf(R"({"t":"step","frames":600})").Empty());
    std::string reason;
    EXPECT_EQ(WebMessage::Parse(R"({"t":"step","frames":12})", &reason)->frames, 12);
    EXPECT_EQ(WebMessage::Parse(R"({"t":"click","id":"1.1","seq":9})", &reason)->seq, 9);
    // A replay's controls are no input either.
    EXPECT_TRUE(RecordOf(R"({"t":"pause","paused":1})").Empty());
    // The paused flag comes back in `down`, and the v of a speed message in `value`.
    EXPECT_TRUE(WebMessage::Parse(R"({"t":"pause","paused":1})", &reason)->down);
    EXPECT_FALSE(WebMessage::Parse(R"({"t":"pause","paused":0})", &reason)->down);
    EXPECT_EQ(WebMessage::Parse(R"({"t":"speed","v":0.25})", &reason)->value, 0.25f);
    // 2147483648 is one more than a signed 32-bit integer holds, so a narrower field would lose
    // it. It is also the highest frame taken, as 2147483649 is refused. The shift starts from a
    // 64-bit 1 for the same reason.
    EXPECT_EQ(WebMessage::Parse(R"({"t":"seek","frame":2147483648})", &reason)->seek,
              std::int64_t{1} << 31);
}

TEST(WebMessageTest, RefusesWhatIsNotAMessageSayingWhy) {
    // Several rows sit just outside a limit: frames 0 and 601 around 1..600, or id 4294967296.1.
    // Others fix strictness: "W" is refused where "w" is taken, and true does not pass for 1. The
    // seq of 18446744073709551615 is the largest unsigned 64-bit value, which would turn into -1
    // if forced into a signed one.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "not JSON"},
        {R"({"t":"key")", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"key":"w"})", "no kind"},
        {R"({"t":7})", "no kind"},
        {R"({"t":"jump"})", "unknown message \"jump\""},
        {R"({"t":"control","as":"admin"})", "unknown field \"as\" in a control message"},
        {R"({"t":"key","key":"F13","down":1})", "unknown key \"F13\""},
        {R"({"t":"key","key":"W","down":1})", "unknown key \"W\""},
        {R"({"t":"key","key":"w"})", "\"down\" is missing"},
        {R"({"t":"key","key":"w","down":2})", "\"down\" is outside 0..1"},
        {R"({"t":"key","key":"w","down":true})", "\"down\" is not a whole number"},
        {R"({"t":"key","key":1,"down":1})", "\"key\" is not a text"},
        {R"({"t":"axis","axis":"Vertical","v":1.5})", "\"v\" is outside -1..1"},
        {R"({"t":"axis","axis":"","v":0})", "\"axis\" is empty or too long"},
        {R"({"t":"axis","axis":"Vert\u0001","v":0})", "not printable"},
        {R"({"t":"touch","id":"41","phase":"down"})", "\"id\" is not an id"},
        {R"({"t":"touch","id":"41.0","phase":"down"})", "\"id\" is not an id"},
        {R"({"t":"touch","id":"-1.1","phase":"down"})", "\"id\" is not an id"},
        {R"({"t":"touch","id":"+1.1","phase":"down"})", "\"id\" is not an id"},
        {R"({"t":"touch","id":"1.1x","phase":"down"})", "\"id\" is not an id"},
        {R"({"t":"touch","id":"4294967296.1","phase":"down"})", "\"id\" is not an id"},
        {R"({"t":"touch","id":"1.1","phase":"hover"})", "unknown touch phase"},
        {R"({"t":"touch","id":"1.1","phase":"move","x":0.5})", "\"y\" is missing"},
        {R"({"t":"touch","id":"1.1","phase":"move","x":2,"y":0})", "\"x\" is outside -1..1"},
        {R"({"t":"touch","id":"1.1","phase":"down","x":0,"y":0})", "only a move says where"},
        {R"({"t":"click"})", "\"id\" is missing"},
        {R"({"t":"step","frames":0})", "\"frames\" is outside 1..600"},
        {R"({"t":"step","frames":601})", "\"frames\" is outside 1..600"},
        {R"({"t":"pause"})", "\"paused\" is missing"},
        {R"({"t":"pause","paused":2})", "\"paused\" is outside 0..1"},
        {R"({"t":"speed","v":0})", "\"v\" is outside"},
        {R"({"t":"speed","v":21})", "\"v\" is outside"},
        {R"({"t":"seek","frame":-1})", "\"frame\" is outside"},
        {R"({"t":"seek","frame":2147483649})", "\"frame\" is outside"},
        {R"({"t":"seek","frame":1,"seq":1})", "unknown field \"seq\""},
        {R"({"t":"click","id":"1.1","seq":-1})", "\"seq\" is outside"},
        {R"({"t":"click","id":"1.1","seq":18446744073709551615})", "\"seq\" is outside"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so that a reason left by an earlier row cannot satisfy this one.
        // The checks are non-fatal, and one bad row does not hide the rest.
        std::string reason;
        EXPECT_FALSE(WebMessage::Parse(c.text, &reason)) << c.text;
        EXPECT_NE(reason.find(c.reason), std::string::npos)
            << c.text << " gave \"" << reason << "\", not \"" << c.reason << "\"";
    }
}

TEST(WebMessageTest, AReasonShowsNoMoreOfTheMessageThanFitsAClose) {
    std::string reason;
    // An unknown kind is quoted in the reason, so a name of 2000 characters has to be cut.
    const std::string name(2000, 'x');
    EXPECT_FALSE(WebMessage::Parse(R"({"t":")" + name + "\"}", &reason));
    // A WebSocket control frame carries at most 125 bytes, and the close code takes two of them,
    // which leaves 123 for the reason.
    EXPECT_LE(reason.size(), 123u);
    EXPECT_FALSE(WebMessage::Parse(R"({"t":"key","key":"\u001b[2J","down":1})", &reason));
    EXPECT_EQ(reason.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace mirewind
