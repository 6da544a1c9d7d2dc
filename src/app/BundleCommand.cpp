/*
 * Turns the content folder's recipe, bundles.json, into bundle files and a catalogue that lists
 * them with their hashes and dependencies. The work has two phases: first every bundle is planned
 * in memory, its scenes, baked meshes, templates and assets gathered into a writer of its own and
 * the dependencies checked; only then is anything written. The catalogue goes out last, since it
 * needs the hash of each finished file. The first mistake ends the run with one message and exit
 * code 1.
 */
#include "app/BundleCommand.h"

#include <fmt/format.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/ContentSource.h"
#include "platform/engine/FileText.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/JsonText.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Settings.h"
#include "platform/engine/bundle/BundleCatalogue.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/Sha256.h"
#include "platform/engine/navigation/NavMesh.h"
#include "platform/engine/navigation/NavMeshBuildSettings.h"
#include "platform/engine/navigation/NavMeshGeometry.h"
#include "platform/engine/navigation/NavigationSystem.h"

namespace mirewind {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int kBarWidth = 30;

// Scene data, as the content folder reads it: a regular file of at most 32 MiB.
std::optional<std::string> ReadText(const fs::path& file) {
    return engine::FileText::Read(file, 32u << 20).text;
}

// The enabled geometry of active objects below `object`, depth first, as the world would list
// it once the scene is open.
void GatherGeometry(const engine::GameObject& object, std::vector<engine::NavMeshGeometry*>& out) {
    // An inactive object hides its whole subtree, so returning here also leaves out children that
    // are active themselves. Since the walk comes from the root, checking each object's own flag
    // is enough.
    if (!object.ActiveSelf())
        return;
    for (const auto& c : object.Components())
        if (c->Enabled() && c->Type().IsA(engine::NavMeshGeometry::StaticType()))
            out.push_back(static_cast<engine::NavMeshGeometry*>(c.get()));
    for (const auto& child : object.Children())
        GatherGeometry(*child, out);
}

// The navigation mesh of a scene's geometry, baked so that the game need not build it when
// the scene opens: the scene is read (not opened: no hook runs) and its mesh built with the
// settings of `config`. Nothing when the scene has no geometry or no mesh comes of it.
std::optional<std::pair<std::string, std::string>> BakeNavigation(const fs::path& content,
                                                                  const std::string& scene) {
    engine::Settings settings;
    engine::Runtime runtime(settings);
    runtime.Loader().AddSource(std::make_shared<engine::ContentFolder>(content));
    auto prepared = runtime.Loader().Prepare(scene);
    if (!prepared)
        return std::nullopt;
    // These are plain pointers into the objects that `prepared` owns, so they must not be used
    // once it is gone.
    std::vector<engine::NavMeshGeometry*> geometry;
    for (const auto& root : prepared->roots)
        GatherGeometry(*root, geometry);
    if (geometry.empty())
        return std::nullopt;
    const engine::NavMesh::Input input = engine::NavigationSystem::InputOf(geometry);
    const auto navigation = engine::NavMeshBuildSettings::FromSettings(settings);
    auto mesh = engine::NavMesh::Build(input, navigation);
    if (!mesh)
        return std::nullopt;
    // The name is derived from the geometry and the build settings, not from the scene's name,
    // which is what lets the caller recognise two scenes with the same mesh.
    return std::make_pair(engine::NavMesh::BakedName(input, navigation), mesh->Data());
}

struct ContentAsset {
    std::string file;
    json data;
};

// Every asset of the content's asset files, in file order, then the order within a file.
std::vector<ContentAsset> ReadAssets(const fs::path& folder, std::string& error) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    // The directory gives its entries in no set order. Sorting fixes each asset's index, and with
    // it the order in which assets enter a bundle.
    std::sort(files.begin(), files.end());
    std::vector<ContentAsset> assets;
    for (const auto& file : files) {
        auto text = ReadText(file);
        // A file that cannot be read becomes a discarded value too, so the one check below ends
        // the run for both cases.
        auto j = text ? engine::ParseJsonText(*text) : json(json::value_t::discarded);
        if (j.is_discarded()) {
            error = file.string() + ": not valid JSON";
            return {};
        }
        // A file may hold a list of assets or a single one, which is wrapped in a list to go
        // through the same loop. Elements without a string "type" and "name" are passed over
        // without an error, so later code can read both members unchecked.
        for (auto& a : j.is_array() ? j : json::array({j}))
            if (a.is_object() && a.contains("type") && a["type"].is_string() &&
                a.contains("name") && a["name"].is_string())
                assets.push_back({file.stem().string(), a});
    }
    return assets;
}

// Template names written anywhere in a scene or template: an object made from one, or a
// reference {"template": NAME}.
void CollectTemplates(const json& j, std::set<std::string>& names) {
    if (j.is_object()) {
        if (auto t = j.find("template"); t != j.end() && t->is_string())
            names.insert(t->get<std::string>());
        // The walk goes on through every member, also of an object that names a template itself,
        // because its other members may hold further references.
        for (const auto& [key, value] : j.items())
            CollectTemplates(value, names);
    } else if (j.is_array()) {
        for (const auto& value : j)
            CollectTemplates(value, names);
    }
}

// Reads an optional list of plain names. A missing key gives an empty list and leaves `error`
// alone, while a malformed one gives an empty list and sets it, so the caller has to look at
// `error` to tell them apart. An earlier error is never cleared, which allows several calls before
// one check.
std::vector<std::string> StringList(const json& recipe, const char* key, const std::string& where,
                                    std::string& error) {
    std::vector<std::string> out;
    auto it = recipe.find(key);
    if (it == recipe.end())
        return out;
    if (!it->is_array()) {
        error = where + ": \"" + key + "\" is a list of names";
        return out;
    }
    for (const auto& v : *it) {
        if (!v.is_string() || !engine::IsPlainName(v.get<std::string>())) {
            error = where + ": \"" + key + "\" holds " + v.dump() + ", not a plain name";
            return {};
        }
        out.push_back(v.get<std::string>());
    }
    return out;
}

// Shows how far the build has come: on a terminal by redrawing one line in place, elsewhere by
// printing a line for each step, so that a log holds no carriage returns.
class Progress {
  public:
    Progress(std::ostream& out, bool terminal, int total)
        : out_(out), terminal_(terminal), total_(total) {}

    void Show(int done, const std::string& label) {
        // Multiplying before dividing keeps the integer division from giving 0 until the end: 3 of
        // 12 gives 90 / 12 = 7 marks and 23 spaces. `done` must not exceed the total, or the count
        // of spaces would go negative.
        int filled = total_ > 0 ? done * kBarWidth / total_ : kBarWidth;
        std::string line = fmt::format("[{}{}] {}/{} {}", std::string(filled, '#'),
                                       std::string(kBarWidth - filled, ' '), done, total_, label);
        if (terminal_) {
            // Pad over what a longer line before left on the screen.
            size_t width = std::max(line.size(), drawn_);
            drawn_ = line.size();
            out_ << '\r' << line << std::string(width - line.size(), ' ') << std::flush;
        } else {
            out_ << line << '\n';
        }
    }
    // Closes the line being redrawn so that the next message starts on its own line. Resetting the
    // length makes a second call print nothing.
    void End() {
        if (terminal_ && drawn_ > 0)
            out_ << '\n';
        drawn_ = 0;
    }

  private:
    std::ostream& out_;
    bool terminal_;
    int total_;
    size_t drawn_ = 0;
};

}  // namespace

BundleCommand::BundleCommand(std::filesystem::path content, std::filesystem::path out)
    : content_(std::move(content)), out_(std::move(out)) {}

int BundleCommand::Run() const {
    return Build(std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1);
}

int BundleCommand::Build(std::ostream& out, std::ostream& err, bool terminal) const {
    auto fail = [&err](const std::string& text) {
        err << "bundle build: " << text << '\n';
        return 1;
    };
    fs::path recipeFile = content_ / "bundles.json";
    auto recipeText = ReadText(recipeFile);
    if (!recipeText)
        return fail("cannot read " + recipeFile.string());
    auto recipe = engine::ParseJsonText(*recipeText);
    if (recipe.is_discarded() || !recipe.is_object() || !recipe.contains("bundles") ||
        !recipe["bundles"].is_array())
        return fail(recipeFile.string() + ": a recipe is an object with a list of \"bundles\"");
    // The platform's name is used twice: for the folder the bundles go into and for the catalogue
    // file inside it.
    std::string platform = "Android";
    if (auto p = recipe.find("platform"); p != recipe.end()) {
        if (!p->is_string() || !engine::IsPlainName(p->get<std::string>()))
            return fail(recipeFile.string() + ": \"platform\" is a plain name");
        platform = p->get<std::string>();
    }

    // Check the whole recipe first, so a mistake leaves nothing half built.
    struct Plan {
        // The writer collects the bundle's contents while the recipe is checked; its file is
        // written only after all plans have passed.
        std::string name;
        std::vector<std::string> dependencies;
        engine::BundleWriter writer;
    };
    std::vector<Plan> plans;
    std::string error;
    auto assets = ReadAssets(content_ / "assets", error);
    if (!error.empty())
        return fail(error);
    // A recipe may hold thousands of bundles that each pick assets by name: a selector with
    // names looks only at the assets of those names, in the order the files give them.
    std::map<std::string, std::vector<size_t>> assetsNamed;
    // Indices are added in rising order, so each name's list already follows the order of the
    // files.
    for (size_t i = 0; i < assets.size(); ++i)
        assetsNamed[assets[i].data["name"].get<std::string>()].push_back(i);
    std::set<std::string> planned;
    const auto& list = recipe["bundles"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& b = list[i];
        std::string where = recipeFile.string() + ": /bundles/" + std::to_string(i);
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string() ||
            !engine::IsPlainName(b["name"].get<std::string>()))
            return fail(where + ": a bundle has a plain \"name\"");
        Plan plan;
        plan.name = b["name"].get<std::string>();
        // Bundles and catalogue are files in the same folder, so a bundle of this name would be
        // overwritten by the catalogue.
        if (plan.name == platform)
            return fail(where + ": \"" + platform + "\" is the catalogue's name");
        if (!planned.insert(plan.name).second)
            return fail(where + ": \"" + plan.name + "\" is listed twice");
        // Unknown members are refused so that a misspelt key stops the build instead of quietly
        // leaving something out of the bundle.
        for (const auto& [key, value] : b.items())
            if (key != "name" && key != "scenes" && key != "templates" && key != "assets" &&
                key != "dependencies")
                return fail(where + ": unknown member \"" + key + "\"");
        auto scenes = StringList(b, "scenes", where, error);
        plan.dependencies = StringList(b, "dependencies", where, error);
        if (!error.empty())
            return fail(error);

        // Both sets span all scenes of this bundle, not of the recipe: two bundles whose scenes
        // share a mesh each carry it.
        std::set<std::string> templates;
        std::set<std::string> bakedMeshes;
        for (const auto& scene : scenes) {
            auto text = ReadText(content_ / "scenes" / (scene + ".json"));
            if (!text)
                return fail(where + ": no scene \"" + scene + "\"");
            auto j = engine::ParseJsonText(*text);
            if (j.is_discarded())
                return fail(where + ": scene \"" + scene + "\" is not valid JSON");
            CollectTemplates(j, templates);
            plan.writer.AddScene(scene, std::move(*text));
            // Scenes of one geometry share one mesh.
            if (auto baked = BakeNavigation(content_, scene);
                baked && bakedMeshes.insert(baked->first).second)
                plan.writer.AddBytes(baked->first, std::move(baked->second));
        }
        auto t = b.find("templates");
        // Without the member, the names gathered from the scenes are dropped: a bundle carries
        // templates only when its recipe asks for them. "used" keeps the gathered names, while
        // "all" and a list replace them.
        if (t == b.end()) {
            templates.clear();
        } else if (t->is_string() && t->get<std::string>() == "used") {
            // The scenes' own, gathered above.
        } else if (t->is_string() && t->get<std::string>() == "all") {
            templates.clear();
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(content_ / "templates", ec))
                if (entry.is_regular_file() && entry.path().extension() == ".json")
                    templates.insert(entry.path().stem().string());
        } else {
            auto named = StringList(b, "templates", where, error);
            if (!error.empty() || !t->is_array())
                return fail(where + ": \"templates\" is \"used\", \"all\" or a list of names");
            templates = {named.begin(), named.end()};
        }
        // Templates named by the templates taken come along too.
        std::set<std::string> added;
        std::vector<std::string> todo(templates.begin(), templates.end());
        // Works through the names until none is new. Templates may name each other: if A names B
        // and B names A, A comes up a second time, the insert fails and it is skipped, so the loop
        // ends.
        while (!todo.empty()) {
            auto name = todo.back();
            todo.pop_back();
            if (!added.insert(name).second)
                continue;
            // Names gathered from inside scenes and templates have not been through StringList, so
            // they are checked here before they become part of a file path.
            if (!engine::IsPlainName(name))
                return fail(where + ": refused the template name \"" + name + "\"");
            auto text = ReadText(content_ / "templates" / (name + ".json"));
            if (!text)
                return fail(where + ": no template \"" + name + "\"");
            auto j = engine::ParseJsonText(*text);
            if (j.is_discarded())
                return fail(where + ": template \"" + name + "\" is not valid JSON");
            std::set<std::string> more;
            CollectTemplates(j, more);
            todo.insert(todo.end(), more.begin(), more.end());
        }
        // The set gives the names in sorted order, so the templates enter the writer in the same
        // order whichever way the references led to them.
        for (const auto& name : added)
            plan.writer.AddTemplate(name, *ReadText(content_ / "templates" / (name + ".json")));

        if (auto a = b.find("assets"); a != b.end()) {
            if (!a->is_array())
                return fail(where + ": \"assets\" is a list of selectors");
            for (size_t s = 0; s < a->size(); ++s) {
                const auto& sel = (*a)[s];
                std::string at = where + "/assets/" + std::to_string(s);
                // An empty selector would set no condition and so take every asset; it is refused
                // instead.
                if (!sel.is_object() || sel.empty())
                    return fail(at + ": a selector gives \"file\", \"type\" or \"names\"");
                // Conditions that are given must all hold, and one left out does not restrict.
                // "file" is compared with the file's name without its extension, so `guns` stands
                // for guns.json.
                std::optional<std::string> file, type;
                std::optional<std::set<std::string>> names;
                for (const auto& [key, value] : sel.items()) {
                    if ((key == "file" || key == "type") && value.is_string()) {
                        (key == "file" ? file : type) = value.get<std::string>();
                    } else if (key == "names") {
                        auto n = StringList(sel, "names", at, error);
                        if (!error.empty())
                            return fail(error);
                        names = std::set<std::string>(n.begin(), n.end());
                    } else {
                        return fail(at + ": unknown or malformed member \"" + key + "\"");
                    }
                }
                std::vector<size_t> candidates;
                if (names) {
                    for (const auto& n : *names)
                        if (auto it = assetsNamed.find(n); it != assetsNamed.end())
                            candidates.insert(candidates.end(), it->second.begin(),
                                              it->second.end());
                    // The lists were joined name by name; sorting brings back the files' order.
                    // With one name at 2 and 7 and another at 4, the joined 2, 7, 4 becomes 2, 4,
                    // 7.
                    std::sort(candidates.begin(), candidates.end());
                } else {
                    candidates.resize(assets.size());
                    for (size_t c = 0; c < candidates.size(); ++c)
                        candidates[c] = c;
                }
                std::set<std::string> found;
                for (size_t c : candidates) {
                    const auto& asset = assets[c];
                    auto name = asset.data["name"].get<std::string>();
                    if ((file && asset.file != *file) ||
                        (type && asset.data["type"].get<std::string>() != *type) ||
                        (names && !names->count(name)))
                        continue;
                    found.insert(name);
                    if (!plan.writer.AddAsset(asset.data))
                        return fail(at + ": " + plan.writer.Error());
                }
                // A selector that takes nothing is an error, which also covers an empty list of
                // names.
                if (found.empty())
                    return fail(at + ": fits no asset");
                // Each listed name has to be found under the selector's other conditions too: an
                // asset of that name but of another type does not count.
                if (names)
                    for (const auto& n : *names)
                        if (!found.count(n))
                            return fail(at + ": no asset \"" + n + "\"");
            }
        }
        if (plan.writer.Entries().empty())
            return fail(where + ": \"" + plan.name + "\" would be empty");
        plans.push_back(std::move(plan));
    }
    // Dependencies name bundles of the recipe and never lead back to where they started.
    std::map<std::string, const Plan*> byName;
    // The map points into `plans`, which must not grow or be reordered from here on.
    for (const auto& plan : plans)
        byName[plan.name] = &plan;
    for (const auto& plan : plans)
        for (const auto& d : plan.dependencies)
            if (!byName.count(d))
                return fail("bundle \"" + plan.name + "\" depends on \"" + d +
                            "\", which the recipe does not list");
    // Marks for a depth-first walk: 0 is not seen yet, 1 is on the path being followed, 2 is
    // finished. If a needs b and b needs a, the walk meets a again while it is still at 1 and
    // reports the circle; a bundle reached twice by separate paths is at 2 by then and passes.
    std::map<std::string, int> state;
    std::function<bool(const std::string&)> acyclic = [&](const std::string& name) {
        int& s = state[name];
        if (s == 2)
            return true;
        if (s == 1)
            return false;
        s = 1;
        // Looking the name up without a check relies on the loop above having confirmed that every
        // dependency is in the map; an unknown name would give a null plan here.
        for (const auto& d : byName[name]->dependencies)
            if (!acyclic(d))
                return false;
        state[name] = 2;
        return true;
    };
    for (const auto& plan : plans)
        if (!acyclic(plan.name))
            return fail("the dependencies of \"" + plan.name + "\" go round in a circle");

    fs::path folder = out_ / platform;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail("cannot make " + folder.string() + ": " + ec.message());

    // The extra step is the catalogue: three bundles make a total of 4, and the bar fills only
    // once the catalogue is written too.
    Progress progress(out, terminal, static_cast<int>(plans.size()) + 1);
    progress.Show(0, "");
    engine::BundleCatalogue catalogue;
    catalogue.name = std::string(engine::BundleCatalogue::kAssetName);
    int done = 0;
    for (const auto& plan : plans) {
        fs::path file = folder / plan.name;
        std::optional<std::string> hash;
        // The hash is taken from the finished file on disk, not from the writer's contents, so it
        // has to follow the write.
        if (plan.writer.Write(file, &error))
            hash = engine::Sha256::FileHex(file, &error);
        if (!hash) {
            progress.End();
            return fail(plan.name + ": " + error);
        }
        engine::BundleCatalogueEntry entry;
        entry.name = plan.name;
        entry.hash = *hash;
        entry.dependencies = plan.dependencies;
        catalogue.bundles.push_back(std::move(entry));
        progress.Show(++done, plan.name);
    }
    // Coming after the loop, the catalogue is written only if every bundle was written and hashed;
    // a failure above returns before it is touched.
    engine::BundleWriter writer;
    if (!writer.AddAsset(catalogue) || !writer.Write(folder / platform, &error)) {
        progress.End();
        // Either step may have failed: the writer's own message is preferred, and `error` is used
        // when the writer has none.
        return fail(platform + ": " + (writer.Error().empty() ? error : writer.Error()));
    }
    progress.Show(++done, platform);
    progress.End();
    out << "built " << done << " bundles into " << folder.string() << '\n';
    return 0;
}

}  // namespace mirewind
