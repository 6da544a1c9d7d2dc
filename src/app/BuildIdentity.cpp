/*
 * Reduces the running program and the content it plays to two strings that can be compared for
 * equality. The program's string comes from walking the ELF notes loaded in memory, with a hash of
 * the executable as the fallback, and is worked out once. The content's string is worked out
 * afresh on each call, by feeding the sorted files of both folders through one digest.
 */
#include "app/BuildIdentity.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/bundle/Sha256.h"

namespace mirewind {

namespace {

namespace fs = std::filesystem;

// The GNU build id note of the main program (the first object dl_iterate_phdr visits), as hex.
int FindBuildIdNote(dl_phdr_info* info, size_t, void* found) {
    auto& hex = *static_cast<std::string*>(found);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
        const unsigned char* end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const unsigned char* name = at + sizeof note;
            const unsigned char* desc = name + ((note.n_namesz + 3) & ~3u);
            // Name and descriptor are each padded to four bytes in a note, so a descriptor of 5
            // bytes moves `next` on by 8. A note that would run past the segment ends the walk
            // before its name or bytes are read.
            const unsigned char* next = desc + ((note.n_descsz + 3) & ~3u);
            if (next > end)
                break;
            // The name's length of 4 counts its closing null, which the comparison covers as well.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(name, "GNU", 4) == 0) {
                for (ElfW(Word) k = 0; k < note.n_descsz; ++k)
                    hex += fmt::format("{:02x}", desc[k]);
                return 1;
            }
            at = next;
        }
    }
    return 1;  // only the main program counts
}

// Every regular file under `folder`, by its path relative to it, in name order.
bool FilesIn(const fs::path& folder, std::vector<fs::path>& files) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(fs::relative(it->path(), folder, ec));
    }
    // Directory iteration has no set order; without the sort the same files could give different
    // digests.
    std::sort(files.begin(), files.end());
    return !ec;
}

}  // namespace

const std::string& BuildIdentity::Program() {
    static const std::string identity = [] {
        std::string id;
        dl_iterate_phdr(FindBuildIdNote, &id);
        if (id.empty())
            id = engine::Sha256::FileHex("/proc/self/exe").value_or("unknown");
        return fmt::format("mirewind {} {}", MIREWIND_VERSION, id);
    }();
    return identity;
}

std::string BuildIdentity::Content(const fs::path& content, const fs::path& bundles) {
    engine::Sha256 digest;
    for (const fs::path& folder : {content, bundles}) {
        std::vector<fs::path> files;
        if (!FilesIn(folder, files))
            return "";
        // Marks where each folder starts, so moving a file from one folder to the other changes
        // the digest.
        digest.Update("folder");
        for (const fs::path& file : files) {
            std::ifstream in(folder / file, std::ios::binary);
            if (!in)
                return "";
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            // The length goes in ahead of the bytes, so file boundaries count: a file `a` of 3
            // bytes feeds "a", "3" and then its bytes, and no other split of the same bytes reads
            // alike.
            digest.Update(fmt::format("{}\n{}\n", file.generic_string(), bytes.size()));
            digest.Update(bytes);
        }
    }
    return digest.FinishHex();
}

}  // namespace mirewind
