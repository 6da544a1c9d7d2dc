/*
 * Turns a JSON text into a checked WebMessage and feeds input messages into an engine input
 * record. Parse wants a JSON object whose "t" names a known shape and whose other fields that
 * shape allows; ReadWebMessageBody then reads the values and checks their ranges by kind. The
 * first failure ends the work: the reason is written if the caller gave a place for it, and Parse
 * returns nothing, so a half-filled message does not get out. AppendTo passes on the four input
 * kinds, the same ones IsInput names.
 */
#include "app/WebMessage.h"

#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace mirewind {

namespace {

using json = nlohmann::json;

// Single letters and digits are tested apart in IsKeyName. The array size must match the list: a
// larger one would leave an empty entry, which an empty key name would match.
constexpr std::array<std::string_view, 10> kWebMessageNamedKeys = {
    "space", "return", "escape", "tab", "backspace", "shift", "up", "down", "left", "right"};

// Each kind's fields beside "t"; "seq" is allowed on every input.
struct WebMessageShape {
    std::string_view kind;
    WebMessage::Kind value;
    // What may appear, not what must: ReadWebMessageBody decides what is required. The list points
    // to names that last as long as the table below, and copying it does not copy them.
    std::initializer_list<std::string_view> fields;
};

// A field that ReadWebMessageBody reads has to be listed here too, or Parse refuses the message
// before the body is read.
const std::array<WebMessageShape, 9> kWebMessageShapes = {{
    {"key", WebMessage::Kind::Key, {"key", "down", "seq"}},
    {"axis", WebMessage::Kind::Axis, {"axis", "v", "seq"}},
    {"touch", WebMessage::Kind::Touch, {"id", "phase", "x", "y", "seq"}},
    {"click", WebMessage::Kind::Click, {"id", "seq"}},
    {"control", WebMessage::Kind::Control, {}},
    {"step", WebMessage::Kind::Step, {"frames"}},
    {"pause", WebMessage::Kind::Pause, {"paused"}},
    {"speed", WebMessage::Kind::Speed, {"v"}},
    {"seek", WebMessage::Kind::Seek, {"frame"}},
}};

// Returns false in every case, so a check can give its reason and fail in one statement; a null
// reason drops the text.
bool Refuse(std::string* reason, std::string text) {
    if (reason)
        *reason = std::move(text);
    return false;
}

// The printable part of a name for a reason, cut short: a reason goes back to the page in a
// close frame, which holds at most 123 bytes.
std::string Shown(std::string_view text) {
    // Works byte by byte: 30 letters become 24 and "...", and a character of two UTF-8 bytes
    // becomes two question marks.
    std::string out;
    for (char c : text.substr(0, 24))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out + (text.size() > 24 ? "..." : "");
}

// Fetches typed fields from one object, failing at the first rule broken with the reason written.
// It holds a reference and a pointer, so the object and the reason must outlive it.
class WebMessageReader {
  public:
    WebMessageReader(const json& object, std::string* reason) : object_(object), reason_(reason) {}

    bool Has(std::string_view field) const { return object_.contains(field); }

    bool String(std::string_view field, std::string& out) {
        const auto it = object_.find(field);
        if (it == object_.end())
            return Refuse(reason_, fmt::format("\"{}\" is missing", field));
        if (!it->is_string())
            return Refuse(reason_, fmt::format("\"{}\" is not a text", field));
        out = it->get<std::string>();
        return true;
    }

    bool Number(std::string_view field, double low, double high, double& out) {
        const auto it = object_.find(field);
        if (it == object_.end())
            return Refuse(reason_, fmt::format("\"{}\" is missing", field));
        if (!it->is_number())
            return Refuse(reason_, fmt::format("\"{}\" is not a number", field));
        out = it->get<double>();
        // NaN compares false with both limits, so being finite is tested on its own. On failure
        // out already holds the refused value.
        if (!std::isfinite(out) || out < low || out > high)
            return Refuse(reason_, fmt::format("\"{}\" is outside {}..{}", field, low, high));
        return true;
    }

    bool Integer(std::string_view field, std::int64_t low, std::int64_t high, std::int64_t& out) {
        const auto it = object_.find(field);
        if (it == object_.end())
            return Refuse(reason_, fmt::format("\"{}\" is missing", field));
        if (!it->is_number_integer())
            return Refuse(reason_, fmt::format("\"{}\" is not a whole number", field));
        // nlohmann keeps parsed non-negative whole numbers as unsigned. One too large for 64
        // signed bits would turn negative in the cast (18446744073709551615 into -1), so it is
        // compared as unsigned first; that needs a high that is not negative.
        if (it->is_number_unsigned()) {
            const auto value = it->get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(high))
                return Refuse(reason_, fmt::format("\"{}\" is outside {}..{}", field, low, high));
            out = static_cast<std::int64_t>(value);
        } else {
            out = it->get<std::int64_t>();
        }
        if (out < low || out > high)
            return Refuse(reason_, fmt::format("\"{}\" is outside {}..{}", field, low, high));
        return true;
    }

    bool Id(std::string_view field, engine::ObjectId& out) {
        std::string text;
        if (!String(field, text))
            return false;
        const auto id = WebMessage::ParseId(text);
        if (!id)
            return Refuse(reason_, fmt::format("\"{}\" is not an id: \"{}\"", field, Shown(text)));
        out = *id;
        return true;
    }

  private:
    const json& object_;
    std::string* reason_;
};

bool ReadWebMessageBody(const json& object, WebMessage& message, std::string* reason) {
    WebMessageReader read(object, reason);
    // seq is optional and keeps its default when absent. Parse has already refused it on the kinds
    // whose shape does not list it.
    if (read.Has("seq")) {
        std::int64_t seq = 0;
        if (!read.Integer("seq", 0, std::int64_t{1} << 53, seq))
            return false;
        message.seq = seq;
    }
    switch (message.kind) {
        case WebMessage::Kind::Key: {
            std::int64_t down = 0;
            // down has to be the number 0 or 1; a JSON true is no whole number and is refused.
            if (!read.String("key", message.name) || !read.Integer("down", 0, 1, down))
                return false;
            if (!WebMessage::IsKeyName(message.name))
                return Refuse(reason, fmt::format("unknown key \"{}\"", Shown(message.name)));
            message.down = down == 1;
            return true;
        }
        case WebMessage::Kind::Axis: {
            double value = 0;
            if (!read.String("axis", message.name) || !read.Number("v", -1, 1, value))
                return false;
            // Axis names are held to a form, not a list: 1 to kMaxNameLength bytes of printable
            // ASCII.
            if (message.name.empty() || message.name.size() > WebMessage::kMaxNameLength)
                return Refuse(reason, "\"axis\" is empty or too long");
            for (char c : message.name) {
                if (c < 0x20 || c >= 0x7f)
                    return Refuse(reason, "\"axis\" holds a character that is not printable");
            }
            message.value = static_cast<float>(value);
            return true;
        }
        case WebMessage::Kind::Touch: {
            std::string phase;
            if (!read.Id("id", message.id) || !read.String("phase", phase))
                return false;
            if (phase == "down")
                message.phase = engine::TouchPhase::Down;
            else if (phase == "move")
                message.phase = engine::TouchPhase::Move;
            else if (phase == "up")
                message.phase = engine::TouchPhase::Up;
            else
                return Refuse(reason, fmt::format("unknown touch phase \"{}\"", Shown(phase)));
            // Where a stick is pushed (-1..1 each way); a button or a finger let go has none.
            double x = 0, y = 0;
            // A move needs both coordinates. A down or an up may carry neither, and its position
            // stays 0, 0.
            if (message.phase == engine::TouchPhase::Move &&
                (!read.Number("x", -1, 1, x) || !read.Number("y", -1, 1, y)))
                return false;
            if (message.phase != engine::TouchPhase::Move && (read.Has("x") || read.Has("y")))
                return Refuse(reason, "only a move says where");
            message.position = {static_cast<float>(x), static_cast<float>(y)};
            return true;
        }
        case WebMessage::Kind::Click:
            return read.Id("id", message.id);
        case WebMessage::Kind::Control:
            return true;
        case WebMessage::Kind::Step: {
            std::int64_t frames = 0;
            if (!read.Integer("frames", 1, WebMessage::kMaxStepFrames, frames))
                return false;
            message.frames = static_cast<int>(frames);
            return true;
        }
        case WebMessage::Kind::Pause: {
            std::int64_t paused = 0;
            if (!read.Integer("paused", 0, 1, paused))
                return false;
            // Pause and key share down, as speed and axis share value, so these fields mean
            // something only together with kind.
            message.down = paused == 1;
            return true;
        }
        case WebMessage::Kind::Speed: {
            double speed = 1;
            if (!read.Number("v", WebMessage::kMinSpeed, WebMessage::kMaxSpeed, speed))
                return false;
            message.value = static_cast<float>(speed);
            return true;
        }
        case WebMessage::Kind::Seek: {
            std::int64_t frame = 0;
            if (!read.Integer("frame", 0, std::int64_t{1} << 31, frame))
                return false;
            message.seek = frame;
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<WebMessage> WebMessage::Parse(std::string_view text, std::string* reason) {
    // The last argument turns exceptions off, so bad text comes back as a discarded value instead
    // of a throw.
    const json object = json::parse(text.begin(), text.end(), nullptr, false);
    if (object.is_discarded()) {
        Refuse(reason, "not JSON");
        return std::nullopt;
    }
    if (!object.is_object()) {
        Refuse(reason, "not a JSON object");
        return std::nullopt;
    }
    const auto kind = object.find("t");
    if (kind == object.end() || !kind->is_string()) {
        Refuse(reason, "no kind (\"t\")");
        return std::nullopt;
    }
    const std::string& name = kind->get_ref<const std::string&>();
    for (const WebMessageShape& shape : kWebMessageShapes) {
        if (shape.kind != name)
            continue;
        // Checked before the body, so a misspelled field is named as unknown: an axis message with
        // "val" is refused for "val", not for a missing "v".
        for (const auto& [field, value] : object.items()) {
            if (field == "t")
                continue;
            bool known = false;
            for (std::string_view allowed : shape.fields)
                known = known || allowed == field;
            if (!known) {
                Refuse(reason, fmt::format("unknown field \"{}\" in a {} message", Shown(field),
                                           shape.kind));
                return std::nullopt;
            }
        }
        WebMessage message;
        message.kind = shape.value;
        if (!ReadWebMessageBody(object, message, reason))
            return std::nullopt;
        return message;
    }
    Refuse(reason, fmt::format("unknown message \"{}\"", Shown(name)));
    return std::nullopt;
}

bool WebMessage::IsInput() const {
    return kind == Kind::Key || kind == Kind::Axis || kind == Kind::Touch || kind == Kind::Click;
}

// Adds to the end of the record's lists, so several messages put into one record keep their order.
// The kinds that are not inputs add nothing, which must stay in line with IsInput.
void WebMessage::AppendTo(engine::InputRecord& record) const {
    switch (kind) {
        case Kind::Key:
            record.keys.push_back({name, down});
            break;
        case Kind::Axis:
            record.axes.push_back({name, value});
            break;
        case Kind::Touch:
            record.touches.push_back({id, phase, position});
            break;
        case Kind::Click:
            record.clicks.push_back(id);
            break;
        case Kind::Control:
        case Kind::Step:
        case Kind::Pause:
        case Kind::Speed:
        case Kind::Seek:
            break;
    }
}

bool WebMessage::IsKeyName(std::string_view key) {
    if (key.size() == 1)
        return (key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9');
    for (std::string_view named : kWebMessageNamedKeys) {
        if (named == key)
            return true;
    }
    return false;
}

// Reads "index.generation" in decimal: "12.3" is index 12, generation 3. "12", ".3", "12." and
// "1.2.3" are refused, and so is a generation of 0.
std::optional<engine::ObjectId> WebMessage::ParseId(std::string_view text) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size())
        return std::nullopt;
    auto number = [](std::string_view digits, std::uint32_t& out) {
        // from_chars takes a sign; an id has none.
        if (digits.empty() || digits.size() > 10 || digits[0] < '0' || digits[0] > '9')
            return false;
        // Ten digits may still be too many for 32 bits: 4294967296 makes from_chars report an
        // error. The end test refuses trailing characters, such as the ".3" left in "1.2.3".
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return error == std::errc() && end == digits.data() + digits.size();
    };
    engine::ObjectId id;
    if (!number(text.substr(0, dot), id.index) || !number(text.substr(dot + 1), id.generation) ||
        id.generation == 0)
        return std::nullopt;
    return id;
}

}  // namespace mirewind
