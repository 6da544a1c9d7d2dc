#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirewind {

// The secret a page must show to reach a `play --web` session: 16 bytes from OpenSSL's
// generator, as 32 hexadecimal digits. Compared in constant time, so that how long a refusal
// takes says nothing of how much of a guess was right.
class WebToken {
  public:
    // Nothing when the generator cannot give random bytes.
    static std::optional<WebToken> Generate();
    explicit WebToken(std::string hex) : hex_(std::move(hex)) {}

    const std::string& Hex() const { return hex_; }
    bool Matches(std::string_view candidate) const;

  private:
    std::string hex_;
};

}  // namespace mirewind
