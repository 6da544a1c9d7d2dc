#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "BuildPaths.h"
#include "platform/engine/Component.h"
#include "platform/engine/Registry.h"
#include "platform/framework/Action.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(MIREWIND_SOURCE_DIR);

// The folders that hold the game's own code, as the build lists them.
const char* const kGameFolders[] = {"core",       "flow",   "stage", "rewards",
                                    "encounters", "player", "shop"};

// Game components and steps the content does not place yet, each with the reason. A type
// that shows up in the content must leave this table, so it never goes stale.
const std::map<std::string, std::string> kNotYetInContent = {};

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every class a game source file registers, by the name it registers under.
std::set<std::string> GameRegistrations() {
    const std::regex registration(R"(MW_REGISTER\(\s*([A-Za-z_][A-Za-z_0-9]*)\s*\))");
    std::set<std::string> names;
    for (const char* folder : kGameFolders) {
        for (const auto& entry : fs::recursive_directory_iterator(kSource / "src" / folder)) {
            if (entry.path().extension() != ".cpp")
                continue;
            const std::string text = Slurp(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), registration), end; it != end;
                 ++it)
                names.insert((*it)[1].str());
        }
    }
    return names;
}

void CollectTypes(const nlohmann::json& value, std::set<std::string>& types) {
    if (value.is_object()) {
        auto type = value.find("type");
        if (type != value.end() && type->is_string())
            types.insert(type->get<std::string>());
        for (const auto& member : value)
            CollectTypes(member, types);
    } else if (value.is_array()) {
        for (const auto& element : value)
            CollectTypes(element, types);
    }
}

// Every "type" named in the scenes, the templates, and the assets (whose action lists the
// scenes run).
std::set<std::string> ContentTypes() {
    std::set<std::string> types;
    for (const char* folder : {"scenes", "templates", "assets"}) {
        for (const auto& entry : fs::directory_iterator(kSource / "content" / folder)) {
            if (entry.path().extension() != ".json")
                continue;
            const auto json = nlohmann::json::parse(Slurp(entry.path()), nullptr, false);
            EXPECT_FALSE(json.is_discarded()) << entry.path() << " is not valid JSON";
            CollectTypes(json, types);
        }
    }
    return types;
}

TEST(ContentCoverageTest, EveryGameComponentAndStepIsPlacedInTheContent) {
    const auto& registry = engine::Registry::Instance();
    const engine::TypeInfo* component = registry.Find("Component");
    const engine::TypeInfo* action = registry.Find("Action");
    ASSERT_NE(component, nullptr);
    ASSERT_NE(action, nullptr);

    const std::set<std::string> registered = GameRegistrations();
    ASSERT_FALSE(registered.empty()) << "no registrations found under " << kSource / "src";
    const std::set<std::string> content = ContentTypes();

    for (const std::string& name : registered) {
        const engine::TypeInfo* type = registry.Find(name);
        ASSERT_NE(type, nullptr) << name << " is registered in the source but not in the registry";
        // Records are owned by the fields of other types, and abstract bases are placed
        // through the types derived from them: neither is named by scene data.
        if (!(type->IsA(*component) || type->IsA(*action)) || type->IsAbstract())
            continue;
        const bool placed = content.count(name) > 0;
        const auto exception = kNotYetInContent.find(name);
        if (exception != kNotYetInContent.end())
            EXPECT_FALSE(placed) << name << " is in the content now: take it out of the table";
        else
            EXPECT_TRUE(placed) << name << " is named as a \"type\" nowhere in content/";
    }
    for (const auto& [name, reason] : kNotYetInContent)
        EXPECT_TRUE(registered.count(name)) << name << " (" << reason << ") is not a game type";
}

}  // namespace
}  // namespace mirewind
