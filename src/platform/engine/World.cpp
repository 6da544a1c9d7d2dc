/*
 * Owns the scenes and their objects, runs the components' hooks and takes objects apart again. A
 * new object is registered for ids and tags, then activated: its components are woken, then
 * enabled, which enters them in the pass lists and the first-enabled queue. RunFirstEnabled lets
 * waiting entries take part in the frame, fixed-step and interface passes. Destroy only queues;
 * EndOfFrame does the work. What is taken out waits in the graveyard until EndOfFrame clears it,
 * so references held by running hooks outlast the removal.
 */
#include "platform/engine/World.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/engine/Log.h"
#include "platform/engine/ReadContext.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind::engine {

void World::Fault(Component& c, const char* hook, const std::exception_ptr& error) {
    Fault(&c, c.Type(), hook, error);
}

// `c` may be null, for errors with no component to blame; the type then still names the hook's
// class and nothing is disabled.
void World::Fault(Component* c, const TypeInfo& type, const char* hook,
                  const std::exception_ptr& error) {
    std::string what = "an unknown error";
    try {
        // Rethrowing is how the message is got out of an exception_ptr. Something thrown that is
        // no std::exception keeps the default text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("{} hook of {} on {} stopped by an error: {}; the component is disabled", hook,
               type.Name(), c && c->owner_ ? c->owner_->Label() : "?", what);
    if (c)
        c->SetEnabled(false);
}

// The kept scene stands outside scenes_, so it is never the active scene and closing the others
// leaves its objects alone.
World::World(Runtime& runtime) : runtime_(runtime), kept_(std::make_unique<Scene>("Kept")) {}

World::~World() {
    // Objects go without hooks: the runtime is shutting down.
    for (auto& scene : scenes_)
        scene->roots_.clear();
    kept_->roots_.clear();
}

Scene& World::OpenScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name)));
    return *scenes_.back();
}

void World::CloseScene(Scene& scene) {
    // Destroyed hooks may create objects, and those land in this scene: they go with it. An
    // object that keeps respawning itself from its hook is dropped without hooks after a while.
    constexpr int kRoundsWithHooks = 8;
    // A hook run from here may close another scene. The outer one is put back afterwards, and the
    // tag lists are tidied only once the outermost close is done.
    Scene* outer = closing_;
    closing_ = &scene;
    for (int round = 0; !scene.roots_.empty(); ++round) {
        if (round == kRoundsWithHooks)
            Log::Warning("scene {}: objects created while it closed were dropped", scene.name_);
        // A copy, since hooks may add roots to the scene while this loop runs. The copied pointers
        // also keep each root alive through its own destruction.
        auto roots = scene.roots_;
        for (auto& root : roots)
            DestroyNow(*root, round < kRoundsWithHooks);
        // The destroyed roots leave together; roots made by hooks stay for the next round.
        auto& kept = scene.roots_;
        // Roots made during the round move to the front in their old order and are destroyed in
        // the next round.
        auto gone = std::stable_partition(kept.begin(), kept.end(),
                                          [](const auto& root) { return !root->destroyed_; });
        for (auto it = gone; it != kept.end(); ++it) {
            (*it)->scene_ = nullptr;
            graveyard_.push_back(std::move(*it));
        }
        kept.erase(gone, kept.end());
    }
    closing_ = outer;
    // Unregister leaves destroyed objects in the tag lists during a close, so that each list is
    // swept once here and not once per object. The sweep reads through raw pointers, which hold
    // because the destroyed objects wait in the graveyard.
    if (!closing_ && tagsStale_) {
        tagsStale_ = false;
        for (auto& [tag, list] : tags_)
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [](const GameObject* o) { return o->destroyed_; }),
                       list.end());
    }
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [&](const std::unique_ptr<Scene>& s) { return s.get() == &scene; });
    if (it != scenes_.end()) {
        // The scene itself waits in the graveyard too, so the caller's reference stays good until
        // the frame ends.
        graveyard_.push_back(std::shared_ptr<Scene>(std::move(*it)));
        scenes_.erase(it);
    }
}

// The scene opened last is the active one; closing it makes the one opened before it active again.
Scene* World::ActiveScene() const {
    return scenes_.empty() ? nullptr : scenes_.back().get();
}

// Enters a whole subtree, inactive objects included, but runs no hooks: the caller must follow
// with activation. `scene` is null for an object under a parent, since only roots carry their
// scene.
void World::Register(GameObject& object, Scene* scene) {
    std::vector<GameObject*> subtree;
    object.CollectSubtree(subtree, true);
    for (GameObject* o : subtree) {
        o->world_ = this;
        if (!o->id_)
            o->id_ = ids_.Add(*o);
        for (auto& c : o->components_)
            GiveId(*c);
        // Starts inactive whatever its own flag says, so that Wake and Enable pass over its
        // components until the activation step has worked out the real state.
        o->activeInHierarchy_ = false;
        tags_[o->tag_].push_back(o);
        ++objectCount_;
    }
    if (scene && !object.parent_)
        object.scene_ = scene;
}

// May be called again for the same component: one that has an id keeps it, and a destroyed one
// gets none.
void World::GiveId(Component& c) {
    if (!c.id_ && !c.destroyed_)
        c.id_ = ids_.Add(c);
}

void World::TakeId(Component& c) {
    ids_.Remove(c.id_);
}

void World::Unregister(GameObject& object) {
    ids_.Remove(object.id_);
    // While a scene closes, the tag list is left as it is and only marked stale. The tag searches
    // skip destroyed objects, so they answer correctly in the meantime.
    if (closing_) {
        tagsStale_ = true;
        --objectCount_;
        return;
    }
    auto it = tags_.find(object.tag_);
    if (it != tags_.end()) {
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), &object), list.end());
    }
    --objectCount_;
}

// The object must carry its new tag already. It joins the end of the new list, so FindWithTag
// finds objects that had the tag earlier first.
void World::IndexTag(GameObject& object, const std::string& oldTag) {
    ++objectsRevision_;
    auto it = tags_.find(oldTag);
    if (it != tags_.end()) {
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), &object), list.end());
    }
    tags_[object.tag_].push_back(&object);
}

GameObject& World::CreateObject(std::string name, GameObject* parent) {
    auto object = std::make_shared<GameObject>(std::move(name));
    GameObject& ref = *object;
    if (parent) {
        parent->Adopt(object, parent->children_.size());
        Register(ref, nullptr);
    } else {
        // Without a parent the object becomes a root of the active scene, and a scene is opened
        // when there is none, so creation works in an empty world.
        Scene* scene = ActiveScene();
        if (!scene)
            scene = &OpenScene("Untitled");
        scene->roots_.push_back(object);
        Register(ref, scene);
    }
    ApplyActivation(ref);
    return ref;
}

// Brings in all roots before any hook runs, so a created hook can already find objects of the
// roots after its own. Every changed object's created hooks then run before the first enabled
// hook.
void World::AddRoots(Scene& scene, const std::vector<std::shared_ptr<GameObject>>& roots) {
    std::vector<GameObject*> changed;
    for (const auto& root : roots) {
        scene.roots_.push_back(root);
        Register(*root, &scene);
    }
    for (const auto& root : roots)
        root->UpdateActiveInHierarchy(true, changed);
    // Components are walked by index because a hook may add one to the same object, which can move
    // the vector's storage.
    for (GameObject* o : changed)
        for (size_t i = 0; i < o->components_.size(); ++i)
            Wake(*o->components_[i]);
    for (GameObject* o : changed)
        for (size_t i = 0; i < o->components_.size(); ++i)
            Enable(*o->components_[i]);
}

// Works out which objects of the subtree changed between active and inactive and runs the matching
// hooks. Waking comes first for all of them, so an enabled hook may rely on the created hooks of
// the whole subtree having run. A root without a parent counts as having an active one.
void World::ApplyActivation(GameObject& root) {
    std::vector<GameObject*> changed;
    bool parentActive = root.parent_ ? root.parent_->activeInHierarchy_ : true;
    root.UpdateActiveInHierarchy(parentActive, changed);
    if (changed.empty())
        return;
    if (root.activeInHierarchy_) {
        for (GameObject* o : changed)
            for (size_t i = 0; i < o->components_.size(); ++i)
                Wake(*o->components_[i]);
        for (GameObject* o : changed)
            for (size_t i = 0; i < o->components_.size(); ++i)
                Enable(*o->components_[i]);
    } else {
        for (GameObject* o : changed)
            for (size_t i = 0; i < o->components_.size(); ++i)
                Disable(*o->components_[i]);
    }
}

// Runs the created hook once in a component's life. It does not ask whether the component is
// enabled: a disabled one on an active object is created too and only misses Enable. The flag is
// set before the hook, so a nested call does not run it twice.
void World::Wake(Component& c) {
    if (c.created_ || c.destroyed_ || !c.owner_->activeInHierarchy_)
        return;
    c.created_ = true;
    Guard(c, "created", [&c] { c.OnCreated(); });
}

// Makes a component live if it is created, enabled and on an active object. Calling it again on a
// live one does nothing, so callers need not check.
void World::Enable(Component& c) {
    if (c.live_ || !c.enabled_ || c.destroyed_ || !c.created_ || !c.owner_->activeInHierarchy_ ||
        c.owner_->destroyed_)
        return;
    c.live_ = true;
    ++liveRevision_;
    const TypeInfo& type = c.Type();
    if (type.HasFrameHook())
        Track(Pass::Frame, c, type.FrameRunner(c));
    if (type.HasFixedStepHook())
        Track(Pass::FixedStep, c, type.FixedStepRunner(c));
    if (type.HasInterfaceHook())
        Track(Pass::Interface, c, type.InterfaceRunner(c));
    // The first-enabled hook is only queued here and runs in RunFirstEnabled. The flag keeps a
    // component that is disabled and enabled again in between from being queued twice.
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.push_back(c.weak_from_this());
    }
    // The hook comes last, so a Disable from inside it finds the live flag and the pass slots in
    // place and can undo them.
    Guard(c, "enabled", [&c] { c.OnEnabled(); });
}

// Undoes Enable but keeps created_ and started_, so a component enabled again gets its enabled
// hook but not the created or first-enabled ones. Its running routines are stopped for good before
// the disabled hook runs.
void World::Disable(Component& c) {
    if (!c.live_)
        return;
    c.live_ = false;
    ++liveRevision_;
    Untrack(Pass::Frame, c);
    Untrack(Pass::FixedStep, c);
    Untrack(Pass::Interface, c);
    runtime_.Routines().StopAll(&c);
    Guard(c, "disabled", [&c] { c.OnDisabled(); });
}

void World::ComponentAdded(Component& c) {
    ++objectsRevision_;
    GiveId(c);
    Wake(c);
    Enable(c);
}

void World::ComponentEnabledChanged(Component& c) {
    if (c.enabled_) {
        Wake(c);
        Enable(c);
    } else {
        Disable(c);
    }
}

HookList& World::List(Pass pass) {
    switch (pass) {
        case Pass::Frame:
            return frameList_;
        case Pass::FixedStep:
            return fixedList_;
        case Pass::Interface:
            return interfaceList_;
    }
    return frameList_;
}

// The component's index in the pass's list, or negative while it is not in that pass. Returned by
// reference so that Track, Untrack and the closing up in RunPass can change it.
int& World::Slot(Pass pass, Component& c) {
    switch (pass) {
        case Pass::Frame:
            return c.frameSlot_;
        case Pass::FixedStep:
            return c.fixedSlot_;
        case Pass::Interface:
            return c.interfaceSlot_;
    }
    return c.frameSlot_;
}

namespace {
bool WorldCallsThroughVtable(HookRunner run) {
    return run == &HookOverrides<Component>::Frame || run == &HookOverrides<Component>::FixedStep ||
           run == &HookOverrides<Component>::Interface;
}
}  // namespace

// An entry reads empty until the component's first-enabled hook has run, so that the walk asks
// nothing of the component to know it must wait. A packed component's entry then points at its
// state; one called through the vtable points at the component, as any other does.
void World::Track(Pass pass, Component& c, HookRunner run) {
    int& slot = Slot(pass, c);
    if (slot >= 0)
        return;
    auto& list = List(pass);
    // entries and owners run side by side: the slot is the index into both, so they must grow and
    // shrink together.
    slot = static_cast<int>(list.entries.size());
    list.entries.push_back({c.started_ ? TargetOf(c, run) : nullptr, run});
    list.owners.push_back(&c);
}

void* World::TargetOf(Component& c, HookRunner run) {
    if (c.packedState_ && !WorldCallsThroughVtable(run))
        return HookEntry::MarkPacked(c.packedState_);
    return &c;
}

// Empties the entry instead of erasing it, since a pass may be walking the list and other
// components' slots count on their positions. RunPass closes the gaps when its walk is over.
void World::Untrack(Pass pass, Component& c) {
    int& slot = Slot(pass, c);
    if (slot < 0)
        return;
    auto& list = List(pass);
    list.entries[static_cast<size_t>(slot)].target = nullptr;
    list.owners[static_cast<size_t>(slot)] = nullptr;
    slot = -1;
    ++holes_[static_cast<int>(pass)];
}

// Fills in the entries that Track left empty while the component waited. Called just before the
// first-enabled hook, once started_ is set, so entries tracked from then on get their target
// directly.
void World::PointAtStarted(Component& c) {
    for (Pass pass : {Pass::Frame, Pass::FixedStep, Pass::Interface}) {
        const int slot = Slot(pass, c);
        if (slot < 0)
            continue;
        HookEntry& entry = List(pass).entries[static_cast<size_t>(slot)];
        entry.target = TargetOf(c, entry.run);
    }
}

// Entries stay in the order they joined, so hooks run in that order across types. A run of
// neighbours of one type goes through its type's runner in one call, as does packed state; a
// component alone between others is called through the vtable, which costs less than entering
// a runner. An empty entry has left the pass or waits for its first-enabled hook.
template <typename Hook>
void World::RunPass(Pass pass, Hook hook) {
    auto& list = List(pass);
    auto& entries = list.entries;
    // The count is taken before the walk, so components that join during the pass first run in the
    // next one.
    const size_t count = entries.size();
    for (size_t i = 0; i < count;) {
        // Copied, because a hook may add entries and move the vector's storage.
        const HookEntry entry = entries[i];
        if (entry.IsPacked() || (i + 1 < count && entries[i + 1].run == entry.run)) {
            // The runner handles as many neighbours as it can and returns the index to go on from.
            i = entry.run(list, i, count);
            continue;
        }
        ++i;
        if (entry.target)
            hook(*static_cast<Component*>(entry.target));
    }
    size_t& holes = holes_[static_cast<int>(pass)];
    if (holes == 0)
        return;
    // Closes the gaps in place, keeping the order. With owners A, none, C the last moves from slot
    // 2 to slot 1, and its component is told the new slot. This must wait until the walk ends, or
    // the walk would skip entries.
    holes = 0;
    size_t out = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        Component* owner = list.owners[i];
        if (!owner)
            continue;
        Slot(pass, *owner) = static_cast<int>(out);
        entries[out] = entries[i];
        list.owners[out++] = owner;
    }
    entries.resize(out);
    list.owners.resize(out);
}

void World::RunFirstEnabled() {
    // Goes on until the queue stays empty, since a first-enabled hook may create or enable
    // components that then start in the same call. Swapping the two vectors lets new arrivals
    // queue up safely while the batch is walked, and reuses their memory.
    while (!startQueue_.empty()) {
        startScratch_.clear();
        std::swap(startScratch_, startQueue_);
        for (auto& weak : startScratch_) {
            auto c = weak.lock();
            if (!c)
                continue;
            // Cleared even when the hook is not run: a component disabled while it waited stays
            // unstarted, and its next Enable must be able to queue it again.
            c->startQueued_ = false;
            if (c->live_ && !c->started_) {
                c->started_ = true;
                PointAtStarted(*c);
                Guard(*c, "first-enabled", [&c] { c->OnFirstEnabled(); });
            }
        }
    }
}

void World::RunFrame() {
    // The lambda serves entries that stand alone; runs of one type and packed state go through
    // their own runner.
    RunPass(Pass::Frame, [](Component& c) { Guard(c, "frame", [&c] { c.OnFrame(); }); });
}

void World::RunFixedStep() {
    RunPass(Pass::FixedStep,
            [](Component& c) { Guard(c, "fixed-step", [&c] { c.OnFixedStep(); }); });
}

void World::RunInterface() {
    RunPass(Pass::Interface,
            [](Component& c) { Guard(c, "interface", [&c] { c.OnInterface(); }); });
}

namespace {
// Redirects object references while fields are copied: one to an object inside the cloned tree
// becomes its copy, one to an object outside it stays as it is.
class CloneMap : public CopyContext {
  public:
    std::unordered_map<const GameObject*, GameObject*> map;
    GameObject* Map(GameObject* source) override {
        if (!source)
            return nullptr;
        auto it = map.find(source);
        return it == map.end() ? source : it->second;
    }
};

// Builds the copy's objects and components, and records which came from which, without copying
// fields yet. Destroyed components and children are left out, so they have no counterpart in the
// map.
std::shared_ptr<GameObject> CloneTree(const GameObject& source, CloneMap& map,
                                      std::vector<std::pair<const Component*, Component*>>& pairs) {
    auto copy = std::make_shared<GameObject>(source.Name());
    copy->SetTag(source.Tag());
    copy->SetLayer(source.Layer());
    copy->SetActive(source.ActiveSelf());
    copy->transform().SetLocalPosition(source.transform().LocalPosition());
    copy->transform().SetLocalRotation(source.transform().LocalRotation());
    copy->transform().SetLocalScale(source.transform().LocalScale());
    map.map[&source] = copy.get();
    for (const auto& c : source.Components()) {
        if (c->IsDestroyed())
            continue;
        Component* added = copy->AddComponent(c->Type());
        // A component that could not be added is left out of the pairs, so no fields are copied
        // for it.
        if (!added)
            continue;
        added->SetEnabled(c->Enabled());
        pairs.emplace_back(c.get(), added);
    }
    for (const auto& child : source.Children()) {
        if (child->IsDestroyed())
            continue;
        auto childCopy = CloneTree(*child, map, pairs);
        childCopy->SetParent(copy.get(), false);
    }
    return copy;
}
}  // namespace

std::shared_ptr<GameObject> World::Clone(const GameObject& source) {
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    auto root = CloneTree(source, map, pairs);
    // Fields are copied only when the whole tree exists. Copied along the way, a reference to an
    // object later in the tree would not be in the map yet and would go on pointing at the source.
    for (auto& [from, to] : pairs)
        CopyFields(from->Type(), *from, *to, map);
    return root;
}

// Puts a clone into the world without activating it, so the caller can still pose it. A parent
// that is destroyed or belongs to another world is ignored, and the copy becomes a root of the
// active scene.
GameObject& World::Place(std::shared_ptr<GameObject> copy, GameObject* parent) {
    GameObject& ref = *copy;
    if (parent && parent->world_ == this && !parent->destroyed_) {
        parent->Adopt(std::move(copy), parent->children_.size());
        Register(ref, nullptr);
    } else {
        Scene* scene = ActiveScene();
        if (!scene)
            scene = &OpenScene("Untitled");
        scene->roots_.push_back(std::move(copy));
        Register(ref, scene);
    }
    return ref;
}

// Under a parent the copy keeps the source's local layout, as a template laid out for its
// parent expects.
GameObject& World::Instantiate(const GameObject& source, GameObject* parent) {
    GameObject& ref = Place(Clone(source), parent);
    ApplyActivation(ref);
    return ref;
}

GameObject& World::Instantiate(const GameObject& source, const glm::vec3& position,
                               const glm::quat& rotation, GameObject* parent) {
    GameObject& ref = Place(Clone(source), parent);
    // The pose is in world space, so it is set after the copy has its parent, and before
    // activation, so that the created and enabled hooks see the object where it belongs.
    ref.transform().SetPosition(position);
    ref.transform().SetRotation(rotation);
    ApplyActivation(ref);
    return ref;
}

// Marks an object for destruction at the end of the frame; it stays usable until then. A delay
// counts in game time: asked at 10.0 with a delay of 2.5, it goes in the first EndOfFrame that
// reaches 12.5, and waits longer while the time scale is 0.
void World::Destroy(GameObject& object, float delay) {
    if (object.destroyed_ || object.world_ != this)
        return;
    if (delay > 0.0f) {
        delayed_.push_back({object.weak_from_this(), runtime_.GetTime().GameTime() + delay});
        return;
    }
    if (object.destroyQueued_)
        return;
    // Keeps the object from being queued twice. A delayed request does not set it, so an earlier,
    // immediate one still goes through.
    object.destroyQueued_ = true;
    destroyQueue_.push_back(object.weak_from_this());
}

void World::Destroy(Component& component) {
    if (component.destroyed_)
        return;
    // The same component may be queued more than once; DestroyComponentNow returns at once for one
    // already destroyed.
    componentDestroyQueue_.push_back(component.weak_from_this());
}

void World::DestroyImmediate(GameObject& object) {
    if (object.world_ == this)
        DestroyNow(object);
}

void World::DestroyImmediate(Component& component) {
    DestroyComponentNow(component);
}

// Destroys an object with everything below it in three steps over the whole subtree: components
// are disabled, then get their destroyed hooks, then the objects are marked. Disabled hooks thus
// run before any destroyed hook of the subtree. With `runHooks` false the same bookkeeping is done
// in silence.
void World::DestroyNow(GameObject& object, bool runHooks) {
    if (object.destroyed_)
        return;
    std::vector<GameObject*> subtree;
    object.CollectSubtree(subtree, true);
    for (GameObject* o : subtree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (runHooks) {
                Disable(c);
            } else if (c.live_) {
                // Does what Disable does, less the hook; the routines are stopped in the next
                // step.
                c.live_ = false;
                ++liveRevision_;
                Untrack(Pass::Frame, c);
                Untrack(Pass::FixedStep, c);
                Untrack(Pass::Interface, c);
            }
        }
    }
    for (GameObject* o : subtree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.destroyed_)
                continue;
            // Set before the hook, so that destroying the component again from inside it does
            // nothing. Its id is gone by then as well.
            c.destroyed_ = true;
            TakeId(c);
            if (c.created_ && runHooks)
                Guard(c, "destroyed", [&c] { c.OnDestroyed(); });
            // Stopped after the hooks, which catches routines that the disabled or destroyed hook
            // itself started.
            runtime_.Routines().StopAll(&c);
        }
    }
    for (GameObject* o : subtree) {
        // A hook above may already have destroyed part of the subtree; skipping it keeps the
        // object count and the ids from being taken off twice.
        if (o->destroyed_)
            continue;
        o->destroyed_ = true;
        Unregister(*o);
    }
    std::shared_ptr<GameObject> held;
    if (object.parent_) {
        held = object.parent_->Release(object);
    } else if (object.scene_ && object.scene_ == closing_) {
        // CloseScene takes its roots out in one pass.
    } else if (object.scene_) {
        auto& roots = object.scene_->roots_;
        auto it =
            std::find_if(roots.begin(), roots.end(),
                         [&](const std::shared_ptr<GameObject>& r) { return r.get() == &object; });
        if (it != roots.end()) {
            held = std::move(*it);
            roots.erase(it);
        }
        object.scene_ = nullptr;
    }
    // Ownership moves to the graveyard, not out of scope, so the object outlives this call even
    // when a hook of its own asked for it.
    if (held)
        graveyard_.push_back(std::move(held));
}

void World::DestroyComponentNow(Component& c) {
    if (c.destroyed_)
        return;
    Disable(c);
    c.destroyed_ = true;
    TakeId(c);
    if (c.created_)
        Guard(c, "destroyed", [&c] { c.OnDestroyed(); });
    runtime_.Routines().StopAll(&c);
    // Only here is the component taken out of its object's list. DestroyNow leaves the lists
    // whole, since there the components go with their objects.
    auto& list = c.owner_->components_;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const std::shared_ptr<Component>& p) { return p.get() == &c; });
    if (it != list.end()) {
        graveyard_.push_back(std::move(*it));
        list.erase(it);
        ++objectsRevision_;
    }
}

// Moves the whole root of the given object to the kept scene, even when a child was passed.
// Nothing is registered again and no hook runs: ids, tags and live components carry on as they
// were.
void World::KeepAcrossScenes(GameObject& object) {
    GameObject& root = object.Root();
    if (&root != &object)
        Log::Warning("only a root object can be kept across scenes: keeping {}", root.Name());
    // A root without a scene has no list to be moved from, and one already kept must not be moved
    // again.
    if (root.destroyed_ || !root.scene_ || root.scene_ == kept_.get())
        return;
    auto& roots = root.scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(),
                           [&](const std::shared_ptr<GameObject>& r) { return r.get() == &root; });
    if (it == roots.end())
        return;
    kept_->roots_.push_back(std::move(*it));
    roots.erase(it);
    root.scene_ = kept_.get();
}

// Visits objects scene by scene in the order opened, the kept scene last, until `visit` answers
// false. Each root's objects are gathered before they are visited, but the root lists are walked
// in place, so a visitor must not add or remove roots.
void World::ForEachObject(const std::function<bool(GameObject&)>& visit,
                          bool includeInactive) const {
    std::vector<GameObject*> objects;
    auto walk = [&](const Scene& scene) {
        for (const auto& root : scene.roots_) {
            // A closing scene's destroyed roots stay listed until the end of their round.
            if (root->destroyed_)
                continue;
            objects.clear();
            root->CollectSubtree(objects, includeInactive);
            for (GameObject* o : objects)
                if (!visit(*o))
                    return false;
        }
        return true;
    };
    for (const auto& scene : scenes_)
        if (!walk(*scene))
            return;
    walk(*kept_);
}

// Finds active objects only, and with several of one name the first in ForEachObject's order.
GameObject* World::Find(std::string_view name) const {
    GameObject* found = nullptr;
    ForEachObject(
        [&](GameObject& o) {
            if (o.name_ != name)
                return true;
            found = &o;
            return false;
        },
        false);
    return found;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    auto it = tags_.find(tag);
    if (it == tags_.end())
        return nullptr;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_ && !o->destroyed_)
            return o;
    return nullptr;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = tags_.find(tag);
    if (it == tags_.end())
        return out;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_ && !o->destroyed_)
            out.push_back(o);
    return out;
}

size_t World::CountWithTag(std::string_view tag) const {
    auto it = tags_.find(tag);
    if (it == tags_.end())
        return 0;
    size_t count = 0;
    for (const GameObject* o : it->second)
        if (o->activeInHierarchy_ && !o->destroyed_)
            ++count;
    return count;
}

// Without `includeInactive` both inactive objects and disabled components are passed over. Types
// match through their bases, so asking for a base type also finds components derived from it.
Component* World::FindComponent(const TypeInfo& type, bool includeInactive) const {
    Component* found = nullptr;
    ForEachObject(
        [&](GameObject& o) {
            for (const auto& c : o.components_) {
                if (c->destroyed_ || !c->Type().IsA(type))
                    continue;
                if (!includeInactive && !c->enabled_)
                    continue;
                found = c.get();
                return false;
            }
            return true;
        },
        includeInactive);
    return found;
}

std::vector<Component*> World::FindComponents(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    ForEachObject(
        [&](GameObject& o) {
            for (const auto& c : o.components_)
                if (!c->destroyed_ && c->Type().IsA(type) && (includeInactive || c->enabled_))
                    out.push_back(c.get());
            return true;
        },
        includeInactive);
    return out;
}

// Calls an operation by name after a delay in game time. The name is checked now, so a mistake is
// logged where it was made, not when the call falls due. A negative delay counts as 0.
void World::Invoke(Component& target, std::string_view operation, float delay) {
    if (!target.Type().FindOperation(operation)) {
        Log::Warning("Invoke: {} has no operation named {}", target.Type().Name(), operation);
        return;
    }
    // The weak pointer decides whether the target still lives; the raw one is only compared, to
    // find the target's calls again.
    calls_.push_back({target.weak_from_this(), &target, std::string(operation),
                      runtime_.GetTime().GameTime() + std::max(0.0f, delay)});
}

void World::CancelInvoke(const Component& target, std::string_view operation) {
    auto matches = [&](const DelayedCall& c) {
        return c.owner == &target && (operation.empty() || c.operation == operation);
    };
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), matches), calls_.end());
    // Calls already taken out for running are emptied, not erased, because RunDelayedCalls is
    // walking that list by index and skips those without a target.
    for (auto& call : dueCalls_)
        if (matches(call))
            call.target.reset();
}

// Looks only at calls still waiting, so an operation does not count as pending while its own
// delayed call runs. An empty name asks about any operation of the target.
bool World::IsInvoking(const Component& target, std::string_view operation) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const DelayedCall& c) {
        return c.owner == &target && (operation.empty() || c.operation == operation);
    });
}

void World::RunDelayedCalls(double gameTime) {
    if (calls_.empty())
        return;
    // Calls not yet due stay in front, due ones go to the back, each group in the order invoked
    // and not by time. At game time 2.0, calls set for 1.0, 3.0 and 2.0 run as 1.0, then 2.0. The
    // small margin keeps rounding in the summed clock from putting a call off a frame.
    auto split = std::stable_partition(
        calls_.begin(), calls_.end(), [&](const DelayedCall& c) { return c.at > gameTime + 1e-9; });
    dueCalls_.assign(std::make_move_iterator(split), std::make_move_iterator(calls_.end()));
    calls_.erase(split, calls_.end());
    // By index and by copy: a call may cancel the ones after it or invoke new ones.
    for (size_t i = 0; i < dueCalls_.size(); ++i) {
        auto target = dueCalls_[i].target.lock();
        // The object must be active, but a disabled component on it still gets its calls. A call
        // that finds its object inactive is dropped, not put off.
        if (!target || target->destroyed_ || !target->owner_->activeInHierarchy_)
            continue;
        const std::string operation = dueCalls_[i].operation;
        if (const OperationInfo* op = target->Type().FindOperation(operation))
            Guard(*target, op->name.c_str(), [&] { target->Call(*op, Value{}); });
    }
    dueCalls_.clear();
}

// Carries out the frame's destructions. Delayed requests now due join the queue first, so they go
// in this same frame together with the direct ones.
void World::EndOfFrame(double gameTime) {
    if (!delayed_.empty()) {
        auto split = std::stable_partition(delayed_.begin(), delayed_.end(), [&](const Delayed& d) {
            return d.at > gameTime + 1e-9;
        });
        for (auto it = split; it != delayed_.end(); ++it)
            if (auto o = it->object.lock())
                Destroy(*o);
        delayed_.erase(split, delayed_.end());
    }
    // Hooks run by the destruction may queue more, so this repeats until both queues are empty.
    // Each queue is moved out before it is walked, so additions wait for the next round.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& weak : objects)
            if (auto o = weak.lock())
                DestroyNow(*o);
        auto components = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& weak : components)
            if (auto c = weak.lock())
                DestroyComponentNow(*c);
    }
    // Comes last: only now are the objects, components and scenes taken out since the last
    // clearing let go, when no hook called from here is still using them.
    graveyard_.clear();
}

// Keeps the latest messages up to a limit, dropping the oldest. The total goes on counting, so the
// total less the log's size tells how many were dropped. The sender is noted by id, so an entry
// keeps no object alive.
void World::KeepMessage(const GameObject& object, std::string_view name, const Value& argument) {
    ++messagesEver_;
    if (messages_.size() >= kMessageLogLimit)
        messages_.pop_front();
    messages_.push_back({object.Id(), std::string(name), argument});
}

}  // namespace mirewind::engine
