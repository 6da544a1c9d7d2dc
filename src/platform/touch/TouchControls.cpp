/*
 * Links touch input to the game's queries. Read passes each touch to its button or stick, which
 * stores it; Sample, run before the frame, applies the hub's keyboard input and then lets the
 * active, enabled controls turn what they stored into the state that GetButton, GetAxis and the
 * other queries read. Controls add and remove themselves, and the lists hold them by handles that
 * can become empty, so every walk checks for that. Adding a control also makes the hub object if
 * there is none.
 */
#include "platform/touch/TouchControls.h"

#include <glm/common.hpp>

#include <algorithm>

#include "platform/engine/InputQueue.h"
#include "platform/engine/Keyboard.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/touch/TouchButton.h"
#include "platform/touch/TouchInputHub.h"
#include "platform/touch/TouchJoystick.h"

namespace mirewind::touch {

TouchControls::TouchControls(engine::Runtime& runtime) : runtime_(runtime) {
    // The keyboard samples its keys first, so the keys that stand in for fingers reach the
    // controls in the same frame.
    runtime_.Service<engine::Keyboard>();
    system_ = runtime_.AddSystem(engine::Runtime::Phase::BeforeFrame, [this] { Sample(); });
    reader_ = runtime_.Service<engine::InputQueue>().AddReader(
        [this](const engine::InputRecord& record) { Read(record); });
}

// Both callbacks capture a bare `this`, so they have to be taken off before the object goes. The
// input queue is only looked up here, and passed over if it is not found.
TouchControls::~TouchControls() {
    runtime_.RemoveSystem(system_);
    if (auto* input = runtime_.FindService<engine::InputQueue>())
        input->RemoveReader(reader_);
}

// A touch on a control that has gone meanwhile touches nothing.
void TouchControls::Read(const engine::InputRecord& record) {
    engine::World& world = runtime_.GetWorld();
    for (const engine::TouchEvent& touch : record.touches) {
        engine::Component* control = world.ComponentById(touch.control);
        if (!control)
            continue;
        // The casts below rest on these type checks; a component that is neither a button nor a
        // stick is ignored.
        if (control->Type().IsA(TouchButton::StaticType())) {
            auto& button = static_cast<TouchButton&>(*control);
            // Phases other than Down and Up leave a button as it is, since it stays touched until
            // it is released.
            if (touch.phase == engine::TouchPhase::Down)
                button.Press();
            else if (touch.phase == engine::TouchPhase::Up)
                button.Release();
        } else if (control->Type().IsA(TouchJoystick::StaticType())) {
            auto& stick = static_cast<TouchJoystick&>(*control);
            // Every phase except Up sets the position, so a stick already moves on first contact.
            if (touch.phase == engine::TouchPhase::Up)
                stick.Release();
            else
                stick.Drag(touch.position);
        }
    }
}

void TouchControls::Add(TouchButton& button) {
    // Appending keeps the order in which buttons appeared, and that order settles which of several
    // equal matches a search returns.
    buttons_.emplace_back(&button);
    EnsureHub();
}

void TouchControls::Add(TouchJoystick& stick) {
    sticks_.emplace_back(&stick);
    EnsureHub();
}

void TouchControls::Remove(const TouchButton& button) {
    std::erase_if(buttons_, [&](const auto& b) { return !b || b.Get() == &button; });
}

void TouchControls::Remove(const TouchJoystick& stick) {
    std::erase_if(sticks_, [&](const auto& s) { return !s || s.Get() == &stick; });
}

void TouchControls::Adopt(TouchInputHub& hub) {
    // A hub that is already held stays; another one is not taken in its place.
    if (!hub_)
        hub_ = &hub;
}

TouchInputHub* TouchControls::Hub() const {
    return hub_.Get();
}

void TouchControls::EnsureHub() {
    if (hub_ || makingHub_)
        return;
    // Guards against re-entry: hub_ is set only after the component has been added, so a call
    // arriving here during that step would otherwise make a second object.
    makingHub_ = true;
    engine::World& world = runtime_.GetWorld();
    engine::GameObject& object = world.CreateObject(kInputManagerName);
    world.KeepAcrossScenes(object);
    hub_ = &object.AddComponent<TouchInputHub>();
    makingHub_ = false;
}

// Controls that have gone leave the lists in the same walk that samples the others (every
// lookup passes over an empty handle meanwhile, the keyboard's included).
void TouchControls::Sample() {
    // The keys go in before the controls are sampled, so they count in this same frame; the other
    // way round they would show one frame late.
    if (TouchInputHub* hub = hub_.Get(); hub && hub->IsActiveAndEnabled())
        hub->ApplyKeyboard(*this);
    // erase_if applies its predicate exactly once to each element, which matters because the
    // predicate samples: a second Sample in the same frame would wipe "went down" and "went up".
    // Disabled buttons are not sampled but stay in the list.
    std::erase_if(buttons_, [](const engine::Ref<TouchButton>& held) {
        TouchButton* button = held.Get();
        if (button && button->IsActiveAndEnabled())
            button->Sample();
        return !button;
    });
    std::erase_if(sticks_, [](const engine::Ref<TouchJoystick>& held) {
        TouchJoystick* stick = held.Get();
        if (stick && stick->IsActiveAndEnabled())
            stick->Sample();
        return !stick;
    });
}

void TouchControls::WarnOnce(std::set<std::string, std::less<>>& warned, std::string_view what,
                             std::string_view name) {
    // Each `warned` set belongs to one kind of name. FindButton and the button queries share a
    // set, so a button missing from both is logged once.
    if (warned.contains(name))
        return;
    warned.emplace(name);
    engine::Log::Warning("touch controls: no {} named \"{}\"", what, name);
}

// Menus may carry buttons of the same name (the skill check has its own "Action"): the one a
// finger can use now comes first, then one that is on, then the first of the name.
TouchButton* TouchControls::FindButton(std::string_view name) {
    TouchButton* first = nullptr;
    TouchButton* enabled = nullptr;
    size_t at = 0;
    // Given a disabled, a hidden and a usable button of one name, in that order, the third is
    // returned; without it the second, and without that the first. A caller may thus receive a
    // button that is hidden or disabled.
    while (TouchButton* b = NextButtonNamed(name, at)) {
        if (!first)
            first = b;
        if (b->IsActiveAndEnabled()) {
            if (b->IsVisible())
                return b;
            if (!enabled)
                enabled = b;
        }
    }
    if (!first) {
        WarnOnce(warned_, "button", name);
        return nullptr;
    }
    return enabled ? enabled : first;
}

// Asked many times a frame: the buttons are walked in place rather than gathered first.
template <typename Test>
bool TouchControls::AnyAnswering(std::string_view name, Test test) {
    bool named = false;
    for (const auto& button : buttons_) {
        TouchButton* b = button.Get();
        if (!b || !SameName(b->Name(), name))
            continue;
        // Set before the active test, so a name carried only by disabled buttons answers false
        // without a warning.
        named = true;
        if (b->IsActiveAndEnabled() && test(*b))
            return true;
    }
    if (!named)
        WarnOnce(warned_, "button", name);
    return false;
}

bool TouchControls::GetButton(std::string_view name) {
    return AnyAnswering(name, [](const TouchButton& b) { return b.IsHeld(); });
}

bool TouchControls::GetButtonDown(std::string_view name) {
    return AnyAnswering(name, [](const TouchButton& b) { return b.WentDown(); });
}

bool TouchControls::GetButtonUp(std::string_view name) {
    return AnyAnswering(name, [](const TouchButton& b) { return b.WentUp(); });
}

// Compares the name of the object, not an axis name, and returns hidden or disabled sticks too;
// SetControlVisible needs that to show a hidden stick again.
TouchJoystick* TouchControls::FindJoystick(std::string_view objectName) const {
    for (const auto& stick : sticks_) {
        TouchJoystick* s = stick.Get();
        if (s && s->gameObject().Name() == objectName)
            return s;
    }
    return nullptr;
}

// A hidden stick that carries the axis answers 0 quietly: hiding is how the layouts switch.
float TouchControls::GetAxis(std::string_view name) {
    bool carried = false;
    float sum = 0.0f;
    for (const auto& stick : sticks_) {
        TouchJoystick* s = stick.Get();
        // An empty name would match any stick that leaves an axis name empty, so it is turned away
        // before the comparison. It then counts as not carried.
        if (!s || name.empty())
            continue;
        // Each of the stick's names compared once, for whether it carries the axis and its value.
        const bool horizontal = SameName(name, s->horizontalAxis);
        const bool vertical = SameName(name, s->verticalAxis);
        if (!horizontal && !vertical)
            continue;
        carried = true;
        if (s->IsActiveAndEnabled() && s->IsVisible())
            sum += s->AxisOf(horizontal, vertical);
    }
    if (!carried)
        WarnOnce(warnedAxes_, "axis", name);
    // Two sticks at 0.75 add up to 1.5 and answer 1; sticks at 0.75 and -0.5 answer 0.25.
    return glm::clamp(sum, -1.0f, 1.0f);
}

bool TouchControls::IsControlVisible(std::string_view name) {
    size_t at = 0;
    if (TouchButton* b = NextButtonNamed(name, at))
        return b->IsVisible();
    if (TouchJoystick* s = FindJoystick(name))
        return s->IsVisible();
    // Reaches a button whose buttonName differs from its object's name; Name() uses the object's
    // name only when buttonName is empty.
    for (const auto& button : buttons_)
        if (button && button->gameObject().Name() == name)
            return button->IsVisible();
    WarnOnce(warnedControls_, "control", name);
    return false;
}

void TouchControls::SetControlVisible(std::string_view name, bool shown) {
    bool found = false;
    size_t at = 0;
    // Changes every button of the name, disabled ones included, while the fallbacks below change
    // only the first match. Once a button has matched, a stick whose object has the same name is
    // left alone.
    while (TouchButton* b = NextButtonNamed(name, at)) {
        b->SetVisible(shown);
        found = true;
    }
    if (found)
        return;
    if (TouchJoystick* s = FindJoystick(name)) {
        s->SetVisible(shown);
        return;
    }
    for (const auto& button : buttons_) {
        if (button && button->gameObject().Name() == name) {
            button->SetVisible(shown);
            return;
        }
    }
    WarnOnce(warnedControls_, "control", name);
}

// `at` ends up just past the button returned. With buttons A, B, A, a search for A returns the
// first and leaves 1, then the third and leaves 3, then nullptr. The list must not shrink between
// calls that share a cursor, or a button could be skipped.
TouchButton* TouchControls::NextButtonNamed(std::string_view name, size_t& at) const {
    while (at < buttons_.size()) {
        TouchButton* b = buttons_[at++].Get();
        if (b && SameName(b->Name(), name))
            return b;
    }
    return nullptr;
}

}  // namespace mirewind::touch
