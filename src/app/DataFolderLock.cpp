#include "app/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

namespace mirewind {

namespace {

// The holder's process id as it wrote it, or "another process" when the file says nothing
// usable: the file is anyone's to write, so only a plain number is taken from it.
std::string Holder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
    long pid = 0;
    if (n > 0) {
        auto [end, ec] = std::from_chars(text, text + n, pid);
        if (ec == std::errc() && pid > 0 && (end == text + n || *end == '\n'))
            return "process " + std::to_string(pid);
    }
    return "another process";
}

}  // namespace

std::unique_ptr<DataFolderLock> DataFolderLock::Take(const std::filesystem::path& folder,
                                                     std::string* refusal) {
    const std::filesystem::path file = folder / kFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return std::unique_ptr<DataFolderLock>(new DataFolderLock(-1));
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (refusal)
            *refusal = "the data folder " + folder.string() + " is in use by another session (" +
                       Holder(fd) + ")";
        ::close(fd);
        return nullptr;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Should the id not be written, the lock holds all the same; only the holder's name is
    // missing from the refusal another session gives.
    [[maybe_unused]] const bool named =
        ::ftruncate(fd, 0) == 0 &&
        ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() {
    if (fd_ < 0)
        return;
    // The id goes before the lock does, so no one reads a holder that is gone.
    [[maybe_unused]] int cleared = ::ftruncate(fd_, 0);
    ::close(fd_);
}

}  // namespace mirewind
