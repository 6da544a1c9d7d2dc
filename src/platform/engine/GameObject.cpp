/*
 * Implements the nodes of a scene's object tree. A parent, or the scene for a root, owns its
 * objects through shared pointers, while the links upwards are raw pointers; only a root carries
 * the scene. The transforms mirror the tree, so each move between parents updates both. Changes of
 * tag, activity, parent and components are passed on to the world when there is one. Objects and
 * components marked destroyed can still sit in the lists, so lookups and message delivery skip
 * them.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/ChangeClock.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SlotPool.h"
#include "platform/engine/World.h"

namespace mirewind::engine {

namespace {
using GameObjectTransforms = SlotPool<Transform, GameObject*>;
}  // namespace

GameObject::GameObject(std::string name)
    : name_(std::move(name)), transform_(GameObjectTransforms::Instance().Take()) {
    // The pool keeps a side entry per transform, and this one leads from the transform back to its
    // object.
    GameObjectTransforms::SideOf(transform_) = this;
}

GameObject::~GameObject() {
    // The slot returns to the pool, so pointers to this transform, such as the ones its components
    // hold, must not be used after this.
    GameObjectTransforms::Instance().Give(transform_);
}

void GameObject::SetTag(std::string tag) {
    if (tag == tag_)
        return;
    // The old tag is saved before it is overwritten because the world's index needs it to find the
    // existing entry.
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    if (world_ && !destroyed_)
        world_->IndexTag(*this, old);
}

void GameObject::SetLayer(int layer) {
    if (layer == layer_)
        return;
    layer_ = layer;
    // A new layer counts as a collider change. The early return above keeps setting the same layer
    // from ticking the clock.
    ColliderClock::Tick({});
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_)
        return;
    activeSelf_ = active;
    if (world_ && !destroyed_) {
        world_->ApplyActivation(*this);
    } else {
        // Without a live world only the flags are brought up to date, and the list of changed
        // objects is dropped.
        std::vector<GameObject*> changed;
        UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true, changed);
    }
}

void GameObject::UpdateActiveInHierarchy(bool parentActive, std::vector<GameObject*>& changed) {
    bool now = parentActive && activeSelf_;
    // A child's state depends only on this result and its own flag, so when the result is
    // unchanged the whole subtree is still right and is skipped. Otherwise `changed` receives
    // parents before their children.
    if (now == activeInHierarchy_)
        return;
    activeInHierarchy_ = now;
    changed.push_back(this);
    for (auto& child : children_)
        child->UpdateActiveInHierarchy(now, changed);
}

GameObject* GameObject::Child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

namespace {
// "Door[2]" is ("Door", 2); a segment without a well-formed index answers false.
bool SplitIndex(std::string_view segment, std::string_view& name, size_t& index) {
    if (segment.size() < 3 || segment.back() != ']')
        return false;
    size_t open = segment.rfind('[');
    // Requires at least one digit: in "Door[]" the bracket is at 4 and the size is 6, so 6 > 5
    // refuses it.
    if (open == std::string_view::npos || open + 2 > segment.size() - 1)
        return false;
    size_t n = 0;
    for (size_t i = open + 1; i + 1 < segment.size(); ++i) {
        char c = segment[i];
        // The limit is tested before the multiplication, so n cannot grow past 1000009 and a long
        // row of digits cannot overflow. A minus sign is refused as a non-digit.
        if (c < '0' || c > '9' || n > 100000)
            return false;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    name = segment.substr(0, open);
    index = n;
    return true;
}

// Which of the objects of `list` named like `object` it is, and how many share the name.
std::pair<size_t, size_t> NameRank(const std::vector<std::shared_ptr<GameObject>>& list,
                                   const GameObject& object) {
    size_t rank = 0;
    size_t count = 0;
    for (const auto& other : list) {
        if (other->IsDestroyed() || other->Name() != object.Name())
            continue;
        // The rank is the number of live namesakes before the object. For the second of three live
        // doors the answer is {1, 3}.
        if (other.get() == &object)
            rank = count;
        ++count;
    }
    return {rank, count};
}
}  // namespace

GameObject* GameObject::FindAmong(const std::vector<std::shared_ptr<GameObject>>& list,
                                  std::string_view segment, bool* ambiguous) {
    // The whole segment is tried as a plain name first, so an object really named "Door[1]" wins
    // over the second "Door". With several matches the first is returned and `ambiguous` is set;
    // it is never reset to false, so the caller must initialize it.
    GameObject* first = nullptr;
    for (const auto& o : list) {
        if (o->destroyed_ || o->name_ != segment)
            continue;
        if (first) {
            if (ambiguous)
                *ambiguous = true;
            return first;
        }
        first = o.get();
    }
    if (first)
        return first;
    std::string_view name;
    size_t index = 0;
    if (!SplitIndex(segment, name, index))
        return nullptr;
    for (const auto& o : list)
        if (!o->destroyed_ && o->name_ == name && index-- == 0)
            return o.get();
    return nullptr;
}

GameObject* GameObject::FindChild(std::string_view path, bool* ambiguous) const {
    const GameObject* node = this;
    while (!path.empty() && node) {
        // Each round resolves one segment below the current node: "Door/Handle" finds Door, then
        // Handle among Door's children. A segment that is not found ends the loop with null.
        size_t slash = path.find('/');
        node = FindAmong(node->children_, path.substr(0, slash), ambiguous);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    // The node is still this object only when the path was empty, which counts as finding nothing.
    return const_cast<GameObject*>(node == this ? nullptr : node);
}

// The walk starts at the object itself, so an object counts as its own child. SetParent relies on
// this to refuse making an object its own parent.
bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* p = this; p; p = p->parent_)
        if (p == &ancestor)
            return true;
    return false;
}

size_t GameObject::SiblingIndex() const {
    // An object with neither parent nor scene falls back to its own children, where it cannot be
    // found, and so gets 0.
    const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return i;
    return 0;
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (const GameObject* p = parent_; p; p = p->parent_)
        path = p->name_ + "/" + path;
    return path;
}

// Like Path, but a segment gets an index when live siblings share the name, such as
// "House/Door[1]". The segments are gathered from the object upwards and joined in reverse.
std::string GameObject::UniquePath() const {
    std::vector<std::string> segments;
    for (const GameObject* o = this; o; o = o->parent_) {
        std::string segment = o->name_;
        const auto* siblings =
            o->parent_ ? &o->parent_->children_ : (o->scene_ ? &o->scene_->roots_ : nullptr);
        if (siblings) {
            auto [rank, count] = NameRank(*siblings, *o);
            if (count > 1)
                segment.append("[").append(std::to_string(rank)).append("]");
        }
        segments.push_back(std::move(segment));
    }
    std::string path;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (!path.empty())
            path.push_back('/');
        path.append(*it);
    }
    return path;
}

std::string GameObject::Label() const {
    std::string label = Path();
    label.append(" (id ").append(id_.ToString()).append(")");
    return label;
}

Scene* GameObject::GetScene() const {
    // Adopt clears the scene of an object that gets a parent, so only the topmost object can
    // answer.
    const GameObject* root = this;
    while (root->parent_)
        root = root->parent_;
    return root->scene_;
}

GameObject& GameObject::Root() {
    GameObject* root = this;
    while (root->parent_)
        root = root->parent_;
    return *root;
}

// The caller must already have taken the child out of its former list, or two lists would own it.
// An index past the end appends.
void GameObject::Adopt(std::shared_ptr<GameObject> child, size_t index) {
    child->parent_ = this;
    child->transform_->parent_ = transform_;
    child->scene_ = nullptr;
    // Poses worked out under the old parent chain are no longer good.
    child->transform_->MarkChanged();
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

std::shared_ptr<GameObject> GameObject::Release(GameObject& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == &child) {
            // The pointer is moved out before the erase; otherwise erasing could drop the last
            // owner and destroy the child.
            auto held = std::move(*it);
            children_.erase(it);
            held->parent_ = nullptr;
            held->transform_->parent_ = nullptr;
            held->transform_->MarkChanged();
            return held;
        }
    }
    return nullptr;
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPose) {
    if (parent == parent_ || destroyed_)
        return;
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("{} cannot become a child of its own descendant {}", Path(), parent->Path());
        return;
    }
    if (parent && parent->destroyed_) {
        Log::Error("{} cannot become a child of the destroyed {}", Path(), parent->Path());
        return;
    }
    if (parent && parent->world_ != world_) {
        Log::Error("{} and {} do not belong to the same world", Path(), parent->Path());
        return;
    }
    // The world pose must be read before the object is unlinked, because afterwards it would be
    // worked out from the new parent chain.
    glm::vec3 position = transform_->Position();
    glm::quat rotation = transform_->Rotation();
    glm::vec3 scale = transform_->LossyScale();

    // Looked up while the old links still stand. With a null parent the object becomes a root of
    // this same scene.
    Scene* scene = GetScene();
    // Keeps the object alive between leaving one list and entering the next.
    std::shared_ptr<GameObject> self;
    if (parent_) {
        self = parent_->Release(*this);
    } else if (scene_) {
        auto& roots = scene_->roots_;
        auto it =
            std::find_if(roots.begin(), roots.end(),
                         [this](const std::shared_ptr<GameObject>& r) { return r.get() == this; });
        if (it != roots.end()) {
            self = std::move(*it);
            roots.erase(it);
        }
        scene_ = nullptr;
    } else {
        self = shared_from_this();
    }

    if (parent) {
        parent->Adopt(self, parent->children_.size());
    } else if (scene) {
        scene_ = scene;
        scene->roots_.push_back(self);
    }
    transform_->MarkChanged();

    if (keepWorldPose) {
        transform_->SetPosition(position);
        transform_->SetRotation(rotation);
        glm::vec3 parentScale = parent ? parent->transform_->LossyScale() : glm::vec3(1.0f);
        glm::vec3 local = scale;
        // Dividing by the new parent's scale keeps the world size: world scale 6 under a parent of
        // scale 2 gives local 3. On an axis where the parent's scale is 0 the division is
        // impossible and the world scale is used as it is.
        for (int i = 0; i < 3; ++i)
            local[i] = parentScale[i] != 0.0f ? scale[i] / parentScale[i] : scale[i];
        transform_->SetLocalScale(local);
    }

    if (world_) {
        // The new parent may differ in activity from the old one, so the state of the subtree is
        // worked out again.
        world_->ApplyActivation(*this);
    } else {
        std::vector<GameObject*> changed;
        UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true, changed);
    }
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (destroyed_)
        return nullptr;
    // Checked before creation: the unchecked cast below is only valid for component types, and an
    // abstract type has no instances.
    if (!type.IsA(Component::StaticType()) || type.IsAbstract()) {
        Log::Error("{} is not a component type that can be added", type.Name());
        return nullptr;
    }
    auto component = std::static_pointer_cast<Component>(type.Create());
    Component* raw = component.get();
    // Attaching comes before telling the world, so the component already has its owner and
    // transform when ComponentAdded receives it.
    Attach(std::move(component));
    if (world_)
        world_->ComponentAdded(*raw);
    return raw;
}

void GameObject::Attach(std::shared_ptr<Component> component) {
    component->owner_ = this;
    component->transform_ = transform_;
    // Some components also have a copy of the transform pointer stored elsewhere, which must be
    // set along with their own.
    if (component->packedTransform_)
        *component->packedTransform_ = transform_;
    components_.push_back(std::move(component));
}

// Components are searched in the order they were added, and a derived type also matches.
Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (!c->destroyed_ && c->Type().IsA(type))
            return c.get();
    return nullptr;
}

std::vector<Component*> GameObject::GetComponents(const TypeInfo& type) const {
    std::vector<Component*> out;
    for (const auto& c : components_)
        if (!c->destroyed_ && c->Type().IsA(type))
            out.push_back(c.get());
    return out;
}

void GameObject::CollectSubtree(std::vector<GameObject*>& out, bool includeInactive) {
    // An inactive object cuts off its whole subtree, which loses nothing since its descendants are
    // inactive in the hierarchy too.
    if (!includeInactive && !activeInHierarchy_)
        return;
    out.push_back(this);
    for (auto& child : children_)
        child->CollectSubtree(out, includeInactive);
}

Component* GameObject::GetComponentInChildren(const TypeInfo& type, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_)
        return nullptr;
    if (Component* c = GetComponent(type))
        return c;
    // Depth first: everything below the first child is searched before the second child is looked
    // at.
    for (const auto& child : children_)
        if (Component* c = child->GetComponentInChildren(type, includeInactive))
            return c;
    return nullptr;
}

Component* GameObject::GetComponentInParent(const TypeInfo& type) const {
    for (const GameObject* p = this; p; p = p->parent_)
        if (Component* c = p->GetComponent(type))
            return c;
    return nullptr;
}

bool GameObject::Deliver(std::string_view name, const Value& argument) {
    bool received = false;
    // The loop goes by index and reads the size anew each round because a call may add components
    // and so reallocate the list. A component added that way gets the message too. The shared
    // pointer keeps the current one alive through its own call.
    for (size_t i = 0; i < components_.size(); ++i) {
        std::shared_ptr<Component> c = components_[i];
        if (c->destroyed_)
            continue;
        if (const OperationInfo* op = c->Type().FindOperation(name)) {
            c->Call(*op, argument);
            received = true;
        }
    }
    // Only a message that found a receiver is kept, and only when the world asks for it.
    if (received && world_ && world_->KeepsMessages())
        world_->KeepMessage(*this, name, argument);
    return received;
}

bool GameObject::SendMessage(std::string_view name, const Value& argument, SendOptions options) {
    bool received = activeInHierarchy_ && !destroyed_ && Deliver(name, argument);
    if (!received && options == SendOptions::RequireReceiver)
        Log::Warning("SendMessage {} on {} has no receiver", name, Label());
    return received;
}

bool GameObject::SendMessageUpwards(std::string_view name, const Value& argument,
                                    SendOptions options) {
    bool received = false;
    if (activeInHierarchy_ && !destroyed_) {
        // The chain is fixed and held before the first delivery, since a handler may move or
        // destroy objects on it. Each object's state is therefore tested again right before its
        // turn.
        std::vector<std::shared_ptr<GameObject>> chain;
        for (GameObject* p = this; p; p = p->parent_)
            chain.push_back(p->shared_from_this());
        for (auto& o : chain)
            if (!o->destroyed_ && o->activeInHierarchy_)
                received |= o->Deliver(name, argument);
    }
    if (!received && options == SendOptions::RequireReceiver)
        Log::Warning("SendMessageUpwards {} on {} has no receiver", name, Label());
    return received;
}

bool GameObject::BroadcastMessage(std::string_view name, const Value& argument,
                                  SendOptions options) {
    bool received = false;
    std::vector<GameObject*> objects;
    // An inactive object yields an empty list here, so nothing below it is reached. The objects
    // are then all held through shared pointers before the first handler runs, because a handler
    // may destroy some of them.
    CollectSubtree(objects, false);
    std::vector<std::shared_ptr<GameObject>> held;
    for (GameObject* o : objects)
        held.push_back(o->shared_from_this());
    for (auto& o : held)
        if (!o->destroyed_ && o->activeInHierarchy_)
            received |= o->Deliver(name, argument);
    if (!received && options == SendOptions::RequireReceiver)
        Log::Warning("BroadcastMessage {} on {} has no receiver", name, Label());
    return received;
}

}  // namespace mirewind::engine
