/*
 * Runs a function in a forked child whose file writes are refused, and brings its text back over a
 * pipe. Lay sets the modes on disk beforehand; Run forks, confines the child and calls the body
 * there, so the limit and the dropped user never touch the parent. What the body changes in memory
 * stays in the child.
 */
#include "reliability/ConfinedChild.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace mirewind {

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kConfineFailed = 120;
constexpr int kBodyThrew = 121;

bool Confine(ConfinedChild::Limit limit) {
    if (limit == ConfinedChild::Limit::FullDisk) {
        // Past the limit a write fails with EFBIG instead of raising SIGXFSZ, as a full disk
        // fails with ENOSPC.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, 0};
        return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    if (::geteuid() != 0)
        return true;
    // Groups go first and the user last: once setuid has given up root, the process may no longer
    // change its groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

}  // namespace

const std::vector<ConfinedChild::Disk>& ConfinedChild::UnwritableDisks() {
    static const std::vector<Disk> disks = {
        {"read-only file", Limit::ReadOnly, true},
        {"read-only folder", Limit::ReadOnly, false},
        {"full disk", Limit::FullDisk, true},
    };
    return disks;
}

void ConfinedChild::Lay(const Disk& disk, const std::string& folder, const std::string& file) {
    // The folder goes first because Share walks its contents; the other way round, a writable
    // folder would give the file its write bits back.
    Share(folder, disk.folderWritable);
    Share(file, false);
}

ConfinedChild::Result ConfinedChild::Run(Limit limit, const std::function<std::string()>& body) {
    Result result;
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (child == 0) {
        ::close(fds[0]);
        if (!Confine(limit))
            ::_exit(kConfineFailed);
        std::string text;
        try {
            text = body();
        } catch (...) {
            ::_exit(kBodyThrew);
        }
        // A pipe may take only part of a text at a time. The file size limit does not apply to
        // pipes.
        for (size_t done = 0; done < text.size();) {
            ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    char buffer[4096];
    // Reads to the end before waiting for the child: a text larger than the pipe holds would
    // otherwise block the child's write while the parent waits for its exit.
    for (;;) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void ConfinedChild::Share(const std::string& path, bool writable) {
    namespace fs = std::filesystem;
    using fs::perms;
    std::error_code ec;
    auto apply = [&](const fs::path& p) {
        bool folder = fs::is_directory(p, ec);
        // The mode replaces the old one: a folder ends as 0555 or 0777, a file as 0444 or 0666.
        perms mode = perms::owner_read | perms::group_read | perms::others_read;
        if (folder)
            mode |= perms::owner_exec | perms::group_exec | perms::others_exec;
        if (writable)
            mode |= perms::owner_write | perms::group_write | perms::others_write;
        fs::permissions(p, mode, ec);
    };
    apply(path);
    if (fs::is_directory(path, ec)) {
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            apply(it->path());
    }
}

}  // namespace mirewind
