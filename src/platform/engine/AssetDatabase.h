#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/ContentSource.h"

namespace mirewind::engine {

class SceneLoader;
class TypeInfo;

// Assets by kind and name. Asset files hold one asset ({"type", "name", fields...}) or a list
// of them; each is built on first use and shared from then on. Code may add assets too.
class AssetDatabase {
  public:
    explicit AssetDatabase(SceneLoader& loader) : loader_(loader) {}
    ~AssetDatabase();
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    std::shared_ptr<Asset> Find(const TypeInfo& kind, std::string_view name);
    template <typename T>
    std::shared_ptr<T> Find(std::string_view name) {
        return std::static_pointer_cast<T>(Find(T::StaticType(), name));
    }
    void Add(std::shared_ptr<Asset> asset);
    // A source added after the others: once the index is read, only its files are read and
    // its assets go above those of the sources before it, as a whole new index would put them.
    void SourceAdded(const ContentSource& source);
    // Forgets the index, so that every source is read again at the next lookup (after a source
    // has gone or files have changed).
    void Refresh() { indexed_ = false; }
    std::vector<std::pair<std::string, std::string>> Names();

  private:
    struct Entry {
        std::string type;
        std::string label;
        std::string path;
        nlohmann::json data;
        std::shared_ptr<Asset> built;
        bool failed = false;
    };
    void Index();
    // Appends the assets of `source`'s files to the index.
    void Read(const ContentSource& source,
              std::map<std::string, std::vector<Entry>, std::less<>>& into) const;
    Entry* Lookup(const TypeInfo& kind, std::string_view name);

    SceneLoader& loader_;
    bool indexed_ = false;
    // Assets were added by code since the index was read: a whole index puts them below every
    // source, so a source added now cannot simply go on top.
    bool addedSinceIndex_ = false;
    std::map<std::string, std::vector<Entry>, std::less<>> entries_;
    // Assets built from files before the index was read again, watched without being held:
    // scenes may still hold them, and the rings among them are broken when the database goes.
    std::vector<std::weak_ptr<Asset>> retired_;
};

}  // namespace mirewind::engine
