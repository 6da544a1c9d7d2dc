/*
 * Picks an hour and a minute each frame and hands them to a memo that writes the text. Both
 * numbers are also the memo's keys, so anything else the text came to depend on would have to join
 * them.
 */
#include "stage/Clock.h"

#include "core/ACUtil.h"
#include "core/TextFormat.h"
#include "platform/engine/Registry.h"

namespace mirewind {

MW_REGISTER(Clock) {
    type.Field("text", &Clock::text).Field("stageNumber", &Clock::stageNumber);
}

void Clock::OnFrame() {
    engine::Text* out = text.Get();
    if (!out)
        return;
    const int hour = stageNumber ? ACUtil::GetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER)
                                 : ACUtil::GetLocalInt(ACUtil::STAGE_VAR_HOUR);
    const int minute = stageNumber ? 0 : ACUtil::GetLocalInt(ACUtil::STAGE_VAR_MINUTE);
    drawn_.Draw(
        *out, [hour, minute] { return TextFormat::ClockTime(hour, minute); }, hour, minute);
}

}  // namespace mirewind
