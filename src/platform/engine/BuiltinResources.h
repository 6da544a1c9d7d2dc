#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/Asset.h"

namespace mirewind::engine {

class TypeInfo;

// The resources built into the game itself rather than read from content or bundles, so
// they are there even when no content could be had (a runtime service). It starts with the
// audio clip "fallback_sound", which scenes play when a downloaded clip is missing.
class BuiltinResources {
  public:
    static constexpr const char* kFallbackSound = "fallback_sound";
    // Seconds; long enough to be heard as a cue, short enough not to drown a scene.
    static constexpr float kFallbackSoundLength = 1.5f;

    BuiltinResources();

    // nullptr when there is none of that kind and name.
    std::shared_ptr<Asset> Load(const TypeInfo& kind, std::string_view name) const;
    template <typename T>
    std::shared_ptr<T> Load(std::string_view name) const {
        return std::static_pointer_cast<T>(Load(T::StaticType(), name));
    }
    void Add(std::shared_ptr<Asset> asset);
    void Remove(const TypeInfo& kind, std::string_view name);

  private:
    std::map<std::pair<std::string, std::string>, std::shared_ptr<Asset>, std::less<>> assets_;
};

}  // namespace mirewind::engine
