/*
 * Records whether a video ad is ready, or shows one, as a step of an action list. Play tests
 * readiness itself, so it does not depend on an earlier Check.
 */
#include "rewards/NxActionMovieAds.h"

#include <utility>

#include "core/ACUtil.h"
#include "platform/ads/ShowOptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "rewards/AdsUtil.h"

namespace mirewind {

using engine::Log;

MW_REGISTER(NxActionMovieAds) {
    type.Field("actionType", &NxActionMovieAds::actionType)
        .Step(framework::Action::kCustomCategory, "Action: MovieAds",
              "Check: stores whether a video ad is ready. Play: shows one if ready.");
}

float NxActionMovieAds::Run() {
    switch (actionType) {
        case ActionType::Check:
            // The stored value is a snapshot. It does not follow a video that loads or is used up
            // later, so a list needs another Check for a newer answer.
            ACUtil::SetLocalBool(ACUtil::ENTRANCE_VAR_ANY_ADS_READY, AdsUtil::AnyAdsReady());
            break;
        case ActionType::Play:
            Log::Info("run");
            if (AdsUtil::AnyAdsReady()) {
                Log::Info("show");
                ads::ShowOptions options;
                options.resultCallback = &NxActionMovieAds::HandleShowResult;
                AdsUtil::ShowVideoAdTreasure(std::move(options));
            } else {
                Log::Info("isReady false");
            }
            break;
    }
    return 0.0f;
}

void NxActionMovieAds::HandleShowResult(ads::ShowResult result) {
    AdsUtil::LogVideoResult(result);
}

}  // namespace mirewind
