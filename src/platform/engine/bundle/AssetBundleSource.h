#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ContentSource.h"

namespace mirewind::engine {

class AssetBundleArchive;

// A mounted bundle as the scene loader sees it: its scenes and templates by name, and each of
// its assets as an asset file of its own, listed as "KIND.NAME" (kinds hold no dots, so the
// key is never ambiguous and never a path).
class AssetBundleSource : public ContentSource {
  public:
    AssetBundleSource(std::string bundleName, std::shared_ptr<const AssetBundleArchive> archive)
        : bundleName_(std::move(bundleName)), archive_(std::move(archive)) {}

    std::optional<ContentFile> Read(ContentKind kind, std::string_view name) const override;
    std::vector<std::string> List(ContentKind kind) const override;
    std::optional<std::string> ReadBytes(std::string_view name) const override;

  private:
    std::string bundleName_;
    std::shared_ptr<const AssetBundleArchive> archive_;
};

}  // namespace mirewind::engine
