/*
 * Holds the reading side of the view stream: messages go in one at a time, and the merged state
 * can be read back as one full frame. Apply parses a message and checks it completely before
 * touching the held document, so a refused message leaves the state as it was. A full frame
 * empties the document first and then takes the same merge path as a delta. Sounds are kept beside
 * the document and last for one applied message, so FullFrame leaves them out.
 */
#include "platform/engine/view/ViewState.h"

#include <nlohmann/json.hpp>

#include <array>

namespace mirewind::engine {

namespace {

using json = nlohmann::json;

// The sections keyed by record id, which "gone" applies to. "hud" is not among them because it is
// one flat object of values.
constexpr std::array<const char*, 6> kViewRecordSections = {"things", "colliders", "canvases",
                                                            "texts",  "images",    "buttons"};

json EmptyViewDocument() {
    json doc = json::object();
    doc["frame"] = 0;
    doc["time"] = 0;
    doc["scenes"] = json::array();
    doc["screen"] = json::array();
    for (const char* section : kViewRecordSections)
        doc[section] = json::object();
    doc["hud"] = json::object();
    return doc;
}

// The reason a message cannot be applied, or empty.
std::string CheckViewMessage(const json& message, bool hasFull) {
    if (!message.is_object())
        return "a view frame is a JSON object";
    if (!message.contains("frame") || !message["frame"].is_number_integer())
        return "a view frame has an integer \"frame\"";
    if (message.contains("time") && !message["time"].is_number())
        return "\"time\" is a number";
    // The key's presence alone marks a full frame; its value is not read.
    const bool full = message.contains("full");
    if (!full && !hasFull)
        return "a delta came before any full frame";
    if (message.contains("scenes") && !message["scenes"].is_array())
        return "\"scenes\" is an array";
    if (message.contains("screen") && !message["screen"].is_array())
        return "\"screen\" is an array";
    for (const char* section : kViewRecordSections) {
        if (!message.contains(section))
            continue;
        const json& records = message[section];
        if (!records.is_object())
            return std::string("\"") + section + "\" is an object of records";
        for (const auto& [id, record] : records.items())
            if (!record.is_object())
                return std::string("the record ") + id + " of \"" + section + "\" is not an object";
    }
    if (message.contains("hud") && !message["hud"].is_object())
        return "\"hud\" is an object";
    if (message.contains("gone")) {
        if (!message["gone"].is_array())
            return "\"gone\" is an array of ids";
        for (const json& id : message["gone"])
            if (!id.is_string())
                return "\"gone\" is an array of ids";
    }
    if (message.contains("sounds") && !message["sounds"].is_array())
        return "\"sounds\" is an array";
    return {};
}

// Fields of `patch` replace those of `target`; a null field is taken out.
void MergeViewFields(json& target, const json& patch) {
    // The merge is one level deep, so a nested object is replaced whole. {"a":1,"b":2} patched
    // with {"b":null,"c":3} becomes {"a":1,"c":3}.
    for (const auto& [key, value] : patch.items()) {
        if (value.is_null())
            target.erase(key);
        else
            target[key] = value;
    }
}

}  // namespace

ViewState::ViewState()
    : document_(std::make_unique<json>(EmptyViewDocument())),
      sounds_(std::make_unique<json>(json::array())) {}

ViewState::~ViewState() = default;

bool ViewState::Apply(std::string_view message, std::string* error) {
    // With exceptions turned off, malformed text yields a discarded value, which is tested before
    // the message check runs.
    const json parsed = json::parse(message, nullptr, false);
    std::string problem =
        parsed.is_discarded() ? "a view frame is not JSON" : CheckViewMessage(parsed, hasFull_);
    if (!problem.empty()) {
        if (error)
            *error = std::move(problem);
        return false;
    }
    json& doc = *document_;
    if (parsed.contains("full")) {
        doc = EmptyViewDocument();
        hasFull_ = true;
    }
    doc["frame"] = parsed["frame"];
    if (parsed.contains("time"))
        doc["time"] = parsed["time"];
    for (const char* key : {"scenes", "screen"})
        if (parsed.contains(key))
            doc[key] = parsed[key];
    // Removal comes before the merge, so an id both gone and present in one message ends up
    // holding only its new fields. The id names no section, so it is erased from each; where it is
    // absent, nothing happens.
    if (parsed.contains("gone"))
        for (const json& id : parsed["gone"])
            for (const char* section : kViewRecordSections)
                doc[section].erase(id.get<std::string>());
    for (const char* section : kViewRecordSections) {
        if (!parsed.contains(section))
            continue;
        json& records = doc[section];
        for (const auto& [id, record] : parsed[section].items()) {
            // A new id starts as null here. It must become an object before the merge, since
            // erasing a key from null throws; a record sent as {} is kept too.
            json& held = records[id];
            if (!held.is_object())
                held = json::object();
            MergeViewFields(held, record);
        }
    }
    if (parsed.contains("hud"))
        MergeViewFields(doc["hud"], parsed["hud"]);
    *sounds_ = parsed.contains("sounds") ? parsed["sounds"] : json::array();
    return true;
}

std::int64_t ViewState::Frame() const {
    return document_->at("frame").get<std::int64_t>();
}

// The markers go on a copy, so the held document never contains them. Applying the result to
// another ViewState gives the same document.
std::string ViewState::FullFrame() const {
    json out = *document_;
    out["v"] = 1;
    out["full"] = 1;
    return out.dump();
}

}  // namespace mirewind::engine
