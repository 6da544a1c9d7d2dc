#pragma once

#include "platform/ads/ShowResult.h"
#include "platform/framework/Action.h"

namespace mirewind {

// Asks from an action list whether a video ad is ready, or shows one. It pays nothing: lists
// that pay for a video use the treasure component. The step finishes at once; a video plays
// on after the list has moved on.
class NxActionMovieAds : public framework::Action {
    MW_REFLECTED(NxActionMovieAds, framework::Action)
  public:
    enum class ActionType {
        // The scene's local boolean 8 takes whether any network has a video ready.
        Check = 0,
        // Shows a video on the video-ad network when any network has one ready.
        Play = 1,
    };

    ActionType actionType = ActionType::Check;

    float Run() override;

    // The show's result only logs; it is static because the list may be gone by then.
    static void HandleShowResult(ads::ShowResult result);
};

}  // namespace mirewind

MW_ENUM_NAMES(mirewind::NxActionMovieAds::ActionType, "Check", "Play");
