/*
 * Gives a scenario its own loopback bundle server, set up from the "host" object of the scenario
 * file. FromJson checks the whole description and turns it into rules: files given inline, a
 * folder, forced error statuses and replies that pause partway. Start then runs the server and
 * points the game's download settings at it, and Attach makes each frame wait for transfers that
 * are not held back. Pauses, Release and Requests serve the steps that follow. Start has to
 * succeed before Attach, Release or Requests is called, since they use the server it creates.
 */
#include "app/ScenarioHost.h"

#include <chrono>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <system_error>

#include "app/BundleServer.h"
#include "flow/LegacyAssetBundleManager.h"
#include "flow/LoadScenes.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Settings.h"
#include "platform/engine/net/WebRequestService.h"

namespace mirewind {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// How long one wait for a loopback transfer to move lasts, and how long a frame waits at most
// for the transfers the host does not hold to end.
constexpr int kHostFrameWaitMs = 20;
constexpr auto kHostTransferLimit = std::chrono::seconds(10);
// Only HTTP error codes can be forced, both ends included: 400 and 599 pass, 200 and 304 do not.
constexpr int kLeastHostStatus = 400;
constexpr int kMostHostStatus = 599;

// Writing the text as JSON escapes quotes and control characters, so a name with a line break in
// it still gives a message on one line.
std::string HostQuoted(std::string_view text) {
    return json(std::string(text)).dump();
}

// A name below the served root: segments of one or more characters, none of them "." or
// "..", no backslash, no leading slash.
bool PlainRelativeName(std::string_view name) {
    if (name.empty())
        return false;
    // Takes one segment per turn. "a/b" gives "a" and "b" and passes; "/a", "a//b" and "a/" each
    // produce an empty segment and are refused.
    size_t start = 0;
    while (true) {
        const size_t slash = name.find('/', start);
        const std::string_view segment = name.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find('\\') != std::string_view::npos ||
            segment.find('\0') != std::string_view::npos)
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

// Whether `inner` (canonical) is `outer` (canonical) or lies below it.
bool Inside(const fs::path& outer, const fs::path& inner) {
    // Compares whole path components, not characters, so "/srv/ab" is not inside "/srv/a". Both
    // paths must be canonical, or a link or ".." could make the answer wrong.
    auto [outerEnd, innerIt] =
        std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outerEnd == outer.end();
}

// Decodes the standard alphabet and answers nullopt for any other character, white space included.
// Padding is optional, as trailing "=" signs are dropped before the length is looked at.
std::optional<std::string> DecodeBase64(std::string_view text) {
    static const std::array<int, 256> values = [] {
        std::array<int, 256> table{};
        table.fill(-1);
        const std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < alphabet.size(); ++i)
            table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
        return table;
    }();
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // One character left over after the groups of four carries 6 bits, too few for a byte, so such
    // a length cannot be right.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0)
            return std::nullopt;
        // `count` is the number of bits not yet written out. For "QUI=" the values are 16, 20 and
        // 8: after two of them 12 bits are waiting, the upper 8 give 65 ("A") and 4 remain; the
        // third makes 10, which gives 66 ("B") and leaves 2. Bits left at the end are dropped.
        // Older bits shift out of the top of `bits`, which is harmless because it is unsigned and
        // the mask keeps only one byte.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

// The size of what the host serves at `path`, or nullopt when it serves nothing there.
std::optional<std::uint64_t> ServedSize(const BundleServer::Rules& rules, const fs::path& folder,
                                        const std::string& path) {
    // Inline files are looked up first, so their size counts even when the folder holds a file of
    // the same name.
    if (auto file = rules.files.find(path); file != rules.files.end())
        return file->second.size();
    // The server refuses every other form of a name, so a rule under it would never apply.
    if (folder.empty() || !PlainRelativeName(path))
        return std::nullopt;
    std::error_code ec;
    // canonical follows links, so Inside judges where the file really lies: a link that leads out
    // of the folder counts as nothing served. `folder` must already be canonical, as CheckFolder
    // leaves it.
    const fs::path real = fs::canonical(folder / path, ec);
    if (ec || !Inside(folder, real) || !fs::is_regular_file(real, ec))
        return std::nullopt;
    const auto size = fs::file_size(real, ec);
    if (ec)
        return std::nullopt;
    return size;
}

std::string CheckFolder(const json& value, const fs::path& scenarioFolder, fs::path& out) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty())
        return "\"folder\" of \"host\" must be the name of a folder beside the scenario file";
    const std::string& name = value.get_ref<const std::string&>();
    // One trailing slash is allowed, so "bundles/" is checked as "bundles". The test above has
    // ruled out an empty name, which front() and back() need.
    if (name.front() == '/' ||
        !PlainRelativeName(name.back() == '/' ? name.substr(0, name.size() - 1) : name))
        return fmt::format(
            "\"folder\" of \"host\" must be a relative path below the scenario file's folder, "
            "without \".\" or \"..\", not {}",
            HostQuoted(name));
    std::error_code ec;
    const fs::path base = fs::canonical(scenarioFolder, ec);
    if (ec)
        return "the scenario file's folder cannot be read";
    const fs::path real = fs::canonical(base / name, ec);
    if (ec || !fs::is_directory(real, ec))
        return fmt::format("\"folder\" of \"host\": no folder {} beside the scenario file",
                           HostQuoted(name));
    // The name was already checked for "..", so only a link can lead outside at this point.
    if (!Inside(base, real))
        return fmt::format(
            "\"folder\" of \"host\": {} leads out of the scenario file's folder through a link",
            HostQuoted(name));
    out = real;
    return {};
}

std::string CheckFiles(const json& value, BundleServer::Rules& rules) {
    if (!value.is_object())
        return "\"files\" of \"host\" must be an object of paths and their contents";
    for (const auto& [path, content] : value.items()) {
        if (!PlainRelativeName(path))
            return fmt::format(
                "\"files\" of \"host\": {} is not a plain relative name (segments without "
                "\".\", \"..\" or a backslash)",
                HostQuoted(path));
        // Demanding exactly one member is what lets content.begin() below stand for that member's
        // value, whichever of the two names it has.
        const bool text = content.is_object() && content.size() == 1 && content.contains("text");
        const bool base64 =
            content.is_object() && content.size() == 1 && content.contains("base64");
        if ((!text && !base64) || !content.begin()->is_string())
            return fmt::format(
                "\"files\" of \"host\": {} must be {{\"text\": \"...\"}} or "
                "{{\"base64\": \"...\"}}",
                HostQuoted(path));
        const std::string& written = content.begin()->get_ref<const std::string&>();
        if (text) {
            rules.files[path] = written;
            continue;
        }
        auto bytes = DecodeBase64(written);
        if (!bytes)
            return fmt::format("\"files\" of \"host\": {} is not valid base64", HostQuoted(path));
        rules.files[path] = std::move(*bytes);
    }
    return {};
}

}  // namespace

// Defined here, where BundleServer is a complete type, because destroying server_ needs its full
// definition.
ScenarioHost::~ScenarioHost() = default;

// Answers nullptr and fills `error` at the first problem. `error` must come in empty: with no
// "folder" nothing resets it, and a text left in it would be taken for a failure. Folder and files
// are read before "status" and "pauseAfter", since those may only name paths that the host serves.
std::unique_ptr<ScenarioHost> ScenarioHost::FromJson(const json& host,
                                                     const fs::path& scenarioFolder,
                                                     std::string& error) {
    if (!host.is_object()) {
        error = "\"host\" must be an object";
        return nullptr;
    }
    for (const auto& [key, value] : host.items()) {
        if (key != "folder" && key != "files" && key != "status" && key != "pauseAfter" &&
            key != "hostingInfo") {
            error = fmt::format("unknown member \"{}\" of \"host\"", key);
            return nullptr;
        }
    }
    if (!host.contains("folder") && !host.contains("files")) {
        error = "\"host\" serves a \"folder\", \"files\" or both";
        return nullptr;
    }
    fs::path folder;
    BundleServer::Rules rules;
    if (host.contains("folder"))
        error = CheckFolder(host["folder"], scenarioFolder, folder);
    if (error.empty() && host.contains("files"))
        error = CheckFiles(host["files"], rules);
    // A missing "hostingInfo" means true. The conditional yields a temporary, which the reference
    // keeps alive until the function ends.
    const json& hostingInfo = host.contains("hostingInfo") ? host["hostingInfo"] : json(true);
    if (error.empty() && !hostingInfo.is_boolean())
        error = "\"hostingInfo\" of \"host\" must be true or false";
    if (!error.empty())
        return nullptr;
    if (host.contains("status")) {
        const json& status = host["status"];
        if (!status.is_object()) {
            error = "\"status\" of \"host\" must be an object of paths and status codes";
            return nullptr;
        }
        for (const auto& [path, code] : status.items()) {
            // Compared as 64 bits before it is narrowed: 4294967700 is refused here, while cut
            // down to 32 bits it would pass as 404.
            if (!code.is_number_integer() || code.get<std::int64_t>() < kLeastHostStatus ||
                code.get<std::int64_t>() > kMostHostStatus) {
                error = fmt::format(
                    "\"status\" of \"host\": {} must be a status code from {} to {}, not {}",
                    HostQuoted(path), kLeastHostStatus, kMostHostStatus, code.dump());
                return nullptr;
            }
            // The hosting info need not be a file in the folder or among the inline ones, so it
            // may have a status without a served size, as long as the host offers it.
            const bool info = hostingInfo == true && path == BundleServer::kHostingInfo;
            if (!info && !ServedSize(rules, folder, path)) {
                error = fmt::format("\"status\" of \"host\": the host serves nothing at {}",
                                    HostQuoted(path));
                return nullptr;
            }
            rules.status[path] = code.get<int>();
        }
    }
    auto made = std::unique_ptr<ScenarioHost>(new ScenarioHost());
    if (host.contains("pauseAfter")) {
        const json& pauses = host["pauseAfter"];
        if (!pauses.is_object()) {
            error = "\"pauseAfter\" of \"host\" must be an object of paths and byte counts";
            return nullptr;
        }
        for (const auto& [path, bytes] : pauses.items()) {
            const auto size = ServedSize(rules, folder, path);
            if (!size) {
                error = fmt::format("\"pauseAfter\" of \"host\": the host serves nothing at {}",
                                    HostQuoted(path));
                return nullptr;
            }
            // The pause must fall before the end of the file, so that something is left to hold
            // back: a file of 100 bytes takes 0 to 99, and an empty file cannot be paused at all.
            if (!bytes.is_number_unsigned() || bytes.get<std::uint64_t>() >= *size) {
                error = fmt::format(
                    "\"pauseAfter\" of \"host\": {} must be a number of bytes below its size "
                    "{}, not {}",
                    HostQuoted(path), *size, bytes.dump());
                return nullptr;
            }
            // Relies on the statuses having been read already, so "pauseAfter" has to stay after
            // "status".
            if (rules.status.count(path)) {
                error = fmt::format(
                    "\"pauseAfter\" of \"host\": {} is answered with a status and has no body "
                    "to pause",
                    HostQuoted(path));
                return nullptr;
            }
            rules.pauseAfter[path] = bytes.get<std::uint64_t>();
        }
    }
    made->folder_ = std::move(folder);
    made->hostingInfo_ = hostingInfo.get<bool>();
    made->rules_ = std::move(rules);
    return made;
}

bool ScenarioHost::Start(engine::Settings& settings) {
    // rules_ is passed without being moved from, because Pauses and Release still read it later.
    server_ = std::make_unique<BundleServer>(folder_, hostingInfo_,
                                             BundleServer::LimitsFrom(settings), rules_);
    // Port 0 lets the system pick a free port, so the addresses below can only be built once the
    // server has started. When it fails, the settings stay untouched.
    if (!server_->Start(0))
        return false;
    // Every host the game asks for bundles: its web server, the cloud storage it falls back
    // on, and the download screen's audio bundle, as `play` points them at its own server.
    settings.Set(LoadScenes::kWebServerHostSetting, "127.0.0.1:" + std::to_string(server_->Port()));
    settings.Set(LoadScenes::kCloudStorageSetting, server_->BaseUrl());
    settings.Set(LegacyAssetBundleManager::kUrlSetting, server_->BaseUrl() + "/Android/audio");
    return true;
}

void ScenarioHost::Attach(engine::Runtime& runtime) const {
    // The system added below keeps this bare pointer, so the host and its server must live for as
    // long as the runtime goes on running frames.
    BundleServer* server = server_.get();
    // A transfer the host does not hold ends before the frame goes on, as `play` finishes its
    // loopback transfers between frames: what a file sees after N frames depends on the frames,
    // not on how soon the machine scheduled the host's thread. A held reply stays in flight.
    runtime.AddSystem(engine::Runtime::Phase::Arrivals, [&runtime, server] {
        auto& net = runtime.Service<engine::WebRequestService>();
        const auto giveUp = std::chrono::steady_clock::now() + kHostTransferLimit;
        // Held replies would never end by themselves, so they are subtracted: with three transfers
        // active and one held, the loop runs until one is left. Both counts are read again on each
        // turn, and the time limit keeps a stuck transfer from freezing the frame for good.
        while (net.ActiveCount() > static_cast<size_t>(server->Held()) &&
               std::chrono::steady_clock::now() < giveUp) {
            net.WaitForActivity(kHostFrameWaitMs);
            net.Poll();
        }
    });
}

bool ScenarioHost::Pauses(std::string_view path) const {
    return rules_.pauseAfter.find(path) != rules_.pauseAfter.end();
}

void ScenarioHost::Release(std::string_view path) {
    // An empty path means every path listed in "pauseAfter".
    if (!path.empty()) {
        server_->Release(path);
        return;
    }
    for (const auto& [paused, bytes] : rules_.pauseAfter)
        server_->Release(paused);
}

std::map<std::string, int, std::less<>> ScenarioHost::Requests() const {
    return server_->Requests();
}

}  // namespace mirewind
