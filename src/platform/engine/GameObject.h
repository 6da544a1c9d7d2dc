#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ObjectId.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/engine/TypeInfo.h"
#include "platform/engine/Value.h"

namespace mirewind::engine {

class Scene;
class World;

enum class SendOptions { RequireReceiver, DontRequireReceiver };

// Default layers; scene data may use any layer from 0 to 31.
namespace Layers {
inline constexpr int Default = 0;
inline constexpr int TransparentFX = 1;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Water = 4;
inline constexpr int UI = 5;
}  // namespace Layers

// An object of a scene: a name, a tag, a layer, an active flag, a place in a hierarchy, a
// transform and its components. Its parent (or its scene, for a root) owns it; the world
// knows every live one. Objects outside the world (templates) get no lifecycle calls.
class GameObject : public std::enable_shared_from_this<GameObject> {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Unique within the runtime while it lives, given when the object enters the world and
    // kept (no longer naming anything) after it is destroyed; none for a template.
    ObjectId Id() const { return id_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    // Ticks the collider clock: the view shows a collider's layer.
    void SetLayer(int layer);

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    GameObject* Parent() const { return parent_; }
    const std::vector<std::shared_ptr<GameObject>>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    GameObject* Child(size_t index) const;
    // A direct child by name, or a path of names separated by '/'.
    // A name may carry "[n]" (see UniquePath) to pick the n-th child of that name. A plain name
    // that several children share answers the first; `ambiguous`, when given, is set then.
    GameObject* FindChild(std::string_view nameOrPath, bool* ambiguous = nullptr) const;
    // The object in `list` named by one path segment, as FindChild reads it.
    static GameObject* FindAmong(const std::vector<std::shared_ptr<GameObject>>& list,
                                 std::string_view segment, bool* ambiguous = nullptr);
    // Moves the object under `parent` (nullptr: a root of its scene). With `keepWorldPose`
    // it stays where it is in the world; otherwise its local values are kept.
    void SetParent(GameObject* parent, bool keepWorldPose = true);
    bool IsChildOf(const GameObject& ancestor) const;
    size_t SiblingIndex() const;
    // "Root/Child/Grandchild"
    std::string Path() const;
    // The path with "[n]" after each name that a sibling shares (n counts from 0 among those
    // siblings): it names this object alone, and reads as the plain path where names differ.
    std::string UniquePath() const;
    // "Root/Child (id 4.1)", for log lines and messages.
    std::string Label() const;

    World* GetWorld() const { return world_; }
    Scene* GetScene() const;
    GameObject& Root();
    bool IsDestroyed() const { return destroyed_; }

    template <typename T>
    T& AddComponent();
    Component* AddComponent(const TypeInfo& type);
    Component* GetComponent(const TypeInfo& type) const;
    std::vector<Component*> GetComponents(const TypeInfo& type) const;
    Component* GetComponentInChildren(const TypeInfo& type, bool includeInactive = false) const;
    Component* GetComponentInParent(const TypeInfo& type) const;
    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

    template <typename T>
    T* GetComponent() const {
        return static_cast<T*>(GetComponent(T::StaticType()));
    }
    template <typename T>
    std::vector<T*> GetComponents() const;
    // Calls `visit` with each live component of type T, in component order, without gathering
    // them first (no allocation, for per-frame use). The walk covers the components the object
    // had when it began; one added meanwhile is left for the next walk. A visit that answers
    // false ends the walk.
    template <typename T, typename Visit>
    void ForEachComponent(Visit&& visit) const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return static_cast<T*>(GetComponentInChildren(T::StaticType(), includeInactive));
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const {
        return static_cast<T*>(GetComponentInParent(T::StaticType()));
    }

    // Calls the operation `name` on every component of this object that has one.
    // Inactive objects receive nothing. Answers whether anyone received it.
    bool SendMessage(std::string_view name, const Value& argument = {},
                     SendOptions options = SendOptions::RequireReceiver);
    // The same, on this object and then each of its parents.
    bool SendMessageUpwards(std::string_view name, const Value& argument = {},
                            SendOptions options = SendOptions::RequireReceiver);
    // The same, on this object and all its active descendants.
    bool BroadcastMessage(std::string_view name, const Value& argument = {},
                          SendOptions options = SendOptions::RequireReceiver);

  private:
    friend class World;
    friend class Scene;

    void Adopt(std::shared_ptr<GameObject> child, size_t index);
    std::shared_ptr<GameObject> Release(GameObject& child);
    void Attach(std::shared_ptr<Component> component);
    bool Deliver(std::string_view name, const Value& argument);
    void UpdateActiveInHierarchy(bool parentActive, std::vector<GameObject*>& changed);
    void CollectSubtree(std::vector<GameObject*>& out, bool includeInactive);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = Layers::Default;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool destroyQueued_ = false;
    World* world_ = nullptr;
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    // In the pool of every object's transform (see Transform).
    Transform* transform_;
    ObjectId id_;
};

template <typename T>
T& GameObject::AddComponent() {
    return *static_cast<T*>(AddComponent(T::StaticType()));
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (Component* c : GetComponents(T::StaticType()))
        out.push_back(static_cast<T*>(c));
    return out;
}

template <typename T, typename Visit>
void GameObject::ForEachComponent(Visit&& visit) const {
    const TypeInfo& type = T::StaticType();
    const size_t count = components_.size();
    for (size_t i = 0; i < count && i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->IsDestroyed() || !c->Type().IsA(type))
            continue;
        T& component = *static_cast<T*>(c);
        if constexpr (std::is_same_v<std::invoke_result_t<Visit&, T&>, bool>) {
            if (!visit(component))
                return;
        } else {
            visit(component);
        }
    }
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    std::vector<GameObject*> objects;
    const_cast<GameObject*>(this)->CollectSubtree(objects, includeInactive);
    for (GameObject* o : objects)
        for (Component* c : o->GetComponents(T::StaticType()))
            out.push_back(static_cast<T*>(c));
    return out;
}

template <typename T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace mirewind::engine
