#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/AssetDatabase.h"
#include "platform/engine/ContentSource.h"
#include "platform/engine/GameObject.h"

namespace mirewind::engine {

class ReadContext;
class Runtime;
class Scene;

// A scene file read, checked and built into objects that are not yet in the world.
struct PreparedScene {
    std::string name;
    std::string label;
    std::vector<std::shared_ptr<GameObject>> roots;
    nlohmann::json sections = nlohmann::json::object();
};

// A scene file's text as its source gave it, and the JSON it reads as.
struct SceneDocument {
    std::string label;
    std::string text;
    nlohmann::json json;
    // Why the text is not JSON, or "".
    std::string unreadable;
};

// A top-level member of scene files that another layer owns ("variables" for the
// framework): checked with the rest of the file, applied to the scene before its objects.
struct SceneSection {
    std::function<void(const nlohmann::json&, ReadContext&, const std::string&)> validate;
    std::function<void(Scene&, const nlohmann::json&)> apply;
};

// Reads scene, template and asset files through the content sources and the registry. A
// file is checked whole before anything of it reaches the world: an unknown type or field,
// a value of the wrong kind or a reference that does not resolve is an error naming the file
// and the JSON path, and the file is not loaded.
//
// A file makes kMaxObjectsPerFile objects at most, counting those of the templates it copies:
// ten templates that each hold ten of the next would otherwise make 10^9 objects from a few
// hundred bytes.
class SceneLoader {
  public:
    static constexpr size_t kMaxObjectsPerFile = 250000;

    explicit SceneLoader(Runtime& runtime);

    void AddSource(std::shared_ptr<ContentSource> source);
    // Templates already built from it stay: objects made from them may still refer to them.
    void RemoveSource(const ContentSource* source);
    const std::vector<std::shared_ptr<ContentSource>>& Sources() const { return sources_; }
    std::optional<ContentFile> Read(ContentKind kind, std::string_view name) const;
    // A block of bytes of that name from the newest source that has one (a bundle's).
    std::optional<std::string> ReadBytes(std::string_view name) const;

    // Document and PrepareDocument at once.
    std::optional<PreparedScene> Prepare(std::string_view name);
    std::optional<PreparedScene> PrepareText(std::string_view name, const std::string& label,
                                             const std::string& text);
    // The scene file of that name, read and parsed; nullptr, after its log lines, for a refused
    // name or a file no source has. The documents of the last few scenes are kept: a scene
    // opened again from the very same text gets the same document, unparsed again.
    std::shared_ptr<const SceneDocument> Document(std::string_view name);
    // Checks and builds a parsed scene file.
    std::optional<PreparedScene> PrepareDocument(std::string_view name,
                                                 const SceneDocument& document);

    // A parsed scene file checked and built in two calls, so that a load can spread the work
    // over two frames. The document must outlive the preparation, and the loader too.
    class Preparation;
    std::unique_ptr<Preparation> StartPrepare(std::string_view name, const SceneDocument& document);
    // Checks and builds the first members of the file, up to about half of its objects: false,
    // after the log lines of every error in the file, when what it read holds one (the rest is
    // then checked at once, so that the errors are those a whole preparation reports).
    bool PrepareFirstHalf(Preparation& preparation);
    // Checks and builds the rest, then resolves the references.
    std::optional<PreparedScene> FinishPrepare(Preparation& preparation);
    // The template's detached root, built once and shared; nullptr when it fails.
    std::shared_ptr<GameObject> Template(std::string_view name);
    // The objects a copy of the built template makes (0 for one not built).
    size_t TemplateObjects(std::string_view name) const;
    AssetDatabase& Assets() { return assets_; }

    // Errors of the last file that failed, as "file: /json/path: message".
    const std::vector<std::string>& LastErrors() const { return lastErrors_; }

    static void RegisterSection(std::string name, SceneSection section);
    static const SceneSection* FindSection(std::string_view name);

  private:
    friend class AssetDatabase;
    friend class LoadContext;

    struct BuiltTemplate {
        std::shared_ptr<GameObject> root;
        size_t objects = 0;
    };

    // Held while a scene or template is read: the templates that failed in it are
    // remembered until the outermost one ends.
    class LoadScope {
      public:
        explicit LoadScope(SceneLoader& loader);
        ~LoadScope();
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;

      private:
        SceneLoader& loader_;
    };

    BuiltTemplate BuildTemplate(std::string_view name);
    void Report(const std::string& what, const std::vector<std::string>& errors);

    Runtime& runtime_;
    std::vector<std::shared_ptr<ContentSource>> sources_;
    AssetDatabase assets_;
    std::unordered_map<std::string, BuiltTemplate> templates_;
    std::set<std::string, std::less<>> building_;
    std::set<std::string, std::less<>> failedTemplates_;
    int loads_ = 0;
    std::vector<std::string> lastErrors_;
    // The documents of the scenes read last, the latest first, by scene name.
    static constexpr size_t kKeptDocuments = 4;
    std::vector<std::pair<std::string, std::shared_ptr<const SceneDocument>>> documents_;
};

class SceneLoader::Preparation {
  public:
    ~Preparation();
    Preparation(const Preparation&) = delete;
    Preparation& operator=(const Preparation&) = delete;

  private:
    friend class SceneLoader;
    struct State;
    explicit Preparation(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace mirewind::engine
