// Scene, template, asset and action-list files through the scene loader, with the game's
// registry and the game's content beside them.
//
// The input is offered at once as the scene "Fuzzed", the template "Fuzzed" and the asset
// file "Fuzzed", so one text reaches all three readers and may name itself or any of the
// game's templates and assets. The template is built and copied into the world, every asset
// of the file is built (action lists are assets), and the scene is loaded and played for two
// frames: what the loader accepts must also be safe to run.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"

namespace {

using namespace mirewind;
using engine::ContentKind;

constexpr const char* kName = "Fuzzed";

// The assets an asset file declares, as (type, name), as the asset database indexes them.
std::vector<std::pair<std::string, std::string>> DeclaredAssets(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded())
        return out;
    auto list = j.is_array() ? j : nlohmann::json::array({j});
    for (const auto& a : list) {
        if (a.is_object() && a.contains("type") && a["type"].is_string() && a.contains("name") &&
            a["name"].is_string())
            out.emplace_back(a["type"].get<std::string>(), a["name"].get<std::string>());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::GameContent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    auto own = std::make_shared<fuzz::MemoryContent>();
    own->Put(ContentKind::Scene, kName, text);
    own->Put(ContentKind::Template, kName, text);
    own->Put(ContentKind::Asset, kName, text);

    engine::Runtime rt(fuzz::RunSettings());
    rt.Loader().AddSource(fuzz::GameContent());
    rt.Loader().AddSource(own);

    for (const auto& [type, name] : DeclaredAssets(text)) {
        const engine::TypeInfo* info = engine::Registry::Instance().Find(type);
        if (info && info->IsA(engine::Asset::StaticType()))
            rt.Assets().Find(*info, name);
    }
    const bool loaded = rt.Scenes().LoadNow(kName);
    auto tmpl = rt.Loader().Template(kName);
    if (tmpl)
        rt.GetWorld().Instantiate(*tmpl);
    if (loaded || tmpl)
        rt.Run(2);
    return 0;
}
