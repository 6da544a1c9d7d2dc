/*
 * Saves the global variables as one JSON file per slot and reads them back. MakeWrite gathers the
 * values into text on the calling thread, and Commit puts that text on disk, at once for SaveGame
 * or through the writer for QueueSave. Loading, deleting, looking for a save and saving directly
 * first wait for queued writes, so they find the files as the last save left them. The counts of
 * written and failed saves are shared with the writer thread under mutex_.
 */
#include "platform/framework/SaveSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/engine/JsonText.h"
#include "platform/engine/Log.h"
#include "platform/engine/ReadContext.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/GameVariable.h"
#include "platform/framework/Variables.h"

namespace mirewind::framework {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormat = "mirewind-save";
// Far above any real save; a file this big is not one of ours.
constexpr std::uintmax_t kMaxSaveBytes = 16u * 1024u * 1024u;

// Collects the faults of one saved entry, which is then skipped.
class EntryContext : public engine::ReadContext {
  public:
    void Error(const std::string& path, const std::string& message) override {
        errors.push_back(path + ": " + message);
    }
    void ResolveObject(const nlohmann::json&, const std::string& path,
                       std::function<std::string(engine::GameObject*)>) override {
        // Recorded as a fault like any other, so an entry that asks for an object is reported.
        Error(path, "a save refers to no objects");
    }
    std::shared_ptr<engine::Asset> FindAsset(const engine::TypeInfo&, std::string_view) override {
        return nullptr;
    }
    std::vector<std::string> errors;
};

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    // write may take only part of the text. Of 100 bytes it may accept 60, and the next round then
    // offers the remaining 40.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The text goes to a temp file beside `file`, reaches the disk, and only then takes the
// file's name, so a crash at any point leaves either the old save or the new one.
bool WriteAtomically(const fs::path& file, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "cannot create the folder: " + ec.message();
        return false;
    }
    // The temp file sits in the same folder because rename replaces a file in one step only within
    // one file system.
    fs::path temp = file;
    temp += ".tmp";
    // O_TRUNC clears what an interrupted save may have left under this name, and O_NOFOLLOW
    // refuses a symbolic link there.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = Reason("cannot open the temp file");
        return false;
    }
    bool ok = WriteAll(fd, text);
    if (!ok)
        error = Reason("cannot write the temp file");
    else if (::fsync(fd) != 0) {
        ok = false;
        error = Reason("cannot flush the temp file");
    }
    // The descriptor is closed even after a failure, but a close error is reported only when no
    // earlier one explains what went wrong.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = Reason("cannot close the temp file");
    }
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = Reason("cannot replace the save");
    }
    // Every failure up to and including the rename ends here, with the file under the save's own
    // name untouched.
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename is durable once the folder's entry is on disk too.
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or flush the folder is not counted as a failed save, since the new file
    // already has its name.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The whole file, or nullopt (with `error`) when it cannot be read or is too big.
std::optional<std::string> ReadFile(const fs::path& file, std::string& error) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec) {
        error = "cannot read it: " + ec.message();
        return std::nullopt;
    }
    // Checked before reading, so an oversized file is never pulled into memory.
    if (size > kMaxSaveBytes) {
        error = "it is " + std::to_string(size) + " bytes, more than a save can be";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open it";
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error = "cannot read it";
        return std::nullopt;
    }
    return text;
}

// What is wrong with the file as a whole; empty when it is a save of ours.
std::string CheckStructure(const nlohmann::json& j) {
    if (!j.is_object())
        return "not a JSON object";
    auto format = j.find("format");
    if (format == j.end() || *format != kFormat)
        return std::string("no \"format\": \"") + kFormat + "\"";
    auto version = j.find("version");
    // The integer test comes first because the JSON library compares numbers by value: 2.0 would
    // equal 2.
    if (version == j.end() || !version->is_number_integer())
        return "no format version";
    if (*version != SaveSystem::kFormatVersion)
        return "format version " + version->dump() + " is not supported";
    auto globals = j.find("globals");
    if (globals == j.end() || !globals->is_array())
        return "no list of \"globals\"";
    return {};
}

}  // namespace

SaveSystem::SaveSystem(engine::Runtime& runtime) : runtime_(runtime) {}

SaveSystem::~SaveSystem() = default;

fs::path SaveSystem::Folder() const {
    return runtime_.GetSettings().Folder("saves.folder", "saves");
}

fs::path SaveSystem::SlotPath(int slot) const {
    // An empty path is how the callers learn that a slot does not exist. Slot 3 is "slot-3.json"
    // in the saves folder.
    if (slot < 0)
        return {};
    return Folder() / ("slot-" + std::to_string(slot) + ".json");
}

// Does all the work that needs the runtime, so that Commit can run on another thread with nothing
// but the finished text. A bad slot counts as a failed save.
bool SaveSystem::MakeWrite(int slot, Write& write) {
    write.file = SlotPath(slot);
    if (write.file.empty()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++failed_;
        }
        engine::Log::Error("save: there is no save slot {}", slot);
        return false;
    }
    write.slot = slot;
    Variables& variables = runtime_.Service<Variables>();
    // The IDs are copied first so that no walk over the globals is open while they are refreshed
    // and written out. One that can no longer be found is left out.
    std::vector<int> ids;
    for (const auto& [id, v] : variables.Globals())
        ids.push_back(id);
    auto globals = nlohmann::json::array();
    for (int id : ids) {
        if (GameVariable* v = variables.FindGlobal(id)) {
            v->Refresh();
            globals.push_back(v->ToJson());
        }
    }
    nlohmann::json root = {
        {"format", kFormat}, {"version", kFormatVersion}, {"globals", std::move(globals)}};
    // A text that is not valid UTF-8 (from a link, say) must not stop the save.
    write.text = root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return true;
}

// Runs on the writer thread for a queued save, so it touches nothing of the runtime.
bool SaveSystem::Commit(const Write& write) {
    std::string error;
    const bool ok = WriteAtomically(write.file, write.text, error);
    {
        // Only the counter is under the lock, not the slow disk work, so readers of the counts are
        // not held up by it.
        std::lock_guard<std::mutex> lock(mutex_);
        ++(ok ? written_ : failed_);
    }
    if (ok)
        engine::Log::Info("save: slot {} written to {}", write.slot, write.file.string());
    else
        engine::Log::Error("save: cannot write {}: {}; the previous save stays",
                           write.file.string(), error);
    return ok;
}

bool SaveSystem::SaveGame(int slot) {
    // A queued older save must finish first, or it could land after this one and replace it. Both
    // would also use the same temp file for the same slot.
    WaitForWrites();
    Write write;
    return MakeWrite(slot, write) && Commit(write);
}

void SaveSystem::QueueSave(int slot) {
    // Shared with the queued job, which may run after this method has returned.
    auto write = std::make_shared<Write>();
    if (!MakeWrite(slot, *write))
        return;
    if (!writer_.Queue([this, write] { Commit(*write); }))
        engine::Log::Warning("save: no thread to write on; slot {} was written now", slot);
}

void SaveSystem::WaitForWrites() const {
    writer_.Wait();
}

int SaveSystem::SavesWritten() const {
    // The wait must come before the lock: Commit takes the same mutex, so waiting while holding it
    // would never end.
    WaitForWrites();
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

int SaveSystem::SavesFailed() const {
    WaitForWrites();
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

bool SaveSystem::LoadGame(int slot) {
    WaitForWrites();
    fs::path file = SlotPath(slot);
    if (file.empty()) {
        engine::Log::Error("save: there is no save slot {}", slot);
        return false;
    }
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        engine::Log::Warning("save: slot {} has no save ({})", slot, file.string());
        return false;
    }
    std::string error;
    auto text = ReadFile(file, error);
    nlohmann::json root;
    if (text) {
        root = engine::ParseJsonText(*text, &error);
        if (!root.is_discarded())
            error = CheckStructure(root);
    }
    // Faults of the file as a whole, from reading, parsing or its structure, meet here before any
    // variable has been touched, so a rejected file changes nothing.
    if (!error.empty()) {
        engine::Log::Error("save: {} is damaged ({}); ignored", file.string(), error);
        return false;
    }

    Variables& variables = runtime_.Service<Variables>();
    const auto& entries = root["globals"];
    // Entries stand alone: one that cannot be read, names an undeclared variable or has another
    // type is skipped and the rest still load. Globals the save does not mention are not touched
    // here.
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string path = engine::fields::Child("/globals", i);
        // A fresh context for each entry keeps the faults of one from being reported for the next.
        // Only the first fault is logged.
        EntryContext ctx;
        auto saved = GameVariable::FromJson(entries[i], ctx, path);
        if (!saved) {
            engine::Log::Warning("save: {}: {}; entry skipped", file.string(),
                                 ctx.errors.empty() ? path : ctx.errors.front());
            continue;
        }
        GameVariable* target = variables.FindGlobal(saved->id);
        if (!target) {
            engine::Log::Warning("save: {}: {}: global variable {} is not declared; skipped",
                                 file.string(), path, saved->id);
            continue;
        }
        if (!target->SetValueFrom(*saved)) {
            engine::Log::Warning(
                "save: {}: {}: global variable {} is {}, the save holds {}; skipped", file.string(),
                path, saved->id, GameVariable::TypeName(target->type),
                GameVariable::TypeName(saved->type));
            continue;
        }
        // Reached only once the value has been accepted, so a skipped entry pushes nothing.
        target->Push();
    }
    // Counts as a load even if some or all entries were skipped.
    ++loads_;
    engine::Log::Info("save: slot {} loaded from {}", slot, file.string());
    return true;
}

bool SaveSystem::HasSave(int slot) const {
    WaitForWrites();
    fs::path file = SlotPath(slot);
    std::error_code ec;
    // With the error code passed, a file that cannot be examined answers false instead of
    // throwing.
    return !file.empty() && fs::is_regular_file(file, ec);
}

bool SaveSystem::DeleteSave(int slot) {
    WaitForWrites();
    fs::path file = SlotPath(slot);
    if (file.empty()) {
        engine::Log::Error("save: there is no save slot {}", slot);
        return false;
    }
    std::error_code ec;
    fs::path temp = file;
    temp += ".tmp";
    // Removes a temp file left by an interrupted save. Its result is not looked at, as the next
    // call sets `ec` anew.
    fs::remove(temp, ec);
    bool removed = fs::remove(file, ec);
    if (ec) {
        engine::Log::Error("save: cannot delete {}: {}", file.string(), ec.message());
        return false;
    }
    if (removed)
        engine::Log::Info("save: slot {} deleted", slot);
    // False without an error means that the slot had no save to delete.
    return removed;
}

}  // namespace mirewind::framework
