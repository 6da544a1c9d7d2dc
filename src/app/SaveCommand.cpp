#include "app/SaveCommand.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "app/DataFolderLock.h"
#include "core/PlayerData.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

namespace {

namespace fs = std::filesystem;
using engine::PrefsStore;
using OrderedJson = nlohmann::ordered_json;
using Kind = PrefsStore::Kind;

std::string_view KindName(Kind kind) {
    switch (kind) {
        case Kind::Int:
            return "integer";
        case Kind::Float:
            return "float";
        case Kind::Bool:
            return "boolean";
        case Kind::String:
            return "text";
        case Kind::None:
            break;
    }
    return "none";
}

// The shortest decimal that reads back as the same float, so 0.1 shows as 0.1 and not as the
// double nearest to it. JSON has no NaN or infinity; those are spelled out as text.
OrderedJson FloatValue(float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    std::string text = fmt::format("{}", value);
    double shortest = value;
    std::from_chars(text.data(), text.data() + text.size(), shortest);
    return shortest;
}

OrderedJson EntryValue(const PrefsStore& store, const std::string& key, Kind kind) {
    switch (kind) {
        case Kind::Int:
            return store.GetInt(key);
        case Kind::Float:
            return FloatValue(store.GetFloat(key));
        case Kind::Bool:
            return store.GetBool(key);
        case Kind::String:
            return store.GetString(key);
        case Kind::None:
            break;
    }
    return nullptr;
}

// The copies the store has made of damaged files beside `file`: "<name>.damaged-<n>".
std::set<fs::path> AsideCopies(const fs::path& file) {
    std::set<fs::path> copies;
    const std::string prefix = file.filename().string() + ".damaged-";
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and whatever was found so far is returned.
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The length test is needed because an empty tail would pass the digit check. For
        // prefs.sqlite, "prefs.sqlite.damaged-2" counts, while "prefs.sqlite.damaged-" and
        // "prefs.sqlite.damaged-2.bak" do not.
        if (name.size() > prefix.size() && name.starts_with(prefix) &&
            name.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
            copies.insert(it->path());
        }
    }
    return copies;
}

// A line of `in` that says yes; end of input says no.
bool ReadConfirmation(std::istream& in, bool& ended) {
    std::string answer;
    // A last line without a newline still counts as an answer; `ended` is set only when nothing at
    // all could be read.
    ended = !std::getline(in, answer);
    if (ended)
        return false;
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    answer.erase(answer.begin(), std::find_if_not(answer.begin(), answer.end(), space));
    // Searching from the back and taking base() gives the position just after the last non-space,
    // so " Yes \r" is cut to "Yes".
    answer.erase(std::find_if_not(answer.rbegin(), answer.rend(), space).base(), answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "y" || answer == "yes";
}

}  // namespace

SaveCommand::SaveCommand(engine::Settings settings) : settings_(std::move(settings)) {}

fs::path SaveCommand::StorePath() const {
    // The same choice the runtime makes when it opens its store.
    fs::path path = settings_.GetString("store.path");
    if (path.empty())
        path = engine::Settings::DataHome() / "prefs.sqlite";
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute;
}

PrefsStore* SaveCommand::Open(engine::Runtime& runtime, std::ostream& err) const {
    const fs::path path = StorePath();
    const std::set<fs::path> before = AsideCopies(path);
    PrefsStore& store = runtime.Prefs();
    for (const fs::path& copy : AsideCopies(path)) {
        if (before.contains(copy))
            continue;
        err << "save: the store at " << path.string() << " was damaged; it was moved to "
            << copy.string() << " and an empty store took its place\n";
    }
    if (!store.Reload()) {
        err << "save: the store at " << path.string()
            << " cannot be used (the log says why); nothing was read or written\n";
        return nullptr;
    }
    return &store;
}

int SaveCommand::Show(std::ostream& out, std::ostream& err) const {
    const fs::path path = StorePath();
    OrderedJson report = {{"store", path.string()}, {"entries", OrderedJson::array()}};
    auto print = [&] {
        // Text entries are outside input: bytes that are not UTF-8 are shown replaced.
        out << report.dump(2, ' ', false, OrderedJson::error_handler_t::replace) << '\n';
    };

    std::error_code ec;
    if (fs::status(path, ec).type() == fs::file_type::not_found) {
        err << "save: no progress record is stored at " << path.string() << " yet\n";
        print();
        return 0;
    }

    // Looking changes nothing: a damaged file stays where it is for the game to move aside, and
    // a store on a read-only or full disk still shows.
    PrefsStore store(path, PrefsStore::Access::ReadOnly);
    if (store.FoundDamaged()) {
        err << "save: the store at " << path.string() << " is damaged (" << store.Problem()
            << "); it was left where it is, and the game moves it aside when it next opens it\n";
        print();
        return 1;
    }
    if (!store.Problem().empty()) {
        err << "save: the store at " << path.string() << " cannot be used (" << store.Problem()
            << "); nothing was read\n";
        return 1;
    }
    OrderedJson& entries = report["entries"];
    for (const std::string& key : store.Keys()) {
        Kind kind = store.KindOf(key);
        entries.push_back(
            {{"key", key}, {"kind", KindName(kind)}, {"value", EntryValue(store, key, kind)}});
    }
    if (!store.HasKey("coins")) {
        err << "save: the store at " << path.string()
            << " holds no progress record (it has no \"coins\" entry)\n";
    }
    print();
    return 0;
}

int SaveCommand::Reset(std::istream& in, std::ostream& out, std::ostream& err,
                       bool confirmed) const {
    const fs::path path = StorePath();
    if (!confirmed) {
        out << "Start a new save at " << path.string()
            << "? Coins, premium coins, items, weapons, rank and missions start over; stage "
               "clears, name and settings are kept. [y/N] "
            << std::flush;
        bool ended = false;
        if (!ReadConfirmation(in, ended)) {
            out << (ended ? "\n" : "") << "Not confirmed: the save was left as it was.\n";
            return 1;
        }
    }

    // A session playing on the same folder would write its own record over the new one.
    std::string refusal;
    const auto lock = DataFolderLock::Take(path.parent_path(), &refusal);
    if (!lock) {
        err << "save: " << refusal << "; the save was left as it was\n";
        return 1;
    }
    engine::Runtime runtime(settings_);
    if (!Open(runtime, err))
        return 1;
    // Loaded first, as the game has it when its delete-data confirmation starts over: what a new
    // save keeps is kept from the stored record.
    PlayerData::Create();
    PlayerData::NewSave();
    if (!PlayerData::instance()->Save()) {
        err << "save: the new save could not be written to " << path.string()
            << " (the log says why)\n";
        return 1;
    }
    out << "Started a new save at " << path.string() << ".\n";
    return 0;
}

// Prints the path whether or not a store exists there.
int SaveCommand::Path(std::ostream& out) const {
    out << StorePath().string() << '\n';
    return 0;
}

}  // namespace mirewind
