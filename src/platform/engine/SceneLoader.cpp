/*
 * Turns the JSON text of scenes, templates and assets into objects, collecting the errors of a
 * file instead of stopping at the first, and hands nothing out if there were any. For scenes and
 * templates a LoadContext builds the object tree, setting aside references that name objects by
 * path, and resolves those once the whole tree exists. Templates are built once, kept, and cloned
 * for each use. A scene can be prepared in one go or in two halves that share a Preparation:
 * StartPrepare, then optionally PrepareFirstHalf, then FinishPrepare. The document passed to
 * StartPrepare must outlive the Preparation, which reads it by reference.
 */
#include "platform/engine/SceneLoader.h"

#include <algorithm>
#include <limits>
#include <map>

#include "platform/engine/FieldTraits.h"
#include "platform/engine/JsonText.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"

namespace mirewind::engine {

namespace {

// A function-local static is built on first use, so sections can be registered from static
// initializers of other files whatever their order. The transparent std::less<> lets a string_view
// be looked up without making a string. Map nodes do not move, so a pointer from FindSection
// survives later registrations.
std::map<std::string, SceneSection, std::less<>>& Sections() {
    static std::map<std::string, SceneSection, std::less<>> sections;
    return sections;
}

// Limits the log only. With 25 errors, 20 are logged, then "... and 5 more errors", while
// lastErrors_ keeps all 25.
constexpr size_t kMaxErrorsLogged = 20;
// Roots start at depth 0 and depth 64 is still accepted, so 65 levels fit. The limit bounds the
// recursion of BuildObject; a template named inside a file is built with a depth that starts again
// at 0.
constexpr size_t kMaxDepth = 64;

}  // namespace

// Collects the errors of one file and the references that wait for every object to exist.
class LoadContext : public ReadContext {
  public:
    // Decides what a path in a reference may name: objects among all the roots for Scene, objects
    // below the single root for Template, and no objects at all for Asset.
    enum class Scope { Scene, Template, Asset };

    LoadContext(SceneLoader& loader, std::string label, Scope scope)
        : loader_(loader), label_(std::move(label)), scope_(scope) {}

    void Error(const std::string& path, const std::string& message) override {
        errors.push_back(label_ + ": " + (path.empty() ? "/" : path) + ": " + message);
    }

    // A reference takes one of three forms: null or an empty string for no object, {"template":
    // name} for a template's own root, or a path string. The first two are settled at once; a path
    // has to wait for ResolvePending. `assign` returns an error message, empty when it accepted
    // the object.
    void ResolveObject(const nlohmann::json& ref, const std::string& path,
                       std::function<std::string(GameObject*)> assign) override {
        if (ref.is_null() || (ref.is_string() && ref.get<std::string>().empty())) {
            assign(nullptr);
            return;
        }
        if (ref.is_object() && ref.size() == 1 && ref.contains("template") &&
            ref["template"].is_string()) {
            auto name = ref["template"].get<std::string>();
            // This gives the kept template itself, not a copy. templates_ shares ownership of the
            // root, so the raw pointer passed on stays good after `tmpl` goes out of scope.
            auto tmpl = loader_.Template(name);
            if (!tmpl) {
                Error(path, "template " + QuotedName(name) + " could not be loaded");
                return;
            }
            auto message = assign(tmpl.get());
            if (!message.empty())
                Error(path, message);
            return;
        }
        if (!ref.is_string()) {
            fields::Expected(*this, path, "an object path or {\"template\": name}", ref);
            return;
        }
        // ResolvePending is not run for assets, so a path queued here would be dropped without a
        // word. It is refused instead.
        if (scope_ == Scope::Asset) {
            Error(path, "an asset can refer to templates only, not to \"" + ref.get<std::string>() +
                            "\"");
            return;
        }
        // The target may come later in the file than the reference, or be a parent still under
        // construction, so only the request is stored. `path` goes with it so that a late error
        // can still point at the right place.
        pending_.push_back({ref.get<std::string>(), path, std::move(assign)});
    }

    std::shared_ptr<Asset> FindAsset(const TypeInfo& kind, std::string_view name) override {
        return loader_.assets_.Find(kind, name);
    }

    // Builds one object with everything below it, calling itself for the children. A null result
    // means an error has been recorded; the caller skips that object and goes on, so that one load
    // shows as many errors as possible.
    std::shared_ptr<GameObject> BuildObject(const nlohmann::json& j, const std::string& path,
                                            size_t depth) {
        if (depth > kMaxDepth) {
            Error(path, "objects nested too deep");
            return nullptr;
        }
        if (!j.is_object()) {
            fields::Expected(*this, path, "an object", j);
            return nullptr;
        }
        std::shared_ptr<GameObject> object;
        // Handled before the other members because they change the object it creates. The loop
        // below could not be relied on for that: nlohmann::json iterates its keys in sorted order,
        // which puts "components" and "name" before "template".
        if (auto t = j.find("template"); t != j.end()) {
            if (!t->is_string()) {
                fields::Expected(*this, fields::Child(path, "template"), "a template name", *t);
                return nullptr;
            }
            const auto& name = t->get<std::string>();
            // Has to come before TemplateObjects, which answers 0 for a template that is not built
            // yet and would let the copy through uncounted.
            auto tmpl = loader_.Template(name);
            if (!tmpl) {
                Error(fields::Child(path, "template"),
                      "template " + QuotedName(name) + " could not be loaded");
                return nullptr;
            }
            // Counted before the copy is made: templates of templates multiply.
            if (!Count(loader_.TemplateObjects(name), fields::Child(path, "template")))
                return nullptr;
            // The members that follow alter this copy. Changing `tmpl` itself would show up in
            // every later use of the template.
            object = World::Clone(*tmpl);
        } else {
            if (!Count(1, path))
                return nullptr;
            object = std::make_shared<GameObject>("GameObject");
        }
        // Members the file leaves out keep the value of the template copy or of the new object. A
        // bad value is recorded but does not stop the loop; the tree is discarded at the end if
        // the context holds any error.
        for (const auto& [key, value] : j.items()) {
            std::string at = fields::Child(path, key);
            if (key == "template")
                continue;
            if (key == "name") {
                std::string name;
                FieldTraits<std::string>::Read(name, value, *this, at);
                object->SetName(name);
            } else if (key == "tag") {
                std::string tag;
                FieldTraits<std::string>::Read(tag, value, *this, at);
                // An empty tag leaves the current one, which on a template's copy is the one the
                // template set.
                if (!tag.empty())
                    object->SetTag(tag);
            } else if (key == "layer") {
                int layer = 0;
                FieldTraits<int>::Read(layer, value, *this, at);
                if (layer < 0 || layer > 31)
                    Error(at, "a layer is a number from 0 to 31");
                object->SetLayer(layer);
            } else if (key == "active") {
                bool active = true;
                FieldTraits<bool>::Read(active, value, *this, at);
                object->SetActive(active);
            } else if (key == "position") {
                glm::vec3 p(0.0f);
                FieldTraits<glm::vec3>::Read(p, value, *this, at);
                object->transform().SetLocalPosition(p);
            } else if (key == "rotation") {
                // glm's constructor takes w first, so this is the identity rotation.
                glm::quat q(1, 0, 0, 0);
                FieldTraits<glm::quat>::Read(q, value, *this, at);
                object->transform().SetLocalRotation(q);
            } else if (key == "scale") {
                glm::vec3 s(1.0f);
                FieldTraits<glm::vec3>::Read(s, value, *this, at);
                object->transform().SetLocalScale(s);
            } else if (key == "components") {
                BuildComponents(*object, value, at);
            } else if (key == "children") {
                if (!value.is_array()) {
                    fields::Expected(*this, at, "a list of objects", value);
                    continue;
                }
                // Each entry makes a new object. Unlike components, listed children are not
                // matched with those a template's copy already has. A child that fails is left out
                // while its siblings are still built and checked.
                for (size_t i = 0; i < value.size(); ++i) {
                    auto child = BuildObject(value[i], fields::Child(at, i), depth + 1);
                    if (child)
                        child->SetParent(object.get(), false);
                }
            } else {
                Error(at, "unknown member \"" + key + "\" of an object");
            }
        }
        return object;
    }

    void BuildComponents(GameObject& object, const nlohmann::json& list, const std::string& path) {
        if (!list.is_array()) {
            fields::Expected(*this, path, "a list of components", list);
            return;
        }
        // On a template's copy, the n-th listed component of a type changes the n-th one the
        // template gave it; the rest are added.
        std::vector<Component*> inherited;
        // Taken before anything is added, so a component added by this list cannot be matched by a
        // later entry. If the template gave A, B, A and the file lists A, A, A, the first two
        // entries change the template's two and the third adds a new A.
        for (const auto& c : object.Components())
            inherited.push_back(c.get());
        for (size_t i = 0; i < list.size(); ++i) {
            const auto& c = list[i];
            std::string at = fields::Child(path, i);
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                Error(at, "a component is an object with a \"type\"");
                continue;
            }
            auto typeName = c["type"].get<std::string>();
            const TypeInfo* type = Registry::Instance().Find(typeName);
            // Abstract types and registered types that are not components get the same error as
            // unknown names, since AddComponent needs a concrete component type.
            if (!type || !type->IsA(Component::StaticType()) || type->IsAbstract()) {
                Error(fields::Child(at, "type"), "unknown component type \"" + typeName + "\"");
                continue;
            }
            Component* component = nullptr;
            for (Component*& candidate : inherited) {
                // The type must be exactly the same; a derived type does not match its base.
                // Clearing the slot hands the next entry of this type to the next inherited
                // component.
                if (candidate && &candidate->Type() == type) {
                    component = candidate;
                    candidate = nullptr;
                    break;
                }
            }
            if (!component)
                component = object.AddComponent(*type);
            if (!component)
                continue;
            // Only touched when the file gives it, so a template's copy keeps the state it
            // inherited.
            if (auto e = c.find("enabled"); e != c.end()) {
                bool enabled = true;
                FieldTraits<bool>::Read(enabled, *e, *this, fields::Child(at, "enabled"));
                component->SetEnabled(enabled);
            }
            ReadFields(*type, *component, c, *this, at, {"type", "enabled"});
        }
    }

    // Resolves the waiting references against `roots`; for a template, paths start below
    // its root and "." is the root itself.
    void ResolvePending(const std::vector<std::shared_ptr<GameObject>>& roots) {
        // Runs after the whole tree is built, so the order of objects in the file does not matter.
        // A reference that fails is recorded and the rest are still tried.
        for (auto& p : pending_) {
            bool ambiguous = false;
            GameObject* target = Lookup(roots, p.ref, ambiguous);
            if (!target) {
                Error(p.path, "no object at \"" + p.ref + "\"");
                continue;
            }
            // Ambiguity is not an error: the load goes on with the first match, and the log offers
            // a path that names that object alone.
            if (ambiguous)
                Log::Warning(
                    "{}: {}: \"{}\" names more than one object, the first is used; "
                    "\"{}\" names it alone",
                    label_, p.path, p.ref, target->UniquePath());
            auto message = p.assign(target);
            if (!message.empty())
                Error(p.path, message);
        }
        // A second call then has nothing to assign again or report twice.
        pending_.clear();
    }

    std::vector<std::string> errors;
    // The objects the file has made so far, those of the templates it copies included.
    size_t objects = 0;

  private:
    // Adds `n` objects; past the limit, one error at `path` and no more objects.
    bool Count(size_t n, const std::string& path) {
        // The total is left above the limit on purpose of this test. With a limit of 100 and 90
        // objects made, a template of 20 brings the total to 110 and reports the error; each later
        // call sees 110 and returns false without another. Reaching the limit exactly is allowed.
        if (objects > SceneLoader::kMaxObjectsPerFile)
            return false;
        objects += n;
        if (objects <= SceneLoader::kMaxObjectsPerFile)
            return true;
        Error(path, "the file makes more than " + std::to_string(SceneLoader::kMaxObjectsPerFile) +
                        " objects here, with the templates it copies");
        return false;
    }

    // Finds the object a path names, or null, and sets `ambiguous` when more than one fits. The
    // caller must pass it in as false, since it is only ever set here.
    GameObject* Lookup(const std::vector<std::shared_ptr<GameObject>>& roots,
                       const std::string& ref, bool& ambiguous) const {
        if (scope_ == Scope::Template) {
            if (roots.empty())
                return nullptr;
            if (ref == ".")
                return roots.front().get();
            return roots.front()->FindChild(ref, &ambiguous);
        }
        // Roots of one name are each tried in turn, the first that holds the rest of the path
        // wins; a second that holds it too makes the reference ambiguous.
        size_t slash = ref.find('/');
        // "House/Door/Knob" splits into "House" and "Door/Knob". Without a slash, substr(0, npos)
        // takes the whole text and `rest` is empty, which makes `below` return the root itself.
        std::string_view first = std::string_view(ref).substr(0, slash);
        std::string_view rest = slash == std::string::npos
                                    ? std::string_view()
                                    : std::string_view(ref).substr(slash + 1);
        auto below = [&](GameObject* root) {
            return rest.empty() ? root : root->FindChild(rest, &ambiguous);
        };
        GameObject* found = nullptr;
        bool named = false;
        // With two roots called "Room" of which only the second has a "Door", "Room/Door" finds
        // the second. If both have one, the first is returned and the reference is ambiguous; a
        // third need not be tried.
        for (const auto& root : roots) {
            if (root->Name() != first)
                continue;
            named = true;
            if (GameObject* hit = below(root.get())) {
                if (found) {
                    ambiguous = true;
                    break;
                }
                found = hit;
            }
        }
        // Once a root bears the name as written, the answer stands even when the rest of the path
        // was not found. FindAmong is asked only when no root has that literal name.
        if (named)
            return found;
        GameObject* root = GameObject::FindAmong(roots, first);
        return root ? below(root) : nullptr;
    }

    // `ref` is the object path to look for; `path` is the place in the file that asked for it,
    // used in messages.
    struct Pending {
        std::string ref;
        std::string path;
        std::function<std::string(GameObject*)> assign;
    };

    SceneLoader& loader_;
    std::string label_;
    Scope scope_;
    std::vector<Pending> pending_;
};

SceneLoader::SceneLoader(Runtime& runtime) : runtime_(runtime), assets_(*this) {}

void SceneLoader::AddSource(std::shared_ptr<ContentSource> source) {
    // `source` is empty after the move, which is why the next line takes the source from the list.
    sources_.push_back(std::move(source));
    assets_.SourceAdded(*sources_.back());
}

void SceneLoader::RemoveSource(const ContentSource* source) {
    // Sources are compared by identity. The erase comes before Refresh so that the removed source
    // is no longer in the list by then.
    std::erase_if(sources_, [source](const auto& s) { return s.get() == source; });
    assets_.Refresh();
}

std::optional<ContentFile> SceneLoader::Read(ContentKind kind, std::string_view name) const {
    // Sources added later (downloaded bundles) come before the content folder.
    for (auto it = sources_.rbegin(); it != sources_.rend(); ++it)
        if (auto file = (*it)->Read(kind, name))
            return file;
    return std::nullopt;
}

std::optional<std::string> SceneLoader::ReadBytes(std::string_view name) const {
    // Same order as Read: the source added last wins.
    for (auto it = sources_.rbegin(); it != sources_.rend(); ++it)
        if (auto bytes = (*it)->ReadBytes(name))
            return bytes;
    return std::nullopt;
}

void SceneLoader::RegisterSection(std::string name, SceneSection section) {
    // Registering a name again replaces the earlier section.
    Sections()[std::move(name)] = std::move(section);
}

const SceneSection* SceneLoader::FindSection(std::string_view name) {
    auto& sections = Sections();
    auto it = sections.find(name);
    return it == sections.end() ? nullptr : &it->second;
}

void SceneLoader::Report(const std::string& what, const std::vector<std::string>& errors) {
    // Replaces the previous list rather than adding to it. When a scene fails because of a
    // template, the template reports first, then the scene, so the list ends up holding the
    // scene's errors.
    lastErrors_ = errors;
    for (size_t i = 0; i < errors.size() && i < kMaxErrorsLogged; ++i)
        Log::Error("{}", errors[i]);
    if (errors.size() > kMaxErrorsLogged)
        Log::Error("... and {} more errors", errors.size() - kMaxErrorsLogged);
    Log::Error("{} not loaded: {} error{}", what, errors.size(), errors.size() == 1 ? "" : "s");
}

std::optional<PreparedScene> SceneLoader::Prepare(std::string_view name) {
    // This local keeps the document alive while it is being read, even if documents_ drops it.
    const auto document = Document(name);
    if (!document)
        return std::nullopt;
    return PrepareDocument(name, *document);
}

std::shared_ptr<const SceneDocument> SceneLoader::Document(std::string_view name) {
    // Checked before the name reaches any source.
    if (!IsPlainName(name)) {
        Report("scene " + QuotedName(name), {"refused scene name " + QuotedName(name)});
        return nullptr;
    }
    auto file = Read(ContentKind::Scene, name);
    if (!file) {
        Report("scene " + std::string(name), {"scene \"" + std::string(name) + "\" not found"});
        return nullptr;
    }
    // The file is read on each call, but parsed again only if its text or label changed. Kept
    // documents are ordered by last use, newest first.
    auto kept = std::find_if(documents_.begin(), documents_.end(),
                             [name](const auto& entry) { return entry.first == name; });
    std::shared_ptr<const SceneDocument> document;
    if (kept != documents_.end()) {
        if (kept->second->label == file->label && kept->second->text == file->text)
            document = kept->second;
        // Removed in either case: an unchanged document goes back in at the front, a changed one
        // is replaced by the new parse.
        documents_.erase(kept);
    }
    if (!document) {
        auto parsed = std::make_shared<SceneDocument>();
        // Parsing comes before the text is moved out of `file`. Text that cannot be parsed is kept
        // too, with its message, so asking again gives the same error without a new parse.
        parsed->json = ParseJsonText(file->text, &parsed->unreadable);
        parsed->label = std::move(file->label);
        parsed->text = std::move(file->text);
        document = std::move(parsed);
    }
    documents_.insert(documents_.begin(), {std::string(name), document});
    // One entry was added, so removing one is enough; it is the one unused for longest. Callers
    // still holding it are unaffected, as it is shared.
    if (documents_.size() > kKeptDocuments)
        documents_.pop_back();
    return document;
}

std::optional<PreparedScene> SceneLoader::PrepareText(std::string_view name,
                                                      const std::string& label,
                                                      const std::string& text) {
    // Not put in documents_. It can live on the stack because PrepareDocument finishes before
    // returning.
    SceneDocument document;
    document.label = label;
    document.json = ParseJsonText(text, &document.unreadable);
    return PrepareDocument(name, document);
}

std::optional<PreparedScene> SceneLoader::PrepareDocument(std::string_view name,
                                                          const SceneDocument& document) {
    auto preparation = StartPrepare(name, document);
    return FinishPrepare(*preparation);
}

namespace {

// What an object of a scene file weighs in its preparation: its JSON values, which follow
// the objects and components it makes closely enough to split the work in halves.
size_t SceneLoaderWeight(const nlohmann::json& j) {
    // Counts the value itself plus everything inside it; keys do not count. {"name": "A",
    // "position": [1, 2, 3]} weighs 1 + 1 + (1 + 3) = 6.
    size_t weight = 1;
    if (j.is_structured())
        for (const auto& value : j)
            weight += SceneLoaderWeight(value);
    return weight;
}

}  // namespace

struct SceneLoader::Preparation::State {
    State(SceneLoader& loader, std::string_view name, const SceneDocument& document)
        : scope(loader),
          json(document.json),
          ctx(loader, document.label, LoadContext::Scope::Scene) {
        scene.name = std::string(name);
        scene.label = document.label;
        if (json.is_discarded() || !json.is_object()) {
            ctx.Error("",
                      json.is_discarded() ? document.unreadable : "a scene file is a JSON object");
            // Leaves Read with nothing to do, which matters because key() throws on an iterator
            // that is not over an object. FinishPrepare then reports the recorded error.
            member = json.end();
            return;
        }
        member = json.begin();
        if (auto objects = json.find("objects"); objects != json.end() && objects->is_array())
            for (const auto& o : *objects)
                weight += SceneLoaderWeight(o);
    }

    // Reads members until the objects built so far weigh `until` (whole objects only).
    void Read(size_t until) {
        // There is no starting point because `member` carries over from the previous call.
        for (; member != json.end(); ++member) {
            const std::string& key = member.key();
            const nlohmann::json& value = member.value();
            std::string at = fields::Child("", key);
            if (key == "objects") {
                if (!value.is_array()) {
                    fields::Expected(ctx, at, "a list of objects", value);
                    continue;
                }
                for (; root < value.size(); ++root) {
                    // Returning here leaves `member` on "objects" and `root` on the next object,
                    // so the next call resumes exactly there. The test comes before the build, so
                    // an object is never split and the total may go past `until`.
                    if (built >= until)
                        return;
                    // Added even if the object fails to build, to keep in step with `weight`,
                    // which counted it too.
                    built += SceneLoaderWeight(value[root]);
                    if (auto o = ctx.BuildObject(value[root], fields::Child(at, root), 0))
                        scene.roots.push_back(std::move(o));
                }
            } else if (key == "name") {
                // Only its type is checked; the scene takes the name it was asked for by.
                if (!value.is_string())
                    fields::Expected(ctx, at, "a string", value);
            } else if (const SceneSection* section = FindSection(key)) {
                // Validation is optional. The JSON is copied into the scene, so the section does
                // not depend on the document afterwards.
                if (section->validate)
                    section->validate(value, ctx, at);
                scene.sections[key] = value;
            } else {
                ctx.Error(at, "unknown member \"" + key + "\" of a scene");
            }
        }
    }

    // Declared first, so it is destroyed last. It holds the load open between the two halves, and
    // a template that failed in the first is not built again in the second.
    LoadScope scope;
    // A reference into the caller's document; `member` points into it as well.
    const nlohmann::json& json;
    LoadContext ctx;
    PreparedScene scene;
    nlohmann::json::const_iterator member;
    // The next top-level object to build, and the weights of those built and of all.
    size_t root = 0;
    size_t built = 0;
    size_t weight = 0;
};

SceneLoader::Preparation::Preparation(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here because unique_ptr needs the complete State to delete it.
SceneLoader::Preparation::~Preparation() = default;

std::unique_ptr<SceneLoader::Preparation> SceneLoader::StartPrepare(std::string_view name,
                                                                    const SceneDocument& document) {
    return std::unique_ptr<Preparation>(
        new Preparation(std::make_unique<Preparation::State>(*this, name, document)));
}

bool SceneLoader::PrepareFirstHalf(Preparation& preparation) {
    auto& state = *preparation.state_;
    // Half the weight, rounded up. Objects of 5, 3 and 4 weigh 12, so the target is 6: the first
    // brings the total to 5, the second to 8, and the third is left for FinishPrepare.
    state.Read((state.weight + 1) / 2);
    if (state.ctx.errors.empty())
        return true;
    // The scene can no longer succeed, so the rest is read now to report all its errors together.
    // After false the caller must not finish it again, or they would be reported twice.
    FinishPrepare(preparation);
    return false;
}

std::optional<PreparedScene> SceneLoader::FinishPrepare(Preparation& preparation) {
    auto& state = *preparation.state_;
    // No total reaches this, so everything left is read, whether or not a first half was done.
    state.Read(std::numeric_limits<size_t>::max());
    if (state.json.is_object())
        state.ctx.ResolvePending(state.scene.roots);
    if (!state.ctx.errors.empty()) {
        Report("scene " + state.scene.name, state.ctx.errors);
        return std::nullopt;
    }
    lastErrors_.clear();
    // The scene is moved out, so a preparation yields it once.
    return std::move(state.scene);
}

// Loads nest: a scene's preparation counts 1, a template built in it 2, a template within that 3.
// Only the return to 0 forgets the failed templates, so a later load can try them again.
SceneLoader::LoadScope::LoadScope(SceneLoader& loader) : loader_(loader) {
    ++loader_.loads_;
}

SceneLoader::LoadScope::~LoadScope() {
    if (--loader_.loads_ == 0)
        loader_.failedTemplates_.clear();
}

std::shared_ptr<GameObject> SceneLoader::Template(std::string_view name) {
    if (auto it = templates_.find(std::string(name)); it != templates_.end())
        return it->second.root;
    // If A copies B and B copies A, the inner request for A stops here with null. B then fails,
    // and so does A, instead of recursing without end.
    if (building_.count(name)) {
        Log::Error("template {} refers to itself", name);
        return nullptr;
    }
    // Within one load a template that failed is not built again: a file that names it many
    // times, through templates that name it many times, would build it for each.
    if (failedTemplates_.count(name))
        return nullptr;
    LoadScope scope(*this);
    building_.insert(std::string(name));
    auto built = BuildTemplate(name);
    // Looked up afresh, since templates built in between have changed the set.
    building_.erase(building_.find(name));
    if (built.root)
        templates_[std::string(name)] = built;
    else
        failedTemplates_.insert(std::string(name));
    return built.root;
}

size_t SceneLoader::TemplateObjects(std::string_view name) const {
    auto it = templates_.find(std::string(name));
    return it == templates_.end() ? 0 : it->second.objects;
}

SceneLoader::BuiltTemplate SceneLoader::BuildTemplate(std::string_view name) {
    if (!IsPlainName(name)) {
        Report("template " + QuotedName(name), {"refused template name " + QuotedName(name)});
        return {};
    }
    auto file = Read(ContentKind::Template, name);
    if (!file) {
        Report("template " + std::string(name),
               {"template \"" + std::string(name) + "\" not found"});
        return {};
    }
    // A template has its own context, so its errors carry its own label, its object count starts
    // at 0 and its paths are resolved inside it before it is first cloned.
    LoadContext ctx(*this, file->label, LoadContext::Scope::Template);
    std::shared_ptr<GameObject> root;
    std::string unreadable;
    auto j = ParseJsonText(file->text, &unreadable);
    if (j.is_discarded()) {
        ctx.Error("", unreadable);
    } else {
        root = ctx.BuildObject(j, "", 0);
        if (root)
            ctx.ResolvePending({root});
    }
    // A root may exist alongside errors; returning an empty result keeps a half-read template out
    // of the cache.
    if (!ctx.errors.empty()) {
        Report("template " + std::string(name), ctx.errors);
        return {};
    }
    // The count includes the copies of other templates inside this one, so whoever copies it is
    // charged for all of them.
    return {root, ctx.objects};
}

// Asset entries are read with a context of their own: they may name templates and other
// assets, never scene objects.
std::shared_ptr<Asset> AssetDatabase::Find(const TypeInfo& kind, std::string_view name) {
    Entry* entry = Lookup(kind, name);
    if (!entry)
        return nullptr;
    // Both outcomes are remembered in the entry: a built asset is shared by everyone who asks, and
    // a failed one is neither read nor reported again while the entry keeps its mark.
    if (entry->built)
        return entry->built;
    if (entry->failed)
        return nullptr;
    const TypeInfo* type = Registry::Instance().Find(entry->type);
    auto created = std::static_pointer_cast<Asset>(type->Create());
    if (!created) {
        entry->failed = true;
        return nullptr;
    }
    // Mark it built first: an asset that names itself gets itself, not a loop.
    entry->built = created;
    LoadContext ctx(loader_, entry->label, LoadContext::Scope::Asset);
    ReadFields(*type, *created, entry->data, ctx, entry->path, {"type"});
    // Assets hold each other through shared pointers, so one that reached itself would keep itself
    // alive after the entry lets go. Dropping its references breaks that ring.
    if (!ctx.errors.empty()) {
        // What it read so far may name it back.
        created->DropReferences();
        entry->built = nullptr;
        entry->failed = true;
        loader_.Report("asset " + std::string(name), ctx.errors);
        return nullptr;
    }
    return created;
}

}  // namespace mirewind::engine
