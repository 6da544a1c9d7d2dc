/*
 * Makes the session token as lower-case hex and compares candidates with it.
 */
#include "app/WebToken.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>

namespace mirewind {

std::optional<WebToken> WebToken::Generate() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return std::nullopt;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        // High digit first: 0xa7 becomes "a7".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
    }
    return WebToken(std::move(hex));
}

bool WebToken::Matches(std::string_view candidate) const {
    // An empty token matches nothing; sizes must agree first because the comparison reads the same
    // length from both.
    return !hex_.empty() && candidate.size() == hex_.size() &&
           CRYPTO_memcmp(candidate.data(), hex_.data(), hex_.size()) == 0;
}

}  // namespace mirewind
