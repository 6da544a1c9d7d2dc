/*
 * Runs a timing bar from enabling to judgement. OnEnabled picks the window and starts
 * CheckRoutine, which waits a moment and then advances currentTime frame by frame, while OnFrame
 * watches the key and the touch button. A press and a full bar both end in OnClickStop, which
 * compares currentTime with the window, shows a message and stores the outcome for
 * skillCheckResult. isStopped is the signal from OnClickStop back to the routine's loop.
 */
#include "encounters/SkillCheckEventUI.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Keyboard.h"
#include "platform/engine/Log.h"
#include "platform/engine/NumberFormat.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/touch/TouchControls.h"

namespace mirewind {

namespace {
struct SkillCheckOutcome {
    SkillCheckResult result = SkillCheckResult::NONE;
};
}  // namespace

SkillCheckResult& SkillCheckEventUI::skillCheckResult() {
    return engine::Runtime::Current().Service<SkillCheckOutcome>().result;
}

MW_REGISTER(SkillCheckEventUI) {
    type.Field("backgroundImage", &SkillCheckEventUI::backgroundImage)
        .Field("currentValueImage", &SkillCheckEventUI::currentValueImage)
        .Field("safeArea", &SkillCheckEventUI::safeArea)
        .Field("currentValueImageCircle", &SkillCheckEventUI::currentValueImageCircle)
        .Field("safeAreaCircle", &SkillCheckEventUI::safeAreaCircle)
        .Field("messageSuccess", &SkillCheckEventUI::messageSuccess)
        .Field("messageFailure", &SkillCheckEventUI::messageFailure)
        .Field("success", &SkillCheckEventUI::success)
        .Field("failure", &SkillCheckEventUI::failure)
        .Field("speed", &SkillCheckEventUI::speed)
        .Field("range", &SkillCheckEventUI::range)
        .Field("minText", &SkillCheckEventUI::minText)
        .Field("maxText", &SkillCheckEventUI::maxText)
        .Operation("OnClickStop", &SkillCheckEventUI::OnClickStop);
}

namespace {

void Show(const engine::Ref<engine::Text>& text, bool shown) {
    if (engine::Text* t = text.Get())
        t->gameObject().SetActive(shown);
}

}  // namespace

void SkillCheckEventUI::OnEnabled() {
    // A window wider than the room left for it would reach the full bar, which must always
    // fail; a negative one (or one that is not a number) is taken as empty.
    range_ = range;
    // Written as a negated in-range test so that a NaN, for which both comparisons are false, also
    // enters the branch; the comparison on the next line then gives it 0.
    if (!(range_ >= 0.0f && range_ <= kLongestRange)) {
        range_ = range_ > kLongestRange ? kLongestRange : 0.0f;
        engine::Log::Warning("SkillCheckEventUI: range {} is outside 0 to {}; {} is used", range,
                             kLongestRange, range_);
    }
    // The upper bound gives way to the width: a range of 0.2 draws min from 0.5 to 0.7, so the
    // window ends at 0.9 at the latest. At the longest range, 0.4, min can only be 0.5.
    min = runtime().GetRandom().Range(kWindowFrom, kWindowTo - range_);
    // Cleared before the routine starts, so a reader does not take the previous check's outcome
    // for this one.
    skillCheckResult() = SkillCheckResult::NONE;
    PlaceWindow();
    routine_ = StartRoutine(CheckRoutine(), "CheckRoutine");
}

void SkillCheckEventUI::OnDisabled() {
    StopRoutine(routine_);
    routine_ = {};
}

// Draws the window as fractions of the whole bar. With min 0.6 and range_ 0.2 on a bar 300 wide,
// the straight window is placed at 180 and is 60 wide, the circular one is turned by -216 degrees
// and filled to 0.2, and the texts read 0.60 and 0.80.
void SkillCheckEventUI::PlaceWindow() {
    engine::RectTransform* bar =
        backgroundImage ? backgroundImage->GetComponent<engine::RectTransform>() : nullptr;
    engine::RectTransform* window =
        safeArea ? safeArea->GetComponent<engine::RectTransform>() : nullptr;
    if (bar && window) {
        const float width = bar->Rect().x;
        window->SetAnchoredPosition({width * min, window->AnchoredPosition().y});
        window->SetSizeDelta({width * range_, window->SizeDelta().y});
    }
    if (engine::Image* circle = safeAreaCircle.Get()) {
        // Rotate adds to the current rotation, so the circle is reset first; otherwise each
        // enabling would turn it further.
        circle->transform().SetLocalRotation(glm::identity<glm::quat>());
        circle->transform().Rotate(glm::vec3(0.0f, 0.0f, min * -360.0f));
        circle->SetFillAmount(range_);
    }
    if (engine::Text* t = minText.Get())
        t->SetText(engine::NumberFormat::Fixed(min, 2));
    if (engine::Text* t = maxText.Get())
        t->SetText(engine::NumberFormat::Fixed(min + range_, 2));
}

void SkillCheckEventUI::SetFills(float amount) const {
    if (engine::Image* image = currentValueImage.Get())
        image->SetFillAmount(amount);
    if (engine::Image* image = currentValueImageCircle.Get())
        image->SetFillAmount(amount);
}

engine::Routine SkillCheckEventUI::CheckRoutine() {
    isStopped = false;
    currentTime = 0.0f;
    Show(messageSuccess, false);
    Show(messageFailure, false);
    SetFills(0.0f);
    if (engine::Image* bar = backgroundImage.Get())
        bar->gameObject().SetActive(false);

    // A press during this delay is judged at currentTime 0, below the lowest possible min, so it
    // loses and the loop below never runs.
    co_await engine::Wait::seconds(runtime().GetRandom().Range(kShortestDelay, kLongestDelay));

    if (engine::Image* bar = backgroundImage.Get())
        bar->gameObject().SetActive(true);
    while (currentTime < 1.0f && !isStopped) {
        currentTime += runtime().GetTime().DeltaTime() * speed;
        // A bar that lands exactly on full is full too: it must be judged, or the check
        // would end without a result.
        if (currentTime >= 1.0f) {
            currentTime = 1.0f;
            OnClickStop();
        }
        SetFills(currentTime);
        co_await engine::Wait::frame();
    }
}

void SkillCheckEventUI::OnFrame() {
    // The bar stands still while play is frozen, and so does its judgement.
    if (runtime().GetTime().IsFrozen())
        return;
    if (runtime().Service<engine::Keyboard>().GetKeyDown(kKey) ||
        runtime().Service<touch::TouchControls>().GetButtonDown(kTouchButton))
        OnClickStop();
}

void SkillCheckEventUI::OnClickStop() {
    engine::Log::Info("onclick");
    isStopped = true;
    // The lower edge is excluded and the upper one included: with min 0.5 and range_ 0.25,
    // stopping at 0.5 loses and at 0.75 wins. A window of width 0 therefore cannot be won.
    const bool won = min < currentTime && currentTime <= min + range_;
    Show(won ? messageSuccess : messageFailure, true);
    if (engine::Image* image = currentValueImage.Get())
        image->SetColor(won ? success : failure);
    skillCheckResult() = won ? SkillCheckResult::WIN : SkillCheckResult::LOSE;
}

}  // namespace mirewind
