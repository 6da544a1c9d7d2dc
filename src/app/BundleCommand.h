#pragma once

#include <filesystem>
#include <iosfwd>

namespace mirewind {

// `mirewind bundle build CONTENT OUT`: builds the bundles the recipe CONTENT/bundles.json
// describes into OUT/PLATFORM/, then the catalogue bundle OUT/PLATFORM/PLATFORM listing each
// with the SHA-256 of its file and its dependencies.
//
// The recipe: {"platform": "Android", "bundles": [{"name", "scenes": [...], "templates":
// "used" | "all" | [...], "assets": [{"file", "type", "names": [...]}, ...],
// "dependencies": [...]}, ...]}. An asset selector takes every asset of the content's asset
// files that fits all the filters it gives (the asset file's name, the type, a list of
// names); one that fits nothing is an error, as is a scene or template that is not there.
// "used" templates are those the bundle's scenes name, and those these name in turn.
class BundleCommand {
  public:
    BundleCommand(std::filesystem::path content, std::filesystem::path out);

    // Progress goes to `out`, as one bar redrawn in place when `terminal`, else a line per
    // bundle; problems go to `err`. Answers the exit status.
    int Build(std::ostream& out, std::ostream& err, bool terminal) const;
    // Build on the standard streams, with the bar when standard output is a terminal.
    int Run() const;

  private:
    std::filesystem::path content_;
    std::filesystem::path out_;
};

}  // namespace mirewind
