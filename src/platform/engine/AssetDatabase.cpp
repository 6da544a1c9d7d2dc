/*
 * Indexes asset files by name, keeping the JSON of each asset in an entry. Lookups go through
 * Index, which reads every source again when the index is stale, while SourceAdded appends only
 * the new source's files when the order allows it. Entries of one name stand in reading order, and
 * the search runs from the back. An empty label marks an asset added by code, which a new index
 * carries over; assets built from files are then only watched through retired_.
 */
#include "platform/engine/AssetDatabase.h"

#include "platform/engine/FieldTraits.h"
#include "platform/engine/JsonText.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/SceneLoader.h"

namespace mirewind::engine {

MW_REGISTER(Asset) {
    type.Field("name", &Asset::name);
}

AssetDatabase::~AssetDatabase() {
    // Assets that hold one another keep their counts above zero, so destroying the entries alone
    // would not free them.
    for (auto& [name, list] : entries_)
        for (auto& e : list)
            if (e.built)
                e.built->DropReferences();
    for (auto& watched : retired_)
        if (auto asset = watched.lock())
            asset->DropReferences();
}

void AssetDatabase::Index() {
    if (indexed_)
        return;
    indexed_ = true;
    addedSinceIndex_ = false;
    std::map<std::string, std::vector<Entry>, std::less<>> fresh;
    // Drops the watches on assets already gone, so the list does not grow with every new index.
    std::erase_if(retired_, [](const std::weak_ptr<Asset>& watched) { return watched.expired(); });
    // Assets added by code stay.
    for (auto& [name, list] : entries_)
        for (auto& e : list) {
            // Carried over before any source is read, which puts these entries below all of the
            // sources.
            if (e.label.empty())
                fresh[name].push_back(e);
            else if (e.built)
                retired_.push_back(e.built);
        }
    for (const auto& source : loader_.Sources())
        Read(*source, fresh);
    entries_ = std::move(fresh);
}

void AssetDatabase::Read(const ContentSource& source,
                         std::map<std::string, std::vector<Entry>, std::less<>>& into) const {
    for (const auto& file : source.List(ContentKind::Asset)) {
        auto content = source.Read(ContentKind::Asset, file);
        if (!content)
            continue;
        std::string unreadable;
        auto j = ParseJsonText(content->text, &unreadable);
        if (j.is_discarded()) {
            Log::Error("{}: {}", content->label, unreadable);
            continue;
        }
        // A lone asset is wrapped in a list so that one loop serves both forms; its path stays
        // empty, as it is the root of the file.
        auto list = j.is_array() ? j : nlohmann::json::array({j});
        for (size_t i = 0; i < list.size(); ++i) {
            const auto& a = list[i];
            std::string path = j.is_array() ? fields::Child("", i) : "";
            // The contains checks must come first: on a const object, operator[] requires the key
            // to exist. A bad asset is skipped alone, and the rest of its file is still read.
            if (!a.is_object() || !a.contains("type") || !a["type"].is_string() ||
                !a.contains("name") || !a["name"].is_string()) {
                Log::Error("{}: {}: an asset is an object with a \"type\" and a \"name\"",
                           content->label, path.empty() ? "/" : path);
                continue;
            }
            auto type = a["type"].get<std::string>();
            const TypeInfo* info = Registry::Instance().Find(type);
            if (!info || !info->IsA(Asset::StaticType()) || info->IsAbstract()) {
                Log::Error("{}: {}/type: unknown asset type \"{}\"", content->label, path, type);
                continue;
            }
            Entry e;
            e.type = type;
            e.label = content->label;
            e.path = path;
            e.data = a;
            into[a["name"].get<std::string>()].push_back(std::move(e));
        }
    }
}

void AssetDatabase::SourceAdded(const ContentSource& source) {
    if (!indexed_)
        return;
    // With source 1 indexed, X added by code and then source 2, appending would give the order 1,
    // X, 2, where a whole index gives X, 1, 2. The index is therefore marked stale and rebuilt at
    // the next lookup.
    if (addedSinceIndex_) {
        indexed_ = false;
        return;
    }
    Read(source, entries_);
}

// The pointer leads into entries_, so a later Add, SourceAdded or new index may invalidate it.
AssetDatabase::Entry* AssetDatabase::Lookup(const TypeInfo& kind, std::string_view name) {
    Index();
    auto it = entries_.find(name);
    if (it == entries_.end())
        return nullptr;
    // The newest source wins: entries are kept in the order read, so search from the back.
    for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) {
        // Entries of another kind are passed over, so assets of unrelated kinds can share a name
        // without hiding each other.
        const TypeInfo* type = Registry::Instance().Find(e->type);
        if (type && type->IsA(kind))
            return &*e;
    }
    return nullptr;
}

void AssetDatabase::Add(std::shared_ptr<Asset> asset) {
    if (!asset)
        return;
    Entry e;
    e.type = asset->Type().Name();
    e.built = asset;
    // In an index already read, the asset lands above the entries of its name until the next whole
    // index moves it below the sources.
    entries_[asset->name].push_back(std::move(e));
    if (indexed_)
        addedSinceIndex_ = true;
}

std::vector<std::pair<std::string, std::string>> AssetDatabase::Names() {
    Index();
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, list] : entries_)
        for (const auto& e : list)
            out.emplace_back(e.type, name);
    return out;
}

}  // namespace mirewind::engine
