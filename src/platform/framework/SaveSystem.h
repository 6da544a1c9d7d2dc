#pragma once

#include <filesystem>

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
class SaveSystem {
  public:
    static constexpr int kFormatVersion = 1;

    explicit SaveSystem(engine::Runtime& runtime);
    SaveSystem(const SaveSystem&) = delete;
    SaveSystem& operator=(const SaveSystem&) = delete;

    std::filesystem::path Folder() const;
    // The file of a slot; empty for a negative slot, which is no slot.
    std::filesystem::path SlotPath(int slot) const;

    // Each answers whether it did what it says; failures are logged.
    bool SaveGame(int slot);
    bool LoadGame(int slot);
    bool HasSave(int slot) const;
    bool DeleteSave(int slot);

    // What this run's saves and loads came to, for the summary of a session.
    int SavesWritten() const { return written_; }
    int SavesFailed() const { return failed_; }
    int Loads() const { return loads_; }

  private:
    engine::Runtime& runtime_;
    int written_ = 0;
    int failed_ = 0;
    int loads_ = 0;
};

}  // namespace mirewind::framework
