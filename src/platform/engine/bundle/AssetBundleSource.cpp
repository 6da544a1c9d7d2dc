/*
 * Answers the scene loader's requests from an opened bundle archive. Each request is turned into a
 * name and kind, looked up in the index, and only then inflated; nothing is cached here, so a
 * repeated read inflates again. A missing entry gives an empty result silently, while one that is
 * listed but cannot be read is also logged.
 */
#include "platform/engine/bundle/AssetBundleSource.h"

#include "platform/engine/Log.h"
#include "platform/engine/bundle/AssetBundleArchive.h"

namespace mirewind::engine {

namespace {

// Anything outside the three built-in kinds counts as an asset type, which holds for listed
// entries because the archive refuses unknown kinds on opening.
bool IsAssetKind(std::string_view kind) {
    return kind != "scene" && kind != "template" && kind != "bytes";
}

}  // namespace

std::optional<ContentFile> AssetBundleSource::Read(ContentKind kind, std::string_view name) const {
    const AssetBundleArchive::Item* item = nullptr;
    switch (kind) {
        case ContentKind::Scene:
            item = archive_->Find(name, "scene");
            break;
        case ContentKind::Template:
            item = archive_->Find(name, "template");
            break;
        case ContentKind::Asset: {
            // Splits at the first dot, so "AudioClip.wind.loop" means kind "AudioClip" and name
            // "wind.loop". A key such as "scene.Forest" finds nothing here.
            auto dot = name.find('.');
            if (dot == std::string_view::npos)
                return std::nullopt;
            auto assetKind = name.substr(0, dot);
            if (IsAssetKind(assetKind))
                item = archive_->Find(name.substr(dot + 1), assetKind);
            break;
        }
    }
    if (!item)
        return std::nullopt;
    std::string reason;
    auto text = archive_->Read(item->path, &reason);
    if (!text) {
        Log::Error("bundle {}: {}", bundleName_, reason);
        return std::nullopt;
    }
    // The text is labelled with bundle and entry path, such as "forest:scenes/a.json".
    return ContentFile{bundleName_ + ":" + item->path, std::move(*text)};
}

std::optional<std::string> AssetBundleSource::ReadBytes(std::string_view name) const {
    const AssetBundleArchive::Item* item = archive_->Find(name, "bytes");
    if (!item)
        return std::nullopt;
    std::string reason;
    auto bytes = archive_->Read(item->path, &reason);
    if (!bytes)
        Log::Error("bundle {}: {}", bundleName_, reason);
    return bytes;
}

// Uses the index alone and inflates nothing, so a listed name can still fail to read. "bytes"
// entries match none of the cases.
std::vector<std::string> AssetBundleSource::List(ContentKind kind) const {
    std::vector<std::string> names;
    for (const auto& entry : archive_->Entries()) {
        switch (kind) {
            case ContentKind::Scene:
                if (entry.kind == "scene")
                    names.push_back(entry.name);
                break;
            case ContentKind::Template:
                if (entry.kind == "template")
                    names.push_back(entry.name);
                break;
            case ContentKind::Asset:
                if (IsAssetKind(entry.kind))
                    names.push_back(entry.kind + "." + entry.name);
                break;
        }
    }
    return names;
}

}  // namespace mirewind::engine
