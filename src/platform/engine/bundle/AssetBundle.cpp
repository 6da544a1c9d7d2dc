/*
 * Opens an archive as an asset bundle and builds its assets on first request, keeping each result
 * so that later requests share one object. FromMemory and FromFile both end in Make, which wraps a
 * readable archive in a ZipAssetBundle. LoadAsset finds the index entry, Build reads and checks
 * its JSON, and BundleReadContext resolves the references met on the way, calling LoadAsset again
 * for assets of the same bundle. Mount adds the bundle's source to a runtime's loader; templates
 * and the run's own assets can be reached only while that mount holds.
 */
#include "platform/engine/bundle/AssetBundle.h"

#include <nlohmann/json.hpp>

#include <map>
#include <utility>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/JsonText.h"
#include "platform/engine/Log.h"
#include "platform/engine/ReadContext.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/bundle/AssetBundleArchive.h"
#include "platform/engine/bundle/AssetBundleSource.h"

namespace mirewind::engine {

namespace {

class ZipAssetBundle;

// A member that should be text; "" when it is missing or is not text.
std::string StringMember(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reads one asset of a bundle: other assets it names come from the same bundle first, then
// from the run it is mounted in; templates only while mounted; scene objects never.
class BundleReadContext : public ReadContext {
  public:
    BundleReadContext(ZipAssetBundle& bundle, Runtime* runtime, std::string label)
        : bundle_(bundle), runtime_(runtime), label_(std::move(label)) {}

    void Error(const std::string& path, const std::string& message) override {
        errors.push_back(label_ + ": " + (path.empty() ? "/" : path) + ": " + message);
    }
    void ResolveObject(const nlohmann::json& ref, const std::string& path,
                       std::function<std::string(GameObject*)> assign) override;
    std::shared_ptr<Asset> FindAsset(const TypeInfo& kind, std::string_view name) override;

    // One entry is enough for Build to reject the asset; collecting them lets it log every problem
    // at once.
    std::vector<std::string> errors;

  private:
    ZipAssetBundle& bundle_;
    // Null while the bundle is not mounted, which rules out templates and the run's assets.
    Runtime* runtime_;
    std::string label_;
};

class ZipAssetBundle : public AssetBundle {
  public:
    ZipAssetBundle(std::string name, std::shared_ptr<AssetBundleArchive> archive)
        : name_(std::move(name)),
          archive_(std::move(archive)),
          source_(std::make_shared<AssetBundleSource>(name_, archive_)) {}

    const std::string& Name() const override { return name_; }
    const std::vector<BundleEntry>& Entries() const override {
        // Static, since callers get a reference that must outlive the call even when the archive
        // is gone.
        static const std::vector<BundleEntry> kNone;
        return archive_ ? archive_->Entries() : kNone;
    }

    bool Contains(std::string_view name, std::string_view kind) const override {
        return archive_ && archive_->Find(name, kind) != nullptr;
    }

    // A name may appear under several kinds, so an entry of an unknown or unfitting kind is passed
    // over and the search goes on. The first fitting entry is final, even when building it fails.
    std::shared_ptr<Asset> LoadAsset(std::string_view name, const TypeInfo& kind) override {
        if (Gone(name))
            return nullptr;
        for (const auto& item : archive_->Items()) {
            if (item.entry.name != name)
                continue;
            const TypeInfo* type = Registry::Instance().Find(item.entry.kind);
            if (type && type->IsA(Asset::StaticType()) && type->IsA(kind))
                return Build(item, *type);
        }
        return nullptr;
    }

    std::optional<std::string> ReadBytes(std::string_view name) override {
        if (Gone(name))
            return std::nullopt;
        // A missing entry answers nullopt quietly; a failed read is logged as well.
        const auto* item = archive_->Find(name, "bytes");
        if (!item)
            return std::nullopt;
        std::string reason;
        auto bytes = archive_->Read(item->path, &reason);
        if (!bytes)
            Log::Error("bundle {}: {}", name_, reason);
        return bytes;
    }

    std::vector<std::string> SceneNames() const override {
        std::vector<std::string> names;
        for (const auto& entry : Entries())
            if (entry.kind == "scene")
                names.push_back(entry.name);
        return names;
    }

    void Mount(Runtime& runtime) override {
        if (Gone("its scenes"))
            return;
        // The pointer alone does not prove the mount, since a new runtime could have the address
        // of one that is gone.
        if (mounted_ == &runtime && IsStillMounted())
            return;
        Leave();
        runtime.Loader().AddSource(source_);
        mounted_ = &runtime;
    }

    // Without the flag only the mount ends: the archive and the built assets stay, and Mount works
    // again. With it the bundle drops its references, but an asset that others still hold lives on
    // until they release it.
    void Unload(bool unloadAllLoadedObjects) override {
        Leave();
        if (!unloadAllLoadedObjects)
            return;
        // Unloaded whole, the bundle is gone: its archive is let go with what was built from it.
        built_.clear();
        source_.reset();
        archive_.reset();
    }

    Runtime* MountedRuntime() const { return IsStillMounted() ? mounted_ : nullptr; }

  private:
    // Neither member set means not tried yet; `failed` keeps a broken asset from being read and
    // logged again on each request.
    struct Built {
        std::shared_ptr<Asset> asset;
        bool failed = false;
    };

    // Only the loader it was added to holds the source besides this bundle: when nobody else
    // does, that loader (and its run) is gone and must not be touched.
    bool IsStillMounted() const { return mounted_ && source_ && source_.use_count() > 1; }

    // After a whole unload nothing more comes out of the bundle.
    bool Gone(std::string_view wanted) const {
        if (archive_)
            return false;
        Log::Error("bundle {} is unloaded; {} cannot be loaded from it", name_, wanted);
        return true;
    }

    void Leave() {
        if (IsStillMounted())
            mounted_->Loader().RemoveSource(source_.get());
        mounted_ = nullptr;
    }

    std::shared_ptr<Asset> Build(const AssetBundleArchive::Item& item, const TypeInfo& type) {
        // Creates an empty slot on the first request. The path is the key, so entries that share a
        // name but not a path stay apart.
        auto& slot = built_[item.path];
        if (slot.asset || slot.failed)
            return slot.asset;
        std::string label = name_ + ":" + item.path;
        std::string reason;
        auto text = archive_->Read(item.path, &reason);
        if (!text) {
            Log::Error("bundle {}: {}", name_, reason);
            slot.failed = true;
            return nullptr;
        }
        auto j = ParseJsonText(*text);
        // The document must repeat the kind and name that the index gave. Text that does not parse
        // comes back as discarded and fails here too.
        if (j.is_discarded() || !j.is_object() || StringMember(j, "type") != item.entry.kind ||
            StringMember(j, "name") != item.entry.name) {
            Log::Error("{}: /: not the {} \"{}\" the index names", label, item.entry.kind,
                       item.entry.name);
            slot.failed = true;
            return nullptr;
        }
        // LoadAsset has checked that the type derives from Asset, which this unchecked cast relies
        // on.
        auto asset = std::static_pointer_cast<Asset>(type.Create());
        // Marked built before its fields are read: an asset that names itself gets itself.
        slot.asset = asset;
        // Reading fields can come back into Build: if A names B and B names A, the inner request
        // for A finds its slot filled and returns the half-read object, which ends the recursion.
        BundleReadContext ctx(*this, MountedRuntime(), label);
        ReadFields(type, *asset, j, ctx, "", {"type"});
        if (!ctx.errors.empty()) {
            for (const auto& e : ctx.errors)
                Log::Error("{}", e);
            Log::Error("asset {} of bundle {} not loaded", item.entry.name, name_);
            // Map nodes stay put while nested assets are added, so `slot` is still this one.
            slot.asset = nullptr;
            slot.failed = true;
            return nullptr;
        }
        return asset;
    }

    std::string name_;
    std::shared_ptr<AssetBundleArchive> archive_;
    // Declared after name_ and archive_, because it is built from both and members are initialised
    // in declaration order. No further copy may be kept here: IsStillMounted takes a count above 1
    // to mean that the loader still has it.
    std::shared_ptr<AssetBundleSource> source_;
    Runtime* mounted_ = nullptr;
    std::map<std::string, Built, std::less<>> built_;
};

// Null or empty text clears the reference. `assign` returns a message, empty on success, so a
// template it refuses becomes an error at this path.
void BundleReadContext::ResolveObject(const nlohmann::json& ref, const std::string& path,
                                      std::function<std::string(GameObject*)> assign) {
    if (ref.is_null() || (ref.is_string() && ref.get<std::string>().empty())) {
        assign(nullptr);
        return;
    }
    // Just one shape passes, such as {"template": "Door"}, with no other key beside it.
    if (!ref.is_object() || ref.size() != 1 || !ref.contains("template") ||
        !ref["template"].is_string()) {
        Error(path, "an asset can refer to templates only");
        return;
    }
    auto name = ref["template"].get<std::string>();
    if (!runtime_) {
        Error(path, "template \"" + name + "\" needs the bundle mounted");
        return;
    }
    auto tmpl = runtime_->Loader().Template(name);
    if (!tmpl) {
        Error(path, "template \"" + name + "\" could not be loaded");
        return;
    }
    auto message = assign(tmpl.get());
    if (!message.empty())
        Error(path, message);
}

std::shared_ptr<Asset> BundleReadContext::FindAsset(const TypeInfo& kind, std::string_view name) {
    if (auto own = bundle_.LoadAsset(name, kind))
        return own;
    // Also reached when the bundle lists the asset but could not build it.
    return runtime_ ? runtime_->Assets().Find(kind, name) : nullptr;
}

// The detailed reason goes to the log, while a caller that passed `error` gets only the general
// text. Success clears `error`, so an old message cannot linger.
std::shared_ptr<AssetBundle> Make(std::string name, std::shared_ptr<AssetBundleArchive> archive,
                                  const std::string& reason, std::string* error) {
    if (!archive) {
        Log::Warning("bundle {}: {}", name, reason);
        if (error)
            *error = AssetBundle::InvalidText(name);
        return nullptr;
    }
    if (error)
        error->clear();
    return std::make_shared<ZipAssetBundle>(std::move(name), std::move(archive));
}

}  // namespace

std::string AssetBundle::InvalidText(std::string_view name) {
    return std::string(name) + " is not a valid asset bundle.";
}

std::shared_ptr<AssetBundle> AssetBundle::FromMemory(std::string name, std::string bytes,
                                                     std::string* error,
                                                     const BundleLimits& limits) {
    std::string reason;
    auto archive = AssetBundleArchive::FromMemory(std::move(bytes), limits, &reason);
    return Make(std::move(name), std::move(archive), reason, error);
}

std::shared_ptr<AssetBundle> AssetBundle::FromFile(std::string name,
                                                   const std::filesystem::path& file,
                                                   std::string* error, const BundleLimits& limits) {
    std::string reason;
    auto archive = AssetBundleArchive::FromFile(file, limits, &reason);
    return Make(std::move(name), std::move(archive), reason, error);
}

}  // namespace mirewind::engine
