#pragma once

#include <filesystem>
#include <string>

namespace mirewind {

// What a recorded session depends on besides its inputs: the program that played it and the
// content it played, each as one string to compare.
class BuildIdentity {
  public:
    // The running program: its version and the build id the linker gave it (or, where it
    // has none, the SHA-256 of its file), so two builds of different code never match.
    static const std::string& Program();
    // The SHA-256 over the names and bytes of every file of the content folder and of the
    // built bundles' folder, in name order; empty when a folder cannot be read.
    static std::string Content(const std::filesystem::path& content,
                               const std::filesystem::path& bundles);
};

}  // namespace mirewind
