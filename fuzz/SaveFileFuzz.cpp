// Save files of the global variables (SaveSystem): the input is the text of a slot's file.
//
// Each input gets a fresh run with the game's asset of global variables, so the globals are
// those the game declares, and lands as slot 0 in the scratch folder's saves before the slot
// is loaded.
// Whatever the load took, each global must then write itself out as a save entry and read
// back from it unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "FuzzSupport.h"
#include "platform/engine/ReadContext.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/GameVariable.h"
#include "platform/framework/SaveSystem.h"
#include "platform/framework/Variables.h"

namespace {

using namespace mirewind;
using framework::GameVariable;

class QuietContext : public engine::ReadContext {
  public:
    void Error(const std::string&, const std::string&) override { failed = true; }
    void ResolveObject(const nlohmann::json&, const std::string&,
                       std::function<std::string(engine::GameObject*)>) override {
        failed = true;
    }
    std::shared_ptr<engine::Asset> FindAsset(const engine::TypeInfo&, std::string_view) override {
        return nullptr;
    }
    bool failed = false;
};

bool SameValue(const GameVariable& a, const GameVariable& b) {
    if (a.id != b.id || a.type != b.type)
        return false;
    switch (a.type) {
        case framework::VariableType::Integer:
            return a.GetInteger() == b.GetInteger();
        case framework::VariableType::Boolean:
            return a.GetBool() == b.GetBool();
        case framework::VariableType::Float: {
            float x = a.GetFloat();
            float y = b.GetFloat();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case framework::VariableType::String:
            return a.Texts() == b.Texts() || (a.Texts().empty() && b.GetString().empty());
    }
    return false;
}

// The game's declarations of its globals, alone: a run that indexed all of the game's assets
// would spend most of each input doing so.
const std::shared_ptr<fuzz::MemoryContent>& Declarations() {
    static const std::shared_ptr<fuzz::MemoryContent> content = [] {
        auto made = std::make_shared<fuzz::MemoryContent>();
        const auto& assets = fuzz::GameContent()->Files(engine::ContentKind::Asset);
        auto it = assets.find("GlobalVariables");
        if (it == assets.end())
            fuzz::Fail("the content has no GlobalVariables asset file");
        made->Put(engine::ContentKind::Asset, it->first, it->second);
        return made;
    }();
    return content;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    Declarations();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Runtime rt(fuzz::RunSettings());
    rt.Loader().AddSource(Declarations());
    auto& saves = rt.Service<framework::SaveSystem>();
    const auto file = saves.SlotPath(0);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    saves.LoadGame(0);

    for (const auto& [id, variable] : rt.Service<framework::Variables>().Globals()) {
        QuietContext ctx;
        auto back = GameVariable::FromJson(variable.ToJson(), ctx, "");
        if (!back || ctx.failed)
            fuzz::Fail("a loaded global does not read back from its save entry");
        if (!SameValue(variable, *back))
            fuzz::Fail("a loaded global reads back with another value");
    }
    return 0;
}
