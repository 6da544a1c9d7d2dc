/*
 * Tests the loading screen shown on the way to a stage: its picture, its video request, its
 * progress display and its spinning emblem. The fixture registers small scenes and sprites, then
 * opens the loading scene straight after another scene, because the scene the player came from
 * decides whether a picture and a video are wanted. The language and the selected stage number
 * choose the picture. Progress comes from the scene changer service, which the screen follows
 * frame by frame, while the emblem turns by itself.
 */
#include "flow/LoadingStageUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/ACUtil.h"
#include "flow/LoadingAnim.h"
#include "platform/ads/RequestAds.h"
#include "platform/ads/SandboxAdRequestNetwork.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Transform.h"
#include "platform/framework/SceneChanger.h"
#include "platform/framework/Variables.h"

namespace mirewind {
namespace {

using engine::LogLevel;
using engine::SystemLanguage;

// A loading screen as the game ships it, in small: the bar, the percentage, the stage picture
// and a spinning emblem; one picture per stage in each language, entry 0 unused.
constexpr const char* kLoading = R"({"objects": [
    {"name": "Bar", "components": [{"type": "Image"}]},
    {"name": "Percent", "components": [{"type": "Text"}]},
    {"name": "Picture", "components": [{"type": "Image"}]},
    {"name": "Emblem", "components": [{"type": "LoadingAnim"}]},
    {"name": "Screen", "components": [{"type": "LoadingStageUI", "progressBar": "Bar",
        "progressText": "Percent", "loadingMainImage": "Picture",
        "stages": [null, "Ja1", "Ja2", "Ja3", "Ja4", "Ja5", "Ja6", "Ja7"],
        "stagesEn": [null, "En1", "En2", "En3", "En4", "En5", "En6", "En7"]}]}]})";

class LoadingStageUITest : public engine::test::EngineTest {
  protected:
    // Everything the screen refers to is in place before a test loads a scene: the sprites, the
    // scenes to come from, the ad unit and the global variable that holds the stage number.
    LoadingStageUITest() {
        // Builds a JSON array of 14 sprites in the order Ja1, En1, Ja2 and so on. The text is
        // longer than the opening bracket from the second sprite on, which is when a comma is
        // needed in front.
        std::string sprites = "[";
        for (int i = 1; i <= 7; ++i)
            for (const char* lang : {"Ja", "En"})
                sprites += std::string(sprites.size() > 1 ? "," : "") +
                           R"({"type": "Sprite", "name": ")" + lang + std::to_string(i) + "\"}";
        content.Assets("StagePictures", sprites + "]");
        content.Scene("Entrance", R"({"objects": [{"name": "Hub"}]})");
        content.Scene("MainStage", R"({"objects": [{"name": "Stage"}]})");
        content.Scene("Loading", kLoading);
        rt.GetSettings().Set("ads.units.gameOverVideo", "unit-gameover");
        rt.GetSettings().Set("ads.testDevices", nlohmann::json::array({"SIMULATOR"}));
        rt.Service<framework::Variables>().DeclareGlobal(ACUtil::GVAR_SELECTED_STAGE_NUMBER, "",
                                                         framework::VariableType::Integer);
    }

    // Opens the loading screen after `from`, as the game does on its way to a stage.
    void OpenLoadingFrom(const char* from, SystemLanguage language, int stage) {
        // Language and stage are set before the loading scene opens, since the screen reads them
        // as it starts. Loading `from` first makes it the previous scene, and the single step
        // afterwards lets the screen set itself up. The two pointers are fetched on every call
        // because the objects of an earlier loading scene are gone.
        rt.GetDevice().SetLanguage(language);
        ACUtil::SetGlobalInt(ACUtil::GVAR_SELECTED_STAGE_NUMBER, stage);
        ASSERT_TRUE(rt.Scenes().LoadNow(from));
        ASSERT_TRUE(rt.Scenes().LoadNow("Loading"));
        rt.Step();
        screen = world.Find("Screen")->GetComponent<LoadingStageUI>();
        picture = world.Find("Picture")->GetComponent<engine::Image>();
    }
    // An empty name stands for no sprite.
    std::string PictureName() const {
        return picture->GetSprite() ? picture->GetSprite()->name : "";
    }
    // Counts loads of either kind, rewarded or interstitial, so zero rules out both.
    size_t RewardedLoads() { return rt.Service<ads::RequestAds>().Sandbox()->Loads().size(); }

    LoadingStageUI* screen = nullptr;
    engine::Image* picture = nullptr;
};

TEST_F(LoadingStageUITest, FromTheEntranceTheStagePictureFollowsTheLanguage) {
    struct Case {
        SystemLanguage language;
        int stage;
        const char* picture;
    };
    // Entry 0 is unused, so the stage number is the index itself: stage 7 in English takes the
    // last entry, "En7". Simplified Chinese has no list of its own and gets the English pictures,
    // so stage 2 gives "En2".
    for (Case c :
         {Case{SystemLanguage::Japanese, 1, "Ja1"}, Case{SystemLanguage::Japanese, 7, "Ja7"},
          Case{SystemLanguage::English, 7, "En7"}, Case{SystemLanguage::English, 3, "En3"},
          Case{SystemLanguage::ChineseSimplified, 2, "En2"}}) {
        SCOPED_TRACE(std::string(engine::Device::LanguageName(c.language)) + " stage " +
                     std::to_string(c.stage));
        OpenLoadingFrom("Entrance", c.language, c.stage);
        EXPECT_TRUE(picture->Enabled());
        EXPECT_EQ(PictureName(), c.picture);
    }
}

TEST_F(LoadingStageUITest, ThreadedFromTheEntranceTheGameOverVideoIsRequested) {
    OpenLoadingFrom("Entrance", SystemLanguage::Japanese, 2);
    auto* network = rt.Service<ads::RequestAds>().Sandbox();
    // The request is made off the main thread, so the network is drained before its loads are
    // read.
    network->Drain();
    auto loads = network->Loads();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].adUnitId, "unit-gameover");
    EXPECT_FALSE(loads[0].interstitial);
}

TEST_F(LoadingStageUITest, FromAnyOtherSceneThereIsNoPictureAndNoVideoRequest) {
    // Stage 2 does have a picture, so its absence here comes from the previous scene and not from
    // the number.
    OpenLoadingFrom("MainStage", SystemLanguage::Japanese, 2);
    EXPECT_FALSE(picture->Enabled());
    EXPECT_EQ(PictureName(), "");
    EXPECT_EQ(RewardedLoads(), 0u);
}

TEST_F(LoadingStageUITest, AStageWithoutAPictureIsAnErrorAndTheScreenStillLoads) {
    // The lists have entries 0 to 7, so 8 is one past the end and -1 lies before the beginning.
    for (int stage : {8, -1}) {
        SCOPED_TRACE(stage);
        // Without clearing, the error logged for stage 8 would also satisfy the check for stage
        // -1.
        log.Clear();
        OpenLoadingFrom("Entrance", SystemLanguage::English, stage);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "stagesEn has no picture for stage"));
        EXPECT_FALSE(picture->Enabled());
    }
}

TEST_F(LoadingStageUITest, TheBarAndPercentageFollowTheSceneChangersProgress) {
    OpenLoadingFrom("Entrance", SystemLanguage::English, 1);
    engine::Transform& bar = world.Find("Bar")->transform();
    engine::Text* text = world.Find("Percent")->GetComponent<engine::Text>();
    EXPECT_EQ(bar.LocalScale(), glm::vec3(0.0f, 1.0f, 1.0f)) << "nothing is loading yet";
    EXPECT_EQ(text->GetText(), "0.0%");

    ASSERT_TRUE(rt.Service<framework::SceneChanger>().ChangeScene("MainStage"));
    std::vector<std::string> seen;
    while (rt.Service<framework::SceneChanger>().IsLoading()) {
        rt.Step();
        // When the new scene replaces the loading scene, `bar` and `text` point at destroyed
        // objects, so the loop must stop before touching them.
        if (!world.Find("Screen"))
            break;
        const float p = rt.Service<framework::SceneChanger>().LoadingProgress();
        EXPECT_FLOAT_EQ(bar.LocalScale().x, p);
        EXPECT_EQ(bar.LocalScale().y, 1.0f);
        EXPECT_EQ(bar.LocalScale().z, 1.0f);
        seen.push_back(text->GetText());
    }
    // Guards the front() below, which must not be called on an empty vector.
    ASSERT_FALSE(seen.empty());
    // The first step of the load already shows a progress of 0.3, written with one decimal.
    EXPECT_EQ(seen.front(), "30.0%");
}

TEST_F(LoadingStageUITest, TheEmblemTurnsTheSameAmountEveryFrameWhateverTheFrameTime) {
    OpenLoadingFrom("MainStage", SystemLanguage::English, 1);
    engine::Transform& emblem = world.Find("Emblem")->transform();
    const glm::quat start = emblem.LocalRotation();
    rt.Step();
    const glm::quat afterOne = emblem.LocalRotation();
    // The frame time is changed between the two measured steps, so a turn scaled by elapsed time
    // would differ in the second.
    rt.GetTime().SetFrameTime(0.5f);
    rt.Step();
    const glm::quat afterTwo = emblem.LocalRotation();
    // The same turn each frame: the second step turns by what the first did.
    const glm::quat turn = glm::inverse(start) * afterOne;
    // Multiplying by the inverse of the earlier rotation leaves just the turn made during that
    // frame, so the two turns can be compared whatever the starting angle.
    const glm::quat again = glm::inverse(afterOne) * afterTwo;
    // Two unit quaternions describe the same rotation when their dot product is 1 or -1, hence the
    // absolute value.
    EXPECT_NEAR(std::abs(glm::dot(turn, again)), 1.0f, 1e-5f);
    // An emblem standing still would pass the comparison above, since both turns would be the
    // identity.
    EXPECT_GT(1.0f - std::abs(glm::dot(start, afterOne)), 1e-6f) << "it turned at all";
}

}  // namespace
}  // namespace mirewind
