#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/HookEntry.h"
#include "platform/engine/IdTable.h"
#include "platform/engine/Scene.h"

namespace mirewind::engine {

class Runtime;

// Owns every live object through the open scenes, runs their components' lifecycle and
// keeps the indexes that finding needs. Objects kept across scene changes live in a scene of
// their own that is never closed.
class World {
  public:
    explicit World(Runtime& runtime);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Runtime& runtime() const { return runtime_; }

    // Scenes, in the order they were opened; the kept scene is not among them.
    Scene& OpenScene(std::string name);
    void CloseScene(Scene& scene);
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }
    Scene* ActiveScene() const;
    Scene& KeptScene() { return *kept_; }

    // A new empty object, a root of the active scene (or of `parent`'s scene under it).
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Brings detached objects (fresh from a scene file) into the world as roots of `scene`:
    // every component is created first, then enabled; first-enabled hooks run before the
    // next frame.
    void AddRoots(Scene& scene, const std::vector<std::shared_ptr<GameObject>>& roots);
    // A deep copy of `source` (live or a template): components and their field values go
    // through the registry; references inside the copied hierarchy point into the copy.
    GameObject& Instantiate(const GameObject& source, GameObject* parent = nullptr);
    GameObject& Instantiate(const GameObject& source, const glm::vec3& position,
                            const glm::quat& rotation, GameObject* parent = nullptr);
    // A detached copy, for templates and staging; no lifecycle hooks run.
    static std::shared_ptr<GameObject> Clone(const GameObject& source);

    // At the end of the frame; with a delay, once that many game seconds have passed.
    void Destroy(GameObject& object, float delay = 0.0f);
    void Destroy(Component& component);
    // Before the caller goes on: disabled and destroyed hooks run now; handles go empty.
    void DestroyImmediate(GameObject& object);
    void DestroyImmediate(Component& component);
    // The object (a root) moves to the kept scene and survives scene changes.
    void KeepAcrossScenes(GameObject& object);

    // Finding, across the open scenes and the kept objects, in hierarchy order.
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    // The active objects with the tag; a copy, so the caller may destroy or retag them.
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    // How many FindAllWithTag would answer, without gathering them.
    size_t CountWithTag(std::string_view tag) const;
    Component* FindComponent(const TypeInfo& type, bool includeInactive = false) const;
    std::vector<Component*> FindComponents(const TypeInfo& type,
                                           bool includeInactive = false) const;
    template <typename T>
    T* FindComponent(bool includeInactive = false) const {
        return static_cast<T*>(FindComponent(T::StaticType(), includeInactive));
    }
    template <typename T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : FindComponents(T::StaticType(), includeInactive))
            out.push_back(static_cast<T*>(c));
        return out;
    }
    size_t ObjectCount() const { return objectCount_; }
    // A count that rises whenever an object in the world takes another tag or gains or loses a
    // component; physics checks what it knows of who hears trigger overlaps against it.
    std::uint64_t ObjectsRevision() const { return objectsRevision_; }
    // The live object or component an id names; nullptr once it is destroyed (its id is
    // never given again while this world lives).
    GameObject* ObjectById(ObjectId id) const { return ids_.Object(id); }
    Component* ComponentById(ObjectId id) const { return ids_.ComponentOf(id); }
    // Rises whenever an object or a component enters or leaves the world.
    std::uint64_t IdRevision() const { return ids_.Revision(); }
    // Rises whenever a component comes on or goes off (IsActiveAndEnabled changes).
    std::uint64_t LiveRevision() const { return liveRevision_; }
    // Every live component in the world, in id order, gathering nothing.
    template <typename Visit>
    void ForEachComponentById(Visit&& visit) const {
        ids_.ForEachComponent(visit);
    }

    // Delayed calls of a component's registered operations, in game time.
    void Invoke(Component& target, std::string_view operation, float delay);
    void CancelInvoke(const Component& target, std::string_view operation);
    bool IsInvoking(const Component& target, std::string_view operation) const;

    // Runs one of `c`'s hooks (or operations): an error it throws is logged with the object
    // and the hook, and disables the component; the frame goes on.
    template <typename Call>
    static void Guard(Component& c, const char* hook, Call&& call) {
        try {
            call();
        } catch (...) {
            Fault(c, hook, std::current_exception());
        }
    }

    // Frame passes, called by the runtime in the order documented in Runtime.h.
    void RunFirstEnabled();
    void RunFixedStep();
    void RunFrame();
    void RunInterface();
    void RunDelayedCalls(double gameTime);
    void EndOfFrame(double gameTime);

    // Messages sent by name (SendMessage and its kin) that reached a component, kept while a
    // test asks for them: off, nothing is kept and nothing is spent.
    struct DeliveredMessage {
        ObjectId object;
        std::string name;
        Value argument;
    };
    static constexpr size_t kMessageLogLimit = 1024;
    void KeepMessages(bool keep) { keepMessages_ = keep; }
    bool KeepsMessages() const { return keepMessages_; }
    // The most recent ones, oldest first, and how many were kept in all (dropped ones too).
    const std::deque<DeliveredMessage>& Messages() const { return messages_; }
    std::uint64_t MessagesEver() const { return messagesEver_; }
    void KeepMessage(const GameObject& object, std::string_view name, const Value& argument);

  private:
    bool keepMessages_ = false;
    std::deque<DeliveredMessage> messages_;
    std::uint64_t messagesEver_ = 0;

    friend class GameObject;
    friend class Component;

    enum class Pass { Frame, FixedStep, Interface };

    static void Fault(Component& c, const char* hook, const std::exception_ptr& error);
    // `c` is nullptr for a component that had left its pass before its hook threw.
    static void Fault(Component* c, const TypeInfo& type, const char* hook,
                      const std::exception_ptr& error);

    void Register(GameObject& object, Scene* scene);
    void Unregister(GameObject& object);
    void IndexTag(GameObject& object, const std::string& oldTag);
    void ApplyActivation(GameObject& root);
    void Wake(Component& c);
    void Enable(Component& c);
    void Disable(Component& c);
    void ComponentAdded(Component& c);
    void ComponentEnabledChanged(Component& c);
    GameObject& Place(std::shared_ptr<GameObject> copy, GameObject* parent);
    // Without hooks, the object only leaves the world: for what a closing scene cannot end.
    void DestroyNow(GameObject& object, bool runHooks = true);
    void DestroyComponentNow(Component& c);
    void ForEachObject(const std::function<bool(GameObject&)>& visit, bool includeInactive) const;
    void Track(Pass pass, Component& c, HookRunner run);
    void Untrack(Pass pass, Component& c);
    // What an entry points at once the component's first-enabled hook has run: the
    // component, or for a packed type its state.
    static void* TargetOf(Component& c, HookRunner run);
    void PointAtStarted(Component& c);
    HookList& List(Pass pass);
    int& Slot(Pass pass, Component& c);
    template <typename Hook>
    void RunPass(Pass pass, Hook hook);

    void GiveId(Component& c);
    void TakeId(Component& c);

    Runtime& runtime_;
    IdTable ids_;
    std::uint64_t liveRevision_ = 0;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> kept_;
    // Looked up by a view of the tag: asking makes no string.
    struct TagHash {
        using is_transparent = void;
        size_t operator()(std::string_view tag) const { return std::hash<std::string_view>{}(tag); }
    };
    std::unordered_map<std::string, std::vector<GameObject*>, TagHash, std::equal_to<>> tags_;
    // While a scene closes, its objects leave the scene's roots and the tag index in one pass
    // at the end instead of one search each, which would make closing quadratic.
    Scene* closing_ = nullptr;
    bool tagsStale_ = false;
    size_t objectCount_ = 0;

    std::vector<std::weak_ptr<Component>> startQueue_;
    std::vector<std::weak_ptr<Component>> startScratch_;
    // The per-frame passes, each in the order its components joined it (see RunPass).
    HookList frameList_;
    HookList fixedList_;
    HookList interfaceList_;
    size_t holes_[3] = {0, 0, 0};

    struct Delayed {
        std::weak_ptr<GameObject> object;
        double at;
    };
    std::vector<Delayed> delayed_;
    std::vector<std::weak_ptr<GameObject>> destroyQueue_;
    std::vector<std::weak_ptr<Component>> componentDestroyQueue_;
    std::vector<std::shared_ptr<void>> graveyard_;
    std::uint64_t objectsRevision_ = 0;

    struct DelayedCall {
        std::weak_ptr<Component> target;
        const Component* owner;
        std::string operation;
        double at;
    };
    std::vector<DelayedCall> calls_;
    // The calls of the running delayed-call pass; a cancel reaches them too.
    std::vector<DelayedCall> dueCalls_;
};

}  // namespace mirewind::engine
