#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace mirewind::engine {

// SHA-256 as lowercase hex, of bytes given in pieces, of a string, or of a file.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(std::string_view bytes);
    // The digest of everything given; the hash starts over afterwards.
    std::string FinishHex();

    static std::string Hex(std::string_view bytes);
    // Nothing, with `error` set, when the file cannot be read.
    static std::optional<std::string> FileHex(const std::filesystem::path& file,
                                              std::string* error = nullptr);

  private:
    evp_md_ctx_st* ctx_;
};

}  // namespace mirewind::engine
