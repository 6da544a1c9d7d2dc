// The settings file (config/settings.json and its like): the input is the file's text.
//
// The file is read with Settings::Load as the program reads it. Every member it holds is
// then read through each typed getter, and a run starts from it (the store, saves and cache
// are moved to the scratch folder and memory first, as the file may name any folder) and
// brings up what reads settings: the device, the framework's settings, the navigation build
// settings, the bundle loader, a web request's limits and the ad services. The title scene then
// plays a few frames under those settings.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/bundle/BundleLoader.h"
#include "platform/engine/navigation/NavMeshBuildSettings.h"
#include "platform/engine/net/WebRequest.h"
#include "platform/framework/FrameworkSettings.h"
#include "rewards/AdsUtil.h"

namespace {

using namespace mirewind;

// Each member, at every depth, through every getter.
void ReadEvery(const engine::Settings& settings, const nlohmann::json& node,
               const std::string& prefix, int depth) {
    if (!node.is_object() || depth > 8)
        return;
    for (const auto& [key, value] : node.items()) {
        std::string path = prefix.empty() ? key : prefix + "." + key;
        settings.Has(path);
        settings.GetString(path);
        settings.GetInt(path);
        settings.GetFloat(path);
        settings.GetBool(path);
        settings.GetStrings(path);
        settings.Folder(path, "leaf");
        ReadEvery(settings, value, path, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::GameContent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::Scratch() / "settings.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::Settings settings;
    if (!settings.Load(file))
        return 0;
    if (const auto* root = settings.Find(""))
        ReadEvery(settings, *root, "", 0);

    const engine::Settings run = fuzz::RunSettings();
    for (const char* key : {"store.path", "saves.folder", "cache.folder"})
        settings.Set(key, *run.Find(key));
    settings.Set("content.folder", fuzz::ContentRoot().string());
    engine::Runtime rt(settings);
    rt.Service<framework::FrameworkSettings>();
    engine::NavMeshBuildSettings::FromSettings(rt.GetSettings());
    auto& loader = rt.Service<engine::BundleLoader>();
    loader.SetSourceURL(rt.GetSettings().GetString("bundles.cloudStorageBase"));
    auto request = engine::WebRequest::Get(loader.BundleURL("audio"));
    AdsUtil::Initialize();
    AdsUtil::AnyAdsReady();
    if (rt.Scenes().LoadNow("Title"))
        rt.Run(3);
    return 0;
}
