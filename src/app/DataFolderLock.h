#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace mirewind {

// One session's hold on a data folder (the store, the saves, the download cache): an advisory
// lock on the file kFileName in the folder, held while the object lives, with the holder's
// process id written in the file so that a second session can say who has the folder. The
// lock is the system's, so a session that ends in any way, killed included, lets it go; the
// file stays (removing it would let two sessions lock two different files of one name).
class DataFolderLock {
  public:
    static constexpr std::string_view kFileName = "session.lock";

    // Null, with `refusal` saying so, when another process holds the folder: "the data folder
    // DIR is in use by another session (process PID)". A folder where the lock file cannot be
    // made at all (read-only) is not refused: nothing can be written there by anyone, and
    // the session says so on its own.
    static std::unique_ptr<DataFolderLock> Take(const std::filesystem::path& folder,
                                                std::string* refusal);

    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False when the lock file could not be made, so nothing is held.
    bool Held() const { return fd_ >= 0; }

  private:
    explicit DataFolderLock(int fd) : fd_(fd) {}

    int fd_ = -1;
};

}  // namespace mirewind
