// Bad scene data, generated from the registry. Every field of every component type the sources
// register, of every record, owned object and action step reachable from one, and of every
// asset type, is given values of the wrong JSON type, numbers out of range, odd texts and
// references to what does not exist; a few structural faults come on top. The loader either
// refuses the file with an error at the field's JSON pointer, or loads it, and then what it
// loaded runs a few frames. Nothing crashes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BuildPaths.h"
#include "core/PlayerData.h"
#include "platform/engine/Asset.h"
#include "platform/engine/Component.h"
#include "platform/engine/ContentSource.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/bundle/AssetBundle.h"
#include "platform/engine/bundle/BundleTestZip.h"

namespace mirewind::engine {
namespace {

using nlohmann::json;

// Where the value under test goes in an entry; it is replaced by raw JSON text, so that a case
// may be a number JSON can write but a double cannot hold (1e400).
constexpr const char* kHole = "\x01hole\x01";

// Declarations of variables are fields of a kind of their own.
constexpr const char* kGameVariable = "game variable";

// How scene data writes a field's value.
struct Shape {
    FieldKind kind = FieldKind::Int;
    std::string name;                // as the registry names it: "vector3", "layer mask"
    const TypeInfo* type = nullptr;  // of a component, asset, record or owned object
    int size = 0;                    // of a vector
    std::shared_ptr<const Shape> element;
};

// A place where a value can go: `entry` is a component or an asset with kHole where the value
// goes, and `pointer` the JSON pointer of the hole inside the entry.
struct Site {
    const TypeInfo* root = nullptr;
    std::string label;  // "Button.onClick[].target"
    json entry;
    std::string pointer;
    Shape shape;
};

std::string Fill(const json& entry, std::string_view value) {
    std::string text = entry.dump();
    const std::string hole = json(kHole).dump();
    const auto at = text.find(hole);
    return text.substr(0, at) + std::string(value) + text.substr(at + hole.size());
}

// Every class the sources of the game and its platform register, by the name it registers
// under. The test program registers probes of its own besides (one of them stops the process
// on its first frame); they are left out.
const std::set<std::string>& SourceRegistrations() {
    static const std::set<std::string> names = [] {
        const std::regex registration(R"(MW_REGISTER\(\s*([A-Za-z_][A-Za-z_0-9]*)\s*\))");
        std::set<std::string> found;
        const auto src = std::filesystem::path(MIREWIND_SOURCE_DIR) / "src";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
            if (entry.path().extension() != ".cpp")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            const std::string code = text.str();
            for (std::sregex_iterator it(code.begin(), code.end(), registration), end; it != end;
                 ++it)
                found.insert((*it)[1].str());
        }
        return found;
    }();
    return names;
}

// The concrete types derived from `base` (itself included) that the sources register.
std::vector<const TypeInfo*> ConcreteTypes(const TypeInfo& base) {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : Registry::Instance().DerivedFrom(base))
        if (!t->IsAbstract() && SourceRegistrations().count(t->Name()))
            out.push_back(t);
    return out;
}

std::vector<const TypeInfo*> ComponentTypes() {
    return ConcreteTypes(Component::StaticType());
}

std::vector<const TypeInfo*> AssetTypes() {
    return ConcreteTypes(Asset::StaticType());
}

// A content source held in memory: the scene of the case under test, its templates and its
// asset file.
class MemorySource : public ContentSource {
  public:
    std::optional<ContentFile> Read(ContentKind kind, std::string_view name) const override {
        auto it = files_.find({kind, std::string(name)});
        if (it == files_.end())
            return std::nullopt;
        return ContentFile{Label(kind, name), it->second};
    }
    std::vector<std::string> List(ContentKind kind) const override {
        std::vector<std::string> names;
        for (const auto& [key, text] : files_)
            if (key.first == kind)
                names.push_back(key.second);
        return names;
    }
    void Put(ContentKind kind, std::string name, std::string text) {
        files_[{kind, std::move(name)}] = std::move(text);
    }
    void Clear(ContentKind kind) {
        std::erase_if(files_, [kind](const auto& f) { return f.first.first == kind; });
    }
    static std::string Label(ContentKind kind, std::string_view name) {
        const char* folder = kind == ContentKind::Scene      ? "scenes"
                             : kind == ContentKind::Template ? "templates"
                                                             : "assets";
        return std::string("bad/") + folder + "/" + std::string(name) + ".json";
    }

  private:
    std::map<std::pair<ContentKind, std::string>, std::string> files_;
};

// The scene of one object, "Carrier", that carries `component`.
std::string SceneWith(const std::string& component) {
    return R"({"objects": [{"name": "Carrier", "components": [)" + component + "]}]}";
}

constexpr const char* kCarrierPointer = "/objects/0/components/0";

// Every site of every component and asset type: each field, and inside records, owned objects
// (each concrete type once, where it is first reached) and list elements, each of theirs.
class SiteFinder {
  public:
    SiteFinder() { probe_.Loader().AddSource(source_); }

    std::vector<Site> Find() {
        for (const TypeInfo* t : ComponentTypes())
            Walk(t, t->Name(), json{{"type", t->Name()}}, "", *t);
        for (const TypeInfo* t : AssetTypes())
            Walk(t, t->Name(), json{{"type", t->Name()}, {"name", "Bad"}}, "", *t);
        return std::move(sites_);
    }
    // The records and owned types whose fields the sites reach.
    const std::set<const TypeInfo*>& Reached() const { return expanded_; }

  private:
    // Adds the sites of the fields of `type`, whose members go into `entry` at `pointer`.
    void Walk(const TypeInfo* root, const std::string& label, const json& entry,
              const std::string& pointer, const TypeInfo& type) {
        for (const FieldInfo& field : type.Fields()) {
            // An asset's name is what finds it, not a field to get wrong.
            if (field.name == "name" && root->IsA(Asset::StaticType()) && pointer.empty())
                continue;
            json filled = entry;
            filled[json::json_pointer(pointer)][field.name] = kHole;
            Shape shape = ShapeOf(field.kind, field.typeName, *root, field.name);
            Add(root, label + "." + field.name, filled, pointer + "/" + field.name, shape);
        }
    }

    void Add(const TypeInfo* root, const std::string& label, const json& entry,
             const std::string& pointer, const Shape& shape) {
        sites_.push_back({root, label, entry, pointer, shape});
        const auto at = json::json_pointer(pointer);
        if (shape.kind == FieldKind::List && shape.element) {
            json filled = entry;
            filled[at] = json::array({kHole});
            Add(root, label + "[]", filled, pointer + "/0", *shape.element);
        } else if (shape.name == kGameVariable && expandedVariable_.insert(root).second) {
            // An integer variable, with each member in turn wrong.
            const json declaration = {{"id", 0}, {"type", "Integer"}, {"value", 0}};
            const std::pair<const char*, FieldKind> members[] = {{"id", FieldKind::Int},
                                                                 {"label", FieldKind::String},
                                                                 {"type", FieldKind::Enum},
                                                                 {"value", FieldKind::Int}};
            for (const auto& [member, kind] : members) {
                json filled = entry;
                filled[at] = declaration;
                filled[at][member] = kHole;
                Shape memberShape;
                memberShape.kind = kind;
                Add(root, label + "." + member, filled, pointer + "/" + member, memberShape);
            }
        } else if (shape.kind == FieldKind::Record && shape.type &&
                   expanded_.insert(shape.type).second) {
            json filled = entry;
            filled[at] = json::object();
            Walk(root, label, filled, pointer, *shape.type);
        } else if (shape.kind == FieldKind::Owned && shape.type) {
            for (const TypeInfo* concrete : ConcreteTypes(*shape.type)) {
                if (!expanded_.insert(concrete).second)
                    continue;
                json filled = entry;
                filled[at] = json{{"type", concrete->Name()}};
                Walk(root, label + "<" + concrete->Name() + ">", filled, pointer, *concrete);
            }
        }
    }

    Shape ShapeOf(FieldKind kind, const std::string& typeName, const TypeInfo& root,
                  const std::string& field) {
        if (kind == FieldKind::List)
            return ElementShape(typeName, root, field);
        Shape shape;
        shape.kind = kind;
        shape.name = typeName;
        if (kind == FieldKind::Vector)
            shape.size = typeName.back() - '0';
        if (kind == FieldKind::Component || kind == FieldKind::Asset || kind == FieldKind::Record ||
            kind == FieldKind::Owned)
            shape.type = Registry::Instance().Find(typeName);
        return shape;
    }

    // The shape of a value known by the name of its kind. A registered type that is neither a
    // component nor an asset is a record when `[{}]` reads into the list, and otherwise an
    // object owned through a pointer (which needs its "type").
    Shape ElementShape(const std::string& name, const TypeInfo& root, const std::string& field) {
        static const std::map<std::string, FieldKind, std::less<>> kPlain = {
            {"integer", FieldKind::Int},         {"number", FieldKind::Float},
            {"boolean", FieldKind::Bool},        {"string", FieldKind::String},
            {"rotation", FieldKind::Quaternion}, {"colour", FieldKind::Color},
            {"enumeration", FieldKind::Enum},    {"object", FieldKind::Object},
            {"layer mask", FieldKind::Int},      {kGameVariable, FieldKind::Record}};
        constexpr std::string_view kListOf = "list of ";
        Shape shape;
        shape.name = name;
        if (name.starts_with(kListOf)) {
            shape.kind = FieldKind::List;
            shape.element =
                std::make_shared<Shape>(ElementShape(name.substr(kListOf.size()), root, field));
            return shape;
        }
        if (name.starts_with("vector")) {
            shape.kind = FieldKind::Vector;
            shape.size = name.back() - '0';
            return shape;
        }
        if (auto it = kPlain.find(name); it != kPlain.end()) {
            shape.kind = it->second;
            return shape;
        }
        shape.type = Registry::Instance().Find(name);
        if (!shape.type) {
            ADD_FAILURE() << root.Name() << "." << field << ": no registered type " << name;
            return shape;
        }
        if (shape.type->IsA(Component::StaticType()))
            shape.kind = FieldKind::Component;
        else if (shape.type->IsA(Asset::StaticType()))
            shape.kind = FieldKind::Asset;
        else
            shape.kind = ReadsAsRecord(root, field) ? FieldKind::Record : FieldKind::Owned;
        return shape;
    }

    bool ReadsAsRecord(const TypeInfo& root, const std::string& field) {
        const json list = json::array({json::object()});
        if (root.IsA(Asset::StaticType())) {
            source_->Clear(ContentKind::Asset);
            source_->Put(ContentKind::Asset, "probe",
                         json{{"type", root.Name()}, {"name", "Probe"}, {field, list}}.dump());
            probe_.Loader().Assets().Refresh();
            return probe_.Loader().Assets().Find(root, "Probe") != nullptr;
        }
        const json component = {{"type", root.Name()}, {field, list}};
        return probe_.Loader()
            .PrepareText("Probe", "probe", SceneWith(component.dump()))
            .has_value();
    }

    LogCapture log_;
    std::shared_ptr<MemorySource> source_ = std::make_shared<MemorySource>();
    Runtime probe_{test::TestSettings()};
    std::vector<Site> sites_;
    std::set<const TypeInfo*> expanded_;
    std::set<const TypeInfo*> expandedVariable_;
};

struct Walked {
    std::vector<Site> sites;
    std::set<const TypeInfo*> reached;
};

const Walked& AllSites() {
    static const Walked walked = [] {
        SiteFinder finder;
        Walked w;
        w.sites = finder.Find();
        w.reached = finder.Reached();
        return w;
    }();
    return walked;
}

// JSON values of a kind that no field of the shape takes.
std::vector<std::string> WrongKinds(const Shape& shape) {
    if (shape.name == "layer mask")
        return {"true", "1.5", R"("no such layer")", "{}", "null"};
    if (shape.name == kGameVariable)
        return {"12", "true", R"("text")", "[]", "null"};
    switch (shape.kind) {
        case FieldKind::Int:
            return {"true", "1.5", R"("12")", "[]", "{}", "null"};
        case FieldKind::Float:
            return {"true", R"("1.5")", "[]", "{}", "null"};
        case FieldKind::Bool:
            return {"1", "0", R"("true")", "[]", "{}", "null"};
        case FieldKind::String:
            return {"12", "true", "[]", "{}", "null"};
        case FieldKind::Vector:
        case FieldKind::Quaternion:
        case FieldKind::Color:
            return {"12", "true", R"("0, 0, 0")", "[]", "{}", "null", R"(["x", "y", "z"])"};
        case FieldKind::Enum:
            return {"true", "1.5", R"("no such value")", "[]", "{}", "null"};
        case FieldKind::Object:
        case FieldKind::Component:
            return {"12", "true", "[]", "{}", R"({"template": 3})"};
        case FieldKind::Asset:
            return {"12", "true", "[]", "{}"};
        case FieldKind::Record:
            return {"12", "true", R"("text")", "[]", "null"};
        case FieldKind::Owned:
            return {"12", "true", R"("text")", "[]", "{}", R"({"type": 5})"};
        case FieldKind::List:
            return {"12", "true", R"("text")", "{}", "null"};
    }
    return {};
}

std::string Repeat(std::string_view element, size_t count) {
    std::string out = "[";
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += ",";
        out += element;
    }
    return out + "]";
}

// `count` numbers, the first `first` and the rest 0.
std::string Numbers(std::string_view first, int count) {
    // Appended rather than joined with +: GCC 12 at -O3 reports a false overlap of the
    // joined strings (-Wrestrict) in the inlined concatenation.
    std::string out = "[";
    out += first;
    for (int i = 1; i < count; ++i)
        out += ", 0";
    return out + "]";
}

// Numbers at and past the edges of what the shape holds, and texts that are odd but valid.
// Some are refused, some load; either way nothing crashes.
std::vector<std::string> OddValues(const Shape& shape) {
    if (shape.name == "layer mask")
        return {"-1",   "-2",   "4294967295", "4294967296",           "1e308",
                "[31]", "[32]", "[-1]",       R"(["no such layer"])", R"("NaN")"};
    switch (shape.kind) {
        case FieldKind::Int:
            return {"0",
                    "-1",
                    "-2147483648",
                    "2147483647",
                    "2147483648",
                    "-2147483649",
                    "9223372036854775807",
                    "-9223372036854775808",
                    "18446744073709551616",
                    "1e308",
                    "-1e308",
                    "1e400",
                    R"("NaN")",
                    R"("Infinity")"};
        case FieldKind::Float:
            return {"0",      "-0.0",       "-1",    "3.4e38",   "-3.4e38",
                    "1e-45",  "5e-324",     "1e308", "-1e308",   "1e400",
                    "-1e400", "2147483648", "-1e10", R"("NaN")", R"("-Infinity")"};
        case FieldKind::Enum:
            return {"0",          "-1",          "99",    "2147483647",
                    "2147483648", "-2147483649", "1e308", R"("NaN")"};
        case FieldKind::Vector: {
            std::vector<std::string> out;
            for (const char* n : {"3.4e38", "-3.4e38", "1e308", "1e400", "-1e400", "5e-324"})
                out.push_back(Numbers(n, shape.size));
            out.push_back(Numbers("0", shape.size + 1));
            out.push_back(R"({"x": 1e400, "y": 0, "z": 0, "w": 0})");
            out.push_back(R"({"x": 0, "y": 0, "z": 0, "w": 0, "v": 0})");
            return out;
        }
        case FieldKind::Quaternion:
            return {"[0, 0, 0, 0]",
                    "[1e-45, 0, 0, 0]",
                    "[3.4e38, 3.4e38, 3.4e38]",
                    "[-3.4e38, 0, 0, 0]",
                    "[1e308, 0, 0]",
                    "[1e400, 0, 0, 1]",
                    "[0, 0, 0, 0, 0]",
                    R"({"x": 3.4e38, "y": 0, "z": 0})"};
        case FieldKind::Color:
            return {"[1e308, 0, 0]",    "[1e400, 0, 0]",
                    "[-1, 2, 0.5]",     "[3.4e38, 3.4e38, 3.4e38, 3.4e38]",
                    "[0, 0, 0, -1e38]", R"("#zzzzzz")",
                    R"("#12345")",      R"("#ffffffffff")"};
        case FieldKind::String:
            return {R"("")",
                    json(std::string(10000, 'x')).dump(),
                    R"("\u0000")",
                    R"("a\u0000b")",
                    R"("../../etc/passwd")",
                    R"("/etc/passwd")",
                    R"("C:\\Windows\\System32")",
                    R"("{}{}{")",
                    R"("%s%n%x")",
                    R"("\u3042\ud83d\ude00")",
                    R"("\n\t\r")"};
        case FieldKind::List:
            return {"[]", Repeat("null", 1000), Repeat("{}", 1000), Repeat("0", 1000)};
        default:
            return {};
    }
}

// References to objects, templates, assets and types that do not exist; each is refused.
std::vector<std::string> MissingReferences(const Shape& shape) {
    const std::string longName = json(std::string(10000, 'n')).dump();
    switch (shape.kind) {
        case FieldKind::Object:
        case FieldKind::Component:
            return {R"("Nowhere")",
                    R"("Carrier/Nowhere")",
                    R"("../Carrier")",
                    R"("/Carrier")",
                    R"("../../etc/passwd")",
                    longName,
                    R"("Carrier\u0000")",
                    R"({"template": "NoSuchTemplate"})",
                    R"({"template": "../../etc/passwd"})",
                    R"({"template": "/etc/passwd"})",
                    R"({"template": ""})",
                    R"({"template": "a\u0000b"})",
                    R"({"template": "..\\..\\secret"})",
                    R"({"template": )" + longName + "}"};
        case FieldKind::Asset:
            return {R"("NoSuchAsset")", R"("../../etc/passwd")", R"("/etc/passwd")",
                    R"("a\u0000b")", longName};
        case FieldKind::Owned:
            return {R"({"type": "NoSuchType"})", R"({"type": "Component"})",
                    R"({"type": "../../etc/passwd"})", R"({"type": ""})"};
        default:
            return {};
    }
}

// One runtime for each root type the cases need; every case's scene replaces the last one's.
class BadSceneDataTest : public ::testing::Test {
  protected:
    BadSceneDataTest() {
        PlayerData::Forget();
        // Thousands of refused files; the capture below still sees every line.
        Log::SetConsoleEnabled(false);
    }
    ~BadSceneDataTest() override {
        rt_.reset();
        PlayerData::Forget();
        Log::SetConsoleEnabled(true);
    }

    struct Outcome {
        bool loaded = false;
        std::vector<std::string> errors;
        std::vector<LogLine> logged;
    };

    Runtime& RuntimeFor(const TypeInfo* root) {
        if (root != runtimeRoot_ || !rt_) {
            rt_.reset();
            source_ = std::make_shared<MemorySource>();
            rt_ = std::make_unique<Runtime>(test::TestSettings());
            rt_->Loader().AddSource(source_);
            runtimeRoot_ = root;
        }
        return *rt_;
    }

    // Loads `scene` (the text of a scene file); when it loads, runs a few frames.
    Outcome LoadAndRun(const TypeInfo* root, const std::string& scene) {
        Runtime& rt = RuntimeFor(root);
        source_->Put(ContentKind::Scene, "Case", scene);
        Outcome out;
        out.loaded = rt.Scenes().LoadNow("Case");
        if (out.loaded)
            rt.Run(kFrames);
        else
            out.errors = rt.Loader().LastErrors();
        out.logged = log_.Lines();
        log_.Clear();
        return out;
    }

    // Puts the asset entry in an asset file and builds it; when it builds and some component
    // takes assets of its kind, a scene whose component names it runs a few frames.
    Outcome BuildAndUse(const TypeInfo* root, const std::string& asset) {
        Runtime& rt = RuntimeFor(root);
        source_->Clear(ContentKind::Asset);
        source_->Put(ContentKind::Asset, "bad", "[" + asset + "]");
        rt.Loader().Assets().Refresh();
        Outcome out;
        out.loaded = rt.Loader().Assets().Find(*root, "Bad") != nullptr;
        if (!out.loaded) {
            out.errors = rt.Loader().LastErrors();
        } else if (auto user = AssetUser(*root)) {
            source_->Put(ContentKind::Scene, "Case",
                         SceneWith(json{{"type", user->first}, {user->second, "Bad"}}.dump()));
            EXPECT_TRUE(rt.Scenes().LoadNow("Case"))
                << testing::PrintToString(rt.Loader().LastErrors());
            rt.Run(kFrames);
        }
        out.logged = log_.Lines();
        log_.Clear();
        return out;
    }

    Outcome Try(const Site& site, std::string_view value) {
        const std::string filled = Fill(site.entry, value);
        if (site.root->IsA(Asset::StaticType()))
            return BuildAndUse(site.root, filled);
        return LoadAndRun(site.root, SceneWith(filled));
    }

    // Some error names the file and a JSON pointer at or under `pointer`.
    static bool NamesPointer(const Outcome& out, const std::string& label,
                             const std::string& pointer) {
        const std::string where = label + ": " + pointer;
        return std::any_of(out.errors.begin(), out.errors.end(), [&](const std::string& e) {
            return e.starts_with(where) &&
                   (e.size() == where.size() || e[where.size()] == ':' || e[where.size()] == '/');
        });
    }
    // A value the JSON parser refuses (1e400) makes the whole file unreadable.
    static bool NamesSite(const Site& site, const Outcome& out, std::string_view value) {
        if (!json::accept(value)) {
            if (site.root->IsA(Asset::StaticType()))
                return std::any_of(out.logged.begin(), out.logged.end(), [](const LogLine& l) {
                    return l.text ==
                           MemorySource::Label(ContentKind::Asset, "bad") + ": not valid JSON";
                });
            return NamesPointer(out, MemorySource::Label(ContentKind::Scene, "Case"), "/");
        }
        if (site.root->IsA(Asset::StaticType()))
            return NamesPointer(out, MemorySource::Label(ContentKind::Asset, "bad"),
                                "/0" + site.pointer);
        return NamesPointer(out, MemorySource::Label(ContentKind::Scene, "Case"),
                            kCarrierPointer + site.pointer);
    }

    // A component type with a field that takes assets of `kind`, and the field's name.
    static std::optional<std::pair<std::string, std::string>> AssetUser(const TypeInfo& kind) {
        for (const TypeInfo* t : ComponentTypes())
            for (const FieldInfo& f : t->Fields())
                if (f.kind == FieldKind::Asset)
                    if (const TypeInfo* taken = Registry::Instance().Find(f.typeName))
                        if (kind.IsA(*taken))
                            return std::make_pair(t->Name(), f.name);
        return std::nullopt;
    }

    static constexpr int kFrames = 3;

    LogCapture log_;
    std::shared_ptr<MemorySource> source_;
    std::unique_ptr<Runtime> rt_;
    const TypeInfo* runtimeRoot_ = nullptr;
};

// The walk below is only as good as its reach: every type the sources register is a
// component, an asset, or a record or owned type some site reaches.
TEST_F(BadSceneDataTest, TheWalkReachesEveryRegisteredType) {
    const auto& walked = AllSites();
    for (const std::string& name : SourceRegistrations()) {
        const TypeInfo* type = Registry::Instance().Find(name);
        ASSERT_NE(type, nullptr) << name;
        if (type->IsAbstract() || type->IsA(Component::StaticType()) ||
            type->IsA(Asset::StaticType()))
            continue;
        EXPECT_TRUE(walked.reached.count(type)) << name << " is reached by no site";
    }
    EXPECT_GT(ComponentTypes().size(), 50u);
}

TEST_F(BadSceneDataTest, EveryComponentTypeLoadsAndRunsWithItsDefaults) {
    for (const TypeInfo* type : ComponentTypes()) {
        SCOPED_TRACE(type->Name());
        auto out = LoadAndRun(type, SceneWith(json{{"type", type->Name()}}.dump()));
        EXPECT_TRUE(out.loaded) << testing::PrintToString(out.errors);
    }
}

TEST_F(BadSceneDataTest, AValueOfTheWrongJsonTypeIsAnErrorAtItsPointer) {
    for (const Site& site : AllSites().sites) {
        for (const std::string& value : WrongKinds(site.shape)) {
            SCOPED_TRACE(site.label + " = " + value);
            auto out = Try(site, value);
            EXPECT_FALSE(out.loaded);
            EXPECT_TRUE(NamesSite(site, out, value)) << testing::PrintToString(out.errors);
        }
    }
}

TEST_F(BadSceneDataTest, OddNumbersAndTextsAreRefusedAtTheirPointerOrRun) {
    for (const Site& site : AllSites().sites) {
        for (const std::string& value : OddValues(site.shape)) {
            SCOPED_TRACE(site.label + " = " + value.substr(0, 60));
            auto out = Try(site, value);
            if (!out.loaded) {
                EXPECT_TRUE(NamesSite(site, out, value)) << testing::PrintToString(out.errors);
            }
        }
    }
}

TEST_F(BadSceneDataTest, AReferenceToWhatDoesNotExistIsAnErrorAtItsPointer) {
    for (const Site& site : AllSites().sites) {
        std::vector<std::string> values = MissingReferences(site.shape);
        // The carrier itself, where it lacks the component asked for.
        if (site.shape.kind == FieldKind::Component && site.shape.type &&
            !site.root->IsA(*site.shape.type) && !site.root->IsA(Asset::StaticType()))
            values.push_back(R"("Carrier")");
        for (const std::string& value : values) {
            SCOPED_TRACE(site.label + " = " + value.substr(0, 60));
            auto out = Try(site, value);
            EXPECT_FALSE(out.loaded);
            EXPECT_TRUE(NamesSite(site, out, value)) << testing::PrintToString(out.errors);
        }
    }
}

// A member no component type has, and an "enabled" that is not a boolean.
TEST_F(BadSceneDataTest, EveryComponentTypeRefusesAnUnknownFieldAndANumberForEnabled) {
    for (const TypeInfo* type : ComponentTypes()) {
        SCOPED_TRACE(type->Name());
        const std::string scene = MemorySource::Label(ContentKind::Scene, "Case");
        json component = {{"type", type->Name()}, {"noSuchField", 1}};
        auto out = LoadAndRun(type, SceneWith(component.dump()));
        EXPECT_FALSE(out.loaded);
        EXPECT_TRUE(NamesPointer(out, scene, std::string(kCarrierPointer) + "/noSuchField"))
            << testing::PrintToString(out.errors);
        component = {{"type", type->Name()}, {"enabled", 1}};
        out = LoadAndRun(type, SceneWith(component.dump()));
        EXPECT_FALSE(out.loaded);
        EXPECT_TRUE(NamesPointer(out, scene, std::string(kCarrierPointer) + "/enabled"))
            << testing::PrintToString(out.errors);
    }
}

// A value nested a hundred thousand levels deep, where the loader would print or copy it.
std::string Deep(size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// `children` nested `levels` deep under one root.
std::string NestedObjects(size_t levels) {
    std::string text;
    for (size_t i = 0; i < levels; ++i)
        text += R"({"name": "Level", "children": [)";
    text += R"({"name": "Bottom"})";
    for (size_t i = 0; i < levels; ++i)
        text += "]}";
    return text;
}

TEST_F(BadSceneDataTest, StructuralFaultsAreErrorsAtTheirPointer) {
    struct Case {
        const char* what;
        std::string scene;
        const char* pointer;
    };
    const Case cases[] = {
        {"not JSON", "{\"objects\": [", "/"},
        {"a list", "[]", "/"},
        {"an unknown member", R"({"lights": []})", "/lights"},
        {"objects that are no list", R"({"objects": {}})", "/objects"},
        {"an object that is a number", R"({"objects": [12]})", "/objects/0"},
        {"an unknown member of an object", R"({"objects": [{"colour": "red"}]})",
         "/objects/0/colour"},
        {"a layer past 31", R"({"objects": [{"layer": 32}]})", "/objects/0/layer"},
        {"a negative layer", R"({"objects": [{"layer": -1}]})", "/objects/0/layer"},
        {"a huge layer", R"({"objects": [{"layer": 1e308}]})", "/objects/0/layer"},
        {"a number past JSON's range", R"({"objects": [{"position": [1e400, 0, 0]}]})", "/"},
        {"a position past a float's range", R"({"objects": [{"position": [1e39, 0, 0]}]})",
         "/objects/0/position"},
        {"a colour past a float's range",
         R"({"objects": [{"components": [{"type": "Text", "color": [1e39, 0, 0]}]}]})",
         "/objects/0/components/0/color"},
        {"components that are no list", R"({"objects": [{"components": {}}]})",
         "/objects/0/components"},
        {"a component without a type", R"({"objects": [{"components": [{}]}]})",
         "/objects/0/components/0"},
        {"an unknown component type", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
         "/objects/0/components/0/type"},
        {"an action step as a component",
         R"({"objects": [{"components": [{"type": "ActionWait"}]}]})",
         "/objects/0/components/0/type"},
        {"children that are no list", R"({"objects": [{"children": 3}]})", "/objects/0/children"},
        {"a template that does not exist", R"({"objects": [{"template": "NoSuchTemplate"}]})",
         "/objects/0/template"},
        {"a template name that climbs", R"({"objects": [{"template": "../../etc/passwd"}]})",
         "/objects/0/template"},
        {"a template name with a NUL", R"({"objects": [{"template": "a\u0000b"}]})",
         "/objects/0/template"},
        {"a template name of 10,000 characters",
         R"({"objects": [{"template": ")" + std::string(10000, 't') + R"("}]})",
         "/objects/0/template"},
        {"objects nested 100 deep", R"({"objects": [)" + NestedObjects(100) + "]}", "/objects/0"},
        {"objects nested 1,000 deep", R"({"objects": [)" + NestedObjects(1000) + "]}", "/"},
        {"a field value nested 100,000 deep",
         R"({"objects": [{"components": [{"type": "Text", "text": )" + Deep(100000) + "}]}]})",
         "/"},
        {"a member nested 100,000 deep", R"({"lights": )" + Deep(100000) + "}", "/"},
        {"an object nested 100,000 deep", R"({"objects": [)" + Deep(100000) + "]}", "/"},
        {"variables nested 100,000 deep", R"({"variables": )" + Deep(100000) + "}", "/"},
        {"a variable of no known type",
         R"({"variables": [{"id": 0, "type": "Colour", "value": 0}]})", "/variables/0/type"},
        {"a variable declared twice",
         R"({"variables": [{"id": 1, "type": "Integer"}, {"id": 1, "type": "Boolean"}]})",
         "/variables/1/id"},
        {"a variable with a negative id", R"({"variables": [{"id": -1, "type": "Integer"}]})",
         "/variables/0/id"},
        {"an integer variable holding 1e308",
         R"({"variables": [{"id": 0, "type": "Integer", "value": 1e308}]})", "/variables/0/value"},
        {"100,000 numbers where a vector belongs",
         R"({"objects": [{"position": )" + Repeat("1", 100000) + "}]}", "/objects/0/position"},
    };
    const std::string label = MemorySource::Label(ContentKind::Scene, "Case");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = LoadAndRun(nullptr, c.scene);
        EXPECT_FALSE(out.loaded);
        EXPECT_TRUE(NamesPointer(out, label, c.pointer)) << testing::PrintToString(out.errors);
    }
}

TEST_F(BadSceneDataTest, TemplatesAndAssetFilesWithStructuralFaultsAreRefused) {
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"not JSON", "{"},
        {"nested 100,000 deep", Deep(100000)},
        {"a field nested 100,000 deep",
         R"({"components": [{"type": "Text", "text": )" + Deep(100000) + "}]}"},
        {"an object with an unknown member", R"({"colour": "red"})"},
        {"a template of itself", R"({"template": "Bad"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime& rt = RuntimeFor(nullptr);
        source_->Put(ContentKind::Template, "Bad", c.file);
        source_->Clear(ContentKind::Asset);
        source_->Put(ContentKind::Asset, "bad", c.file);
        rt.Loader().Assets().Refresh();
        auto out = LoadAndRun(nullptr, R"({"objects": [{"template": "Bad"}]})");
        EXPECT_FALSE(out.loaded);
        EXPECT_TRUE(NamesPointer(out, MemorySource::Label(ContentKind::Scene, "Case"),
                                 "/objects/0/template"))
            << testing::PrintToString(out.errors);
        EXPECT_TRUE(rt.Loader().Assets().Names().empty());
        rt_.reset();
    }
}

// A downloaded bundle is outside input too: its entries go through the same readers.
TEST_F(BadSceneDataTest, BundleEntriesNestedTooDeepAreRefused) {
    const std::string deep = Deep(100000);
    const std::string index = R"([{"name": "Drip", "kind": "AudioClip", "path": "drip.json"},
                                  {"name": "Crypt", "kind": "scene", "path": "crypt.json"}])";
    auto bundle = AssetBundle::FromMemory(
        "crypt",
        test::RawZip(
            {{"index.json", index},
             {"drip.json", R"({"type": "AudioClip", "name": "Drip", "length": )" + deep + "}"},
             {"crypt.json", R"({"objects": [)" + deep + "]}"}}),
        nullptr);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("Drip"), nullptr);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "crypt:drip.json: /: not the AudioClip"));
    Runtime& rt = RuntimeFor(nullptr);
    bundle->Mount(rt);
    EXPECT_FALSE(rt.Scenes().LoadNow("Crypt"));
    EXPECT_EQ(rt.Loader().LastErrors(),
              std::vector<std::string>{"crypt:crypt.json: /: nested deeper than 512 levels"});
    bundle->Unload(true);

    std::string reason;
    EXPECT_FALSE(AssetBundle::FromMemory("index", test::RawZip({{"index.json", deep}}), &reason));
    EXPECT_FALSE(reason.empty());
}

// Many objects load and run; a few frames of twenty thousand empty objects.
TEST_F(BadSceneDataTest, AHugeListOfObjectsLoadsAndRuns) {
    auto out = LoadAndRun(nullptr, R"({"objects": )" + Repeat("{}", 20000) + "}");
    EXPECT_TRUE(out.loaded) << testing::PrintToString(out.errors);
    ASSERT_EQ(rt_->GetWorld().Scenes().size(), 1u);
    EXPECT_EQ(rt_->GetWorld().Scenes().front()->Roots().size(), 20000u);
}

}  // namespace
}  // namespace mirewind::engine
