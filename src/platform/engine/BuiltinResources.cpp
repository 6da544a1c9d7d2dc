/*
 * Keeps assets in a map keyed by type name and asset name, and puts the fallback clip there on
 * construction, so a lookup can find it before anything else is added.
 */
#include "platform/engine/BuiltinResources.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/TypeInfo.h"
#include "platform/engine/audio/AudioClip.h"

namespace mirewind::engine {

BuiltinResources::BuiltinResources() {
    auto fallback = std::make_shared<AudioClip>();
    fallback->name = kFallbackSound;
    fallback->length = kFallbackSoundLength;
    Add(std::move(fallback));
}

std::shared_ptr<Asset> BuiltinResources::Load(const TypeInfo& kind, std::string_view name) const {
    // The kind must be the asset's exact type: asking by a base type's name finds nothing.
    auto it = assets_.find(std::make_pair(kind.Name(), std::string(name)));
    if (it == assets_.end())
        return nullptr;
    return it->second;
}

void BuiltinResources::Add(std::shared_ptr<Asset> asset) {
    if (!asset)
        return;
    // Built before the asset is moved from. Adding the same type and name again replaces the
    // earlier asset.
    std::pair<std::string, std::string> key(asset->Type().Name(), asset->name);
    assets_[std::move(key)] = std::move(asset);
}

void BuiltinResources::Remove(const TypeInfo& kind, std::string_view name) {
    assets_.erase(std::make_pair(kind.Name(), std::string(name)));
}

}  // namespace mirewind::engine
