#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace mirewind::engine {

// A whole file read from outside, or why it was not.
struct FileText {
    std::optional<std::string> text;
    // Nothing is there: no file, or no folder on the way.
    bool missing = false;
    // Why it was refused or could not be read ("not a regular file", "it is N bytes, more
    // than M"); empty when it was read or is missing.
    std::string error;

    // Reads `file` whole when it is a regular file of at most `maxBytes`. A FIFO, a device
    // (/dev/zero) or a folder is refused without a byte read: reading one blocks for ever
    // or never ends.
    static FileText Read(const std::filesystem::path& file, std::size_t maxBytes);
};

}  // namespace mirewind::engine
