/*
 * Wraps OpenSSL's EVP digest interface to give SHA-256 as lowercase hex. One context lives as long
 * as the object; Update feeds it and FinishHex reads the result out, while Hex and FileHex run
 * that same sequence on a local object.
 */
#include "platform/engine/bundle/Sha256.h"

#include <openssl/evp.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace mirewind::engine {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(ctx_);
}

void Sha256::Update(std::string_view bytes) {
    EVP_DigestUpdate(ctx_, bytes.data(), bytes.size());
}

std::string Sha256::FinishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_, digest, &length);
    // A finalised context takes no more data until it is initialised again.
    EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xa7 becomes 'a', then '7'.
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0xf]);
    }
    return hex;
}

std::string Sha256::Hex(std::string_view bytes) {
    Sha256 hash;
    hash.Update(bytes);
    return hash.FinishHex();
}

std::optional<std::string> Sha256::FileHex(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + file.string();
        return std::nullopt;
    }
    Sha256 hash;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short, so gcount decides: 70000 bytes arrive as 65536 and
        // then 4464.
        hash.Update(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
    }
    // Reaching the end also stops the loop; only badbit means that reading failed.
    if (in.bad()) {
        if (error)
            *error = "cannot read " + file.string();
        return std::nullopt;
    }
    return hash.FinishHex();
}

}  // namespace mirewind::engine
