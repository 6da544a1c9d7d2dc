#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirewind::engine {

enum class ContentKind { Scene, Template, Asset };

struct ContentFile {
    std::string label;  // where the text came from, for error messages
    std::string text;
};

// Where scene, template and asset files come from: the content folder, or a downloaded
// bundle. Names are plain names, never paths.
class ContentSource {
  public:
    virtual ~ContentSource() = default;
    virtual std::optional<ContentFile> Read(ContentKind kind, std::string_view name) const = 0;
    virtual std::vector<std::string> List(ContentKind kind) const = 0;
    // A block of bytes kept beside the content (a bundle's "bytes" entries); none by default.
    virtual std::optional<std::string> ReadBytes(std::string_view) const { return std::nullopt; }
};

// A name that may stand for a file: not empty, bounded, no separators, no "..", no NUL.
bool IsPlainName(std::string_view name);
// A name from outside as a message shows it: in quotes, with quotes, backslashes, NUL and
// other control characters escaped (a refused name cannot break or forge a log line), and cut
// to its first 64 characters.
std::string QuotedName(std::string_view name);

// content/scenes/NAME.json, content/templates/NAME.json, content/assets/NAME.json
class ContentFolder : public ContentSource {
  public:
    explicit ContentFolder(std::filesystem::path root) : root_(std::move(root)) {}
    const std::filesystem::path& Root() const { return root_; }

    std::optional<ContentFile> Read(ContentKind kind, std::string_view name) const override;
    std::vector<std::string> List(ContentKind kind) const override;

  private:
    std::filesystem::path Folder(ContentKind kind) const;
    std::filesystem::path root_;
};

}  // namespace mirewind::engine
