/*
 * Loads small JSON scenes into a test engine and checks the title's buttons, its language choice,
 * the move to the entrance scene and the two ways an input manager is removed. The fixture
 * registers the scenes, sets the device language, loads the title and steps one frame, after which
 * a test presses a button by calling its handler. What a press starts at once is checked before
 * the next step, and what waits for the frame's end, such as a scene change, after it. The later
 * tests bypass the title and load scenes of their own into the same world.
 */
#include <gtest/gtest.h>

#include <string>

#include "flow/ActionDeleteInputManager.h"
#include "flow/DeleteInputManager.h"
#include "flow/TitleUI.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/framework/ActionRunner.h"
#include "platform/framework/Cutscene.h"
#include "platform/framework/Languages.h"
#include "platform/framework/StateHandler.h"

namespace mirewind {
namespace {

using engine::LogLevel;
using engine::SystemLanguage;

// A title scene as the game ships it, in small: the two logos, the two cutscenes (the start
// one waits a second, so a test can see it running) and the title controller.
constexpr const char* kTitle = R"({"objects": [
    {"name": "LogoJa"},
    {"name": "LogoEn"},
    {"name": "Start", "components": [{"type": "Cutscene", "actions": [
        {"type": "ActionWait", "seconds": 1.0}]}]},
    {"name": "Delete", "components": [{"type": "Cutscene", "actions": [
        {"type": "ActionWait", "seconds": 1.0}]}]},
    {"name": "Title", "components": [{"type": "TitleUI", "cutScene": "Start",
        "deleteCutScene": "Delete", "logoJa": "LogoJa", "logoEn": "LogoEn",
        "useAssetBundle": USE_BUNDLE}]}]})";

class TitleTest : public engine::test::EngineTest {
  protected:
    // The scenes and the device language are in place before the load, because the title picks its
    // language and logo as it comes up. The step gives the new components their first frame before
    // a test touches them.
    void LoadTitle(bool useAssetBundle, SystemLanguage language = SystemLanguage::English) {
        std::string text = kTitle;
        // The placeholder stands unquoted in the scene text, so the result is a JSON boolean and
        // not a string. The 10 is the length of USE_BUNDLE and has to change with it.
        text.replace(text.find("USE_BUNDLE"), 10, useAssetBundle ? "true" : "false");
        content.Scene("Title", text);
        content.Scene("DownloadAssetBundle", R"({"objects": [{"name": "Downloader"}]})");
        content.Scene("Entrance", R"({"objects": [{"name": "Hub"}]})");
        rt.GetDevice().SetLanguage(language);
        ASSERT_TRUE(rt.Scenes().LoadNow("Title"));
        rt.Step();
        title = world.Find("Title")->GetComponent<TitleUI>();
    }
    // An object that does not exist counts as inactive, so false alone does not prove that the
    // object is there and hidden.
    bool Active(const char* name) const {
        engine::GameObject* o = world.Find(name);
        return o && o->ActiveSelf();
    }
    // The object must exist and carry a Cutscene, since neither lookup is checked. Call it before
    // a step that replaces the scene.
    framework::Cutscene& CutsceneOn(const char* name) const {
        return *world.Find(name)->GetComponent<framework::Cutscene>();
    }

    // Points into the loaded scene and owns nothing, so it must not be used once another scene has
    // replaced the title.
    TitleUI* title = nullptr;
};

TEST_F(TitleTest, OnlyAJapaneseDeviceGetsLanguageZeroAndTheJapaneseLogo) {
    struct Case {
        SystemLanguage device;
        int language;
    };
    // The Chinese variants, Korean and Unknown all fall to 1, so 1 acts as the default and not as
    // a match for English. Every row loads the title again in the same run, which shows that the
    // choice is made anew at each load.
    for (Case c : {Case{SystemLanguage::Japanese, 0}, Case{SystemLanguage::English, 1},
                   Case{SystemLanguage::Chinese, 1}, Case{SystemLanguage::ChineseSimplified, 1},
                   Case{SystemLanguage::ChineseTraditional, 1}, Case{SystemLanguage::Korean, 1},
                   Case{SystemLanguage::Unknown, 1}}) {
        SCOPED_TRACE(engine::Device::LanguageName(c.device));
        LoadTitle(false, c.device);
        EXPECT_EQ(rt.Service<framework::Languages>().CurrentLanguage(), c.language);
        EXPECT_EQ(Active("LogoJa"), c.language == 0);
        EXPECT_EQ(Active("LogoEn"), c.language == 1);
    }
}

TEST_F(TitleTest, StartRunsTheStartCutsceneWhenContentIsNotDownloaded) {
    LoadTitle(false);
    title->OnClickStart();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "start"));
    EXPECT_TRUE(CutsceneOn("Start").IsRunning());
    EXPECT_TRUE(rt.Service<framework::StateHandler>().IsInCutscene());
    // A scene change would only show after the frame's end, so this step is what proves that none
    // was asked for.
    rt.Step();
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Title");
}

TEST_F(TitleTest, StartWithDownloadedContentGoesToTheDownloadSceneAndNeverRunsTheCutscene) {
    LoadTitle(true);
    title->OnClickStart();
    EXPECT_FALSE(CutsceneOn("Start").IsRunning());
    // Checked before the step, while the title scene still exists: the press itself must not have
    // started any action.
    EXPECT_EQ(rt.Service<framework::ActionRunner>().RunningCount(), 0u);
    rt.Step();
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "DownloadAssetBundle")
        << "loaded at the end of the frame, replacing the title";
    EXPECT_EQ(world.Find("Title"), nullptr);
}

// The build setting, when present, decides the start button's way over the scene's field.
TEST_F(TitleTest, TheBuildSettingDecidesTheStartButtonsWayOverTheField) {
    struct Case {
        bool field;
        bool setting;
        const char* scene;
    };
    // Field and setting disagree in both rows, so a title that read the field would fail each of
    // them.
    for (Case c : {Case{false, true, "DownloadAssetBundle"}, Case{true, false, "Title"}}) {
        SCOPED_TRACE(c.scene);
        rt.GetSettings().Set(TitleUI::kUseAssetBundleSetting, c.setting);
        LoadTitle(c.field);
        title->OnClickStart();
        // This has to come before the step. In the first row the step replaces the title, and the
        // Start object would no longer be found.
        EXPECT_EQ(CutsceneOn("Start").IsRunning(), !c.setting);
        rt.Step();
        EXPECT_EQ(rt.Scenes().ActiveSceneName(), c.scene);
    }
}

TEST_F(TitleTest, DeleteRunsItsOwnCutscene) {
    LoadTitle(false);
    title->OnClickDelete();
    EXPECT_TRUE(CutsceneOn("Delete").IsRunning());
    EXPECT_FALSE(CutsceneOn("Start").IsRunning());
}

TEST_F(TitleTest, AButtonWhoseCutsceneIsNotSetWarnsAndDoesNothing) {
    LoadTitle(false);
    // Emptying the references after the load imitates a scene in which nobody filled in the two
    // fields.
    title->cutScene = {};
    title->deleteCutScene = {};
    title->OnClickStart();
    title->OnClickDelete();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cutScene is not set"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "deleteCutScene is not set"));
    EXPECT_EQ(rt.Service<framework::ActionRunner>().RunningCount(), 0u);
    rt.Step();
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Title");
}

TEST_F(TitleTest, TheProxyLoadsTheEntranceOverFramesReplacingEveryScene) {
    content.Scene("Entrance", R"({"objects": [{"name": "Hub"}]})");
    content.Scene("Proxy", R"({"objects": [{"name": "P", "components": [
        {"type": "ProxyForEntrance"}]}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Proxy"));
    rt.Step();
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Proxy") << "the load is asynchronous";
    // One frame was too few for the load to finish, and these five more must be enough.
    rt.Run(5);
    EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Entrance");
    EXPECT_EQ(world.Find("P"), nullptr);
    EXPECT_NE(world.Find("Hub"), nullptr);
}

// Two input managers: each remover takes the first one found and leaves the other.
constexpr const char* kTwoInputManagers = R"({"objects": [
    {"name": "InputManager", "tag": "First"},
    {"name": "InputManager", "tag": "Second"},
    {"name": "Remover", "components": [{"type": "DeleteInputManager"}]}]})";

TEST_F(TitleTest, TheRemoverComponentDestroysTheFirstInputManagerAtOnce) {
    content.Scene("Boot", kTwoInputManagers);
    ASSERT_TRUE(rt.Scenes().LoadNow("Boot"));
    rt.Step();
    // Both managers share one name, so only the tag tells which of them survived.
    engine::GameObject* left = world.Find("InputManager");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Tag(), "Second");
    EXPECT_EQ(world.FindWithTag("First"), nullptr);
}

TEST_F(TitleTest, TheRemoverStepDestroysTheFirstInputManagerAtTheEndOfTheFrame) {
    content.Scene("Boot", R"({"objects": [
        {"name": "InputManager", "tag": "First"},
        {"name": "InputManager", "tag": "Second"}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Boot"));
    engine::GameObject* first = world.FindWithTag("First");
    // The step is made on the stack and run directly, without an ActionRunner, so nothing but Run
    // itself can have found the manager.
    ActionDeleteInputManager step;
    EXPECT_EQ(step.Run(), 0.0f);
    EXPECT_EQ(step.inputManager.Get(), first) << "the field holds what was found";
    EXPECT_NE(world.FindWithTag("First"), nullptr) << "still there until the frame ends";
    rt.Step();
    EXPECT_EQ(world.FindWithTag("First"), nullptr);
    EXPECT_NE(world.FindWithTag("Second"), nullptr);
    // The reference turns empty once its object is destroyed, although the step never clears it.
    EXPECT_FALSE(step.inputManager);
}

TEST_F(TitleTest, WithoutAnInputManagerBothRemoversDoNothing) {
    content.Scene("Boot", R"({"objects": [{"name": "Remover", "components": [
        {"type": "DeleteInputManager"}]}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Boot"));
    rt.Step();
    ActionDeleteInputManager step;
    // The field starts out pointing at a living object. Run must overwrite it with the empty
    // search result, otherwise the step would destroy Remover, which the last lookup would notice.
    step.inputManager = engine::Ref<engine::GameObject>(world.Find("Remover"));
    EXPECT_EQ(step.Run(), 0.0f);
    EXPECT_FALSE(step.inputManager) << "the editor value is not used";
    rt.Step();
    EXPECT_NE(world.Find("Remover"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST(ActionDeleteInputManagerTest, IsACustomStepWithItsTitle) {
    const engine::TypeInfo* type = engine::Registry::Instance().Find("ActionDeleteInputManager");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Category(), framework::Action::kCustomCategory);
    EXPECT_EQ(type->Title(), "Action: DeleteInputManager");
    EXPECT_NE(type->FindField("inputManager"), nullptr);
}

}  // namespace
}  // namespace mirewind
