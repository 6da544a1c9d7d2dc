#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/engine/OrderedWriter.h"

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

// Save slots of the global variables (a runtime service): one JSON file per slot in the
// settings' "saves.folder" (default Settings::DataHome()/saves), named after the slot number
// only. A save replaces its file atomically: an interrupted save leaves the old one whole.
//
// Loading applies the saved values to the declared globals and pushes them to their links;
// an entry for an ID that is not declared, or of another type, is skipped with a warning. A
// damaged or partial file is logged as an error naming it and changes nothing.
//
// A queued save (QueueSave) makes its text at once, with the values of that moment, and leaves
// the durable write (temp file, flush, rename, flush of the folder) to a writer thread of its
// own, so that a frame that saves does not wait for the disk. The writes are done in the order
// they were queued. Every other call first waits for the queued writes, so none of them sees
// an older file than the last one saved, and the end of the save system waits for them too:
// nothing queued is lost on the way out. Called from one thread, the frame's.
class SaveSystem {
  public:
    static constexpr int kFormatVersion = 1;

    explicit SaveSystem(engine::Runtime& runtime);
    SaveSystem(const SaveSystem&) = delete;
    SaveSystem& operator=(const SaveSystem&) = delete;
    ~SaveSystem();

    std::filesystem::path Folder() const;
    // The file of a slot; empty for a negative slot, which is no slot.
    std::filesystem::path SlotPath(int slot) const;

    // Each answers whether it did what it says; failures are logged. SaveGame writes after
    // the queued writes, before it answers.
    bool SaveGame(int slot);
    bool LoadGame(int slot);
    bool HasSave(int slot) const;
    bool DeleteSave(int slot);
    // Saves without waiting for the disk; how the write went is logged when it ends and
    // counted in SavesWritten() or SavesFailed(). A slot that is no slot fails at once.
    void QueueSave(int slot);
    // Returns once every queued write has ended.
    void WaitForWrites() const;

    // What this run's saves and loads came to, for the summary of a session; the counts of
    // saves wait for the queued writes first, so they do not depend on when those end.
    int SavesWritten() const;
    int SavesFailed() const;
    int Loads() const { return loads_; }

  private:
    struct Write {
        int slot = 0;
        std::filesystem::path file;
        std::string text;
    };

    // The save of the globals as they are now; false (logged and counted) for no slot.
    bool MakeWrite(int slot, Write& write);
    bool Commit(const Write& write);

    engine::Runtime& runtime_;
    mutable std::mutex mutex_;
    // Guarded by mutex_: the counts the writer adds to.
    int written_ = 0;
    int failed_ = 0;
    int loads_ = 0;
    // Its thread is started by the first queued save, so that a run that never queues one has
    // none; declared last, so that its end, which waits for the queued writes, comes first.
    engine::OrderedWriter writer_;
};

}  // namespace mirewind::framework
