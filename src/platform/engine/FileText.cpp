/*
 * Reads a whole file into memory under a size limit and sorts the outcome into text, missing or an
 * error. Type and size are checked on the open descriptor and not on the path, so the file checked
 * is the file read. After a successful open every branch runs on to the one close at the end.
 */
#include "platform/engine/FileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace mirewind::engine {

FileText FileText::Read(const std::filesystem::path& file, std::size_t maxBytes) {
    FileText out;
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        out.missing = errno == ENOENT || errno == ENOTDIR;
        if (!out.missing)
            out.error = std::string("cannot open it: ") + std::strerror(errno);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.error = std::string("cannot read it: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        out.error = "not a regular file";
    } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        out.error =
            "it is " + std::to_string(st.st_size) + " bytes, more than " + std::to_string(maxBytes);
    } else {
        // One byte past the limit tells a file that grew since the check.
        std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            // A signal that interrupts the read is no failure; the same read is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                out.error = std::string("cannot read it: ") + std::strerror(errno);
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
            if (got > maxBytes) {
                out.error = "it grew past " + std::to_string(maxBytes) + " bytes";
                break;
            }
            // Reached when the file outgrew its reported size but not the limit. A 10-byte file
            // starts with an 11-byte buffer; if all 11 fill up, it doubles to 22 and reading goes
            // on.
            if (got == text.size())
                text.resize(text.size() * 2);
        }
        // Text is set only after a clean end, so a partial read is not handed out.
        if (out.error.empty()) {
            text.resize(got);
            out.text = std::move(text);
        }
    }
    ::close(fd);
    return out;
}

}  // namespace mirewind::engine
