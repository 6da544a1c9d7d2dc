#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mirewind {

// Runs part of a test in a child process that cannot write where the test says it cannot, the
// way a player's disk refuses: read-only files and folders stay read-only (root, which writes
// anyway, runs the child as the user "nobody"), and a full disk lets no file grow (the child's
// file size limit is 0). The body answers a text for the parent, which gets it back with the
// child's exit status; a body that throws or dies shows in the status.
class ConfinedChild {
  public:
    enum class Limit { ReadOnly, FullDisk };

    struct Result {
        int status = -1;  // the child's exit status; -1 when it did not exit by itself
        std::string text;
    };

    // The ways a player's disk refuses a file: read-only in a writable folder, in a read-only
    // folder, on a full disk.
    struct Disk {
        const char* what;
        Limit limit;
        bool folderWritable;
    };
    static const std::vector<Disk>& UnwritableDisks();

    static Result Run(Limit limit, const std::function<std::string()>& body);
    // Makes `file` in `folder` as `disk` has it, for a child run with the disk's limit.
    static void Lay(const Disk& disk, const std::string& folder, const std::string& file);
    // Makes `path` and everything under it readable by anyone and, with `writable` false,
    // writable by no one but root, as a read-only folder is.
    static void Share(const std::string& path, bool writable);
};

}  // namespace mirewind
