#pragma once

#include <zip.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace mirewind::engine::test {

// A zip archive with exactly the entries given, names and all, for bundles no writer of ours
// would make.
inline std::string RawZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_source_keep(target);
    for (const auto& [name, data] : entries) {
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    }
    zip_close(archive);
    std::string bytes;
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(zip_source_tell(target)));
    zip_source_seek(target, 0, SEEK_SET);
    zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

// Rewrites the uncompressed size an archive claims for `name`, in its local header and in the
// central directory alike, leaving the data as it was.
inline void ClaimSize(std::string& zip, const std::string& name, uint32_t size) {
    auto patch = [&](const char* signature, size_t nameAt, size_t sizeAt) {
        for (size_t at = zip.find(signature, 0, 4); at != std::string::npos;
             at = zip.find(signature, at + 4, 4)) {
            if (zip.compare(at + nameAt, name.size(), name) != 0)
                continue;
            for (int i = 0; i < 4; ++i)
                zip[at + sizeAt + i] = static_cast<char>((size >> (8 * i)) & 0xff);
        }
    };
    patch("PK\x03\x04", 30, 22);
    patch("PK\x01\x02", 46, 24);
}

}  // namespace mirewind::engine::test
