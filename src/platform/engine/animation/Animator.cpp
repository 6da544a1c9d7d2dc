/*
 * Keeps an animator's live values in vectors that run parallel to its controller's parameters and
 * layers, and records what hooks ask for in each inverse-kinematics pass. Bind rebuilds those
 * vectors once the public controller pointer differs from the bound one; the parameter and
 * layer-weight accessors and RunPass call it first. RunPass uses up triggers, then opens the
 * passes layer by layer. While hooks run, passLayer_ is at least 0, which is what lets the IK
 * setters write. The IK getters read the open layer, or else the last one finished.
 */
#include "platform/engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/World.h"
#include "platform/engine/animation/AnimatorSystem.h"

namespace mirewind::engine {

MW_REGISTER(Animator) {
    type.Field("runtimeAnimatorController", &Animator::runtimeAnimatorController)
        .Operation("SetTrigger", &Animator::SetTriggerByName)
        .Operation("ResetTrigger", &Animator::ResetTriggerByName);
}

namespace {

const char* TypeName(AnimatorParameterType type) {
    return EnumNames<AnimatorParameterType>::kNames[static_cast<size_t>(type)];
}

// NaN and both infinities become 0, so +inf does not count as full weight. Finite values are
// clamped, 1.7 to 1 and -0.2 to 0; std::clamp alone would let NaN through.
float Weight(float w) {
    return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f;
}

// An IKGoal can be cast from any int, and AnimatorIK's operator[] indexes its four goals without a
// check of its own.
bool ValidGoal(IKGoal goal) {
    return static_cast<int>(goal) >= 0 && static_cast<int>(goal) < 4;
}

}  // namespace

void Animator::OnCreated() {
    runtime().Service<AnimatorSystem>().Add(*this);
}

void Animator::OnDestroyed() {
    if (auto* animators = runtime().FindService<AnimatorSystem>())
        animators->Remove(*this);
}

// The key, not the text, decides what counts as a repeat; prefixes such as "type:" and "missing:"
// keep different mistakes with one name apart. Bind leaves warned_ alone, so a key stays silent
// after a controller swap too.
void Animator::WarnOnce(const std::string& key, std::string_view text) const {
    if (warned_.contains(key))
        return;
    warned_.insert(key);
    Log::Warning("Animator on \"{}\": {}", gameObject().Path(), text);
}

// Runs lazily, so a controller assigned straight to the public field takes effect at the next call
// that needs its values. Getters call it too, hence const and the mutable members.
void Animator::Bind() const {
    if (bound_ == runtimeAnimatorController)
        return;
    // Owning the bound controller keeps its address from being reused, so the comparison above
    // cannot take a new controller for the old one.
    bound_ = runtimeAnimatorController;
    slots_.clear();
    weights_.clear();
    passes_.clear();
    passed_.clear();
    if (!bound_)
        return;
    for (const auto& p : bound_->parameters) {
        Slot slot;
        slot.floatValue = p.defaultFloat;
        slot.intValue = p.defaultInt;
        // A trigger starts unset even if its defaultBool is true; otherwise the first pass would
        // use up a trigger nobody set.
        slot.boolValue = p.type != AnimatorParameterType::Trigger && p.defaultBool;
        slots_.push_back(slot);
    }
    for (int i = 0; i < bound_->LayerCount(); ++i)
        weights_.push_back(Weight(bound_->Layer(i)->defaultWeight));
    passes_.resize(weights_.size());
    passed_.resize(weights_.size(), false);
}

// A parameter's index in the controller is also its index in slots_. The first parameter of that
// name decides: if its type is wrong, the search ends with a warning even when a later duplicate
// would fit. The returned pointer holds only until the next rebind.
Animator::Slot* Animator::Find(std::string_view name, AnimatorParameterType type,
                               bool orTrigger) const {
    Bind();
    if (!bound_) {
        WarnOnce("controller", "no controller; parameter \"" + std::string(name) + "\" is ignored");
        return nullptr;
    }
    const auto& parameters = bound_->parameters;
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name != name)
            continue;
        const auto actual = parameters[i].type;
        if (actual == type || (orTrigger && actual == AnimatorParameterType::Trigger))
            return &slots_[i];
        WarnOnce("type:" + std::string(name), "parameter \"" + std::string(name) + "\" of \"" +
                                                  bound_->name + "\" is a " + TypeName(actual) +
                                                  ", not a " + TypeName(type));
        return nullptr;
    }
    WarnOnce("missing:" + std::string(name),
             "controller \"" + bound_->name + "\" has no parameter \"" + std::string(name) + "\"");
    return nullptr;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (Slot* s = Find(name, AnimatorParameterType::Float))
        s->floatValue = value;
}

float Animator::GetFloat(std::string_view name) const {
    const Slot* s = Find(name, AnimatorParameterType::Float);
    return s ? s->floatValue : 0.0f;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (Slot* s = Find(name, AnimatorParameterType::Int))
        s->intValue = value;
}

int Animator::GetInteger(std::string_view name) const {
    const Slot* s = Find(name, AnimatorParameterType::Int);
    return s ? s->intValue : 0;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (Slot* s = Find(name, AnimatorParameterType::Bool))
        s->boolValue = value;
}

bool Animator::GetBool(std::string_view name) const {
    // The last argument lets a trigger answer as a bool; SetBool leaves it out, so it cannot set
    // one.
    const Slot* s = Find(name, AnimatorParameterType::Bool, true);
    return s && s->boolValue;
}

void Animator::SetTrigger(std::string_view name) {
    if (Slot* s = Find(name, AnimatorParameterType::Trigger))
        s->boolValue = true;
}

void Animator::ResetTrigger(std::string_view name) {
    if (Slot* s = Find(name, AnimatorParameterType::Trigger))
        s->boolValue = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const Slot* s = Find(name, AnimatorParameterType::Trigger);
    return s && s->boolValue;
}

int Animator::TriggerCount(std::string_view name) const {
    const Slot* s = Find(name, AnimatorParameterType::Trigger);
    return s ? s->fired : 0;
}

bool Animator::HasParameter(std::string_view name) const {
    return runtimeAnimatorController && runtimeAnimatorController->FindParameter(name);
}

int Animator::LayerCount() const {
    return runtimeAnimatorController ? runtimeAnimatorController->LayerCount() : 0;
}

std::string Animator::GetLayerName(int layer) const {
    const AnimatorLayer* l =
        runtimeAnimatorController ? runtimeAnimatorController->Layer(layer) : nullptr;
    return l ? l->name : std::string();
}

int Animator::GetLayerIndex(std::string_view name) const {
    for (int i = 0; i < LayerCount(); ++i)
        if (runtimeAnimatorController->Layer(i)->name == name)
            return i;
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    Bind();
    if (layer < 0 || layer >= static_cast<int>(weights_.size()))
        return 0.0f;
    return weights_[static_cast<size_t>(layer)];
}

void Animator::SetLayerWeight(int layer, float weight) {
    Bind();
    if (layer < 0 || layer >= static_cast<int>(weights_.size())) {
        WarnOnce("layer:" + std::to_string(layer),
                 "no layer " + std::to_string(layer) + "; its weight is not set");
        return;
    }
    weights_[static_cast<size_t>(layer)] = Weight(weight);
}

AnimatorIK* Animator::Recording(const char* what) {
    if (passLayer_ < 0) [[unlikely]] {
        WarnOutsidePass(what);
        return nullptr;
    }
    // A hook can assign a smaller controller and then call a method that binds it, which shrinks
    // passes_ while passLayer_ still names the old layer: layer 2 against one entry is refused
    // here.
    if (static_cast<size_t>(passLayer_) >= passes_.size())
        return nullptr;
    return &passes_[static_cast<size_t>(passLayer_)];
}

// Apart from Recording, which the pass's hooks call many times a frame: its strings would cost
// each call a larger frame.
void Animator::WarnOutsidePass(const char* what) const {
    WarnOnce(std::string("ik:") + what,
             std::string(what) + " is only set during the inverse-kinematics pass; ignored");
}

// Before any pass has finished lastLayer_ is -1, so IKPass answers null and the getters fall back
// to defaults. After a swap lastLayer_ may name an old layer, but Bind has reset passed_, so that
// gives null as well.
const AnimatorIK* Animator::Reading() const {
    const int layer = passLayer_ >= 0 ? passLayer_ : lastLayer_;
    return IKPass(layer);
}

// Recording is asked first, so the warning outside a pass appears whatever the goal; inside a pass
// an invalid goal is dropped silently.
void Animator::SetIKPosition(IKGoal goal, const glm::vec3& position) {
    if (AnimatorIK* ik = Recording("an IK position"); ik && ValidGoal(goal))
        (*ik)[goal].position = position;
}

void Animator::SetIKRotation(IKGoal goal, const glm::quat& rotation) {
    if (AnimatorIK* ik = Recording("an IK rotation"); ik && ValidGoal(goal))
        (*ik)[goal].rotation = rotation;
}

void Animator::SetIKPositionWeight(IKGoal goal, float weight) {
    if (AnimatorIK* ik = Recording("an IK position weight"); ik && ValidGoal(goal))
        (*ik)[goal].positionWeight = Weight(weight);
}

void Animator::SetIKRotationWeight(IKGoal goal, float weight) {
    if (AnimatorIK* ik = Recording("an IK rotation weight"); ik && ValidGoal(goal))
        (*ik)[goal].rotationWeight = Weight(weight);
}

void Animator::SetLookAtPosition(const glm::vec3& position) {
    if (AnimatorIK* ik = Recording("the look-at position"))
        ik->lookAt.position = position;
}

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight,
                               float clampWeight) {
    // Replaces the whole LookAt in its field order, carrying the position over so that the two
    // look-at setters work in either order.
    if (AnimatorIK* ik = Recording("the look-at weight"))
        ik->lookAt = {ik->lookAt.position, Weight(weight),     Weight(bodyWeight),
                      Weight(headWeight),  Weight(eyesWeight), Weight(clampWeight)};
}

glm::vec3 Animator::GetIKPosition(IKGoal goal) const {
    const AnimatorIK* ik = Reading();
    return ik && ValidGoal(goal) ? (*ik)[goal].position : glm::vec3(0.0f);
}

glm::quat Animator::GetIKRotation(IKGoal goal) const {
    const AnimatorIK* ik = Reading();
    return ik && ValidGoal(goal) ? (*ik)[goal].rotation : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

float Animator::GetIKPositionWeight(IKGoal goal) const {
    const AnimatorIK* ik = Reading();
    return ik && ValidGoal(goal) ? (*ik)[goal].positionWeight : 0.0f;
}

float Animator::GetIKRotationWeight(IKGoal goal) const {
    const AnimatorIK* ik = Reading();
    return ik && ValidGoal(goal) ? (*ik)[goal].rotationWeight : 0.0f;
}

const AnimatorIK* Animator::IKPass(int layer) const {
    Bind();
    if (layer < 0 || layer >= static_cast<int>(passed_.size()) ||
        !passed_[static_cast<size_t>(layer)])
        return nullptr;
    return &passes_[static_cast<size_t>(layer)];
}

void Animator::RunPass() {
    Bind();
    // An owning copy, since a hook may swap the controller and rebind while the loop still needs
    // this one.
    const auto controller = bound_;
    if (!controller)
        return;
    // Triggers are used up before any hook runs, so one set inside a hook waits for the next pass.
    // Setting one twice between passes adds just 1 to fired, and this happens even when no layer
    // has an IK pass.
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (controller->parameters[i].type == AnimatorParameterType::Trigger &&
            slots_[i].boolValue) {
            slots_[i].boolValue = false;
            ++slots_[i].fired;
        }
    }
    const auto frame = runtime().GetTime().FrameCount();
    for (int layer = 0; layer < controller->LayerCount(); ++layer) {
        if (!controller->Layer(layer)->ikPass)
            continue;
        auto& record = passes_[static_cast<size_t>(layer)];
        record = AnimatorIK{};
        record.layer = layer;
        record.frame = frame;
        // Set before the hooks, so a getter called inside one sees this layer's fresh record
        // instead of null.
        passed_[static_cast<size_t>(layer)] = true;
        passLayer_ = layer;
        // A hook may add or remove components; the pass covers those the object had.
        const auto& components = gameObject().Components();
        // The copies own the components, so one that a hook removes stays alive for the loop. The
        // enabled check is made at each one's turn, so a component disabled by an earlier hook is
        // skipped.
        passComponents_.assign(components.begin(), components.end());
        for (const auto& c : passComponents_)
            if (c.get() != this && c->IsActiveAndEnabled())
                World::Guard(*c, "animator-pass", [&] { c->OnAnimatorPass(layer); });
        passComponents_.clear();
        passLayer_ = -1;
        // A hook that swapped the controller ends the pass: the layers left belong to the old one.
        if (bound_ != controller || runtimeAnimatorController != controller)
            return;
        lastLayer_ = layer;
    }
}

}  // namespace mirewind::engine
