/*
 * Plays one stage on autopilot with a fixed seed and, after each frame, feeds one long-lived
 * view's message into a ViewState. At chosen frames a second view and state are built from
 * nothing, and the two full frames must be equal as text. Kinds, clips and heads-up names are
 * gathered along the way and checked once the run is over, so that agreement between two empty
 * views cannot pass.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/Play.h"
#include "app/PlayFixture.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/view/View.h"
#include "platform/engine/view/ViewState.h"

namespace mirewind {
namespace {

using json = nlohmann::json;

class ViewSessionTest : public test::PlaySuite {};

// A whole session of the autopilot, title to a stage and back: the stream of one view,
// applied from its first frame, equals a full frame read afresh from the world, at every
// scene change and every few hundred frames; and the stream shows what the stage is made of.
TEST_F(ViewSessionTest, TheDeltasOfAPlayedSessionRebuildTheFullViewOfTheSameFrame) {
    std::unique_ptr<engine::View> view;
    engine::ViewState stream;
    std::string problem;
    int compared = 0;
    size_t bytes = 0;
    std::set<std::string> kinds, clips, hud;
    std::string lastScenes;
    PlayOptions options;
    options.bundles = Bundles();
    options.quiet = true;
    options.stages = 1;
    options.seed = 3;
    test::TempFolder data("view-session");
    options.data = data.Path();
    options.afterFrame = [&](engine::Runtime& runtime, const SessionWatch&) {
        // The first failure ends the checking but not the play: later frames return here, so the
        // message kept is the one that explains the break.
        if (!problem.empty())
            return;
        // The runtime is handed over only inside the callback, so the view is made at the first
        // call and its first message is the full one the stream needs.
        if (!view)
            view = std::make_unique<engine::View>(runtime);
        const std::string_view message = view->Frame();
        bytes += message.size();
        if (!stream.Apply(message, &problem))
            return;
        for (const json& sound : stream.Sounds())
            clips.insert(sound["clip"].get<std::string>());
        for (const auto& [id, thing] : stream.Document()["things"].items())
            kinds.insert(thing["kind"].get<std::string>());
        for (const auto& [name, value] : stream.Document()["hud"].items())
            hud.insert(name);
        const std::string scenes = stream.Document()["scenes"].dump();
        // An empty lastScenes differs from any dumped JSON, so the first frame is compared too;
        // after that a scene change or a frame count divisible by 700 leads on.
        if (scenes == lastScenes && runtime.GetTime().FrameCount() % 700 != 0)
            return;
        lastScenes = scenes;
        engine::View fresh(runtime);
        engine::ViewState afresh;
        if (!afresh.Apply(fresh.Frame(), &problem))
            return;
        ++compared;
        if (afresh.FullFrame() != stream.FullFrame())
            problem = "at frame " + std::to_string(runtime.GetTime().FrameCount()) +
                      " the stream differs from the full view:\n" + stream.FullFrame() + "\n" +
                      afresh.FullFrame();
    };
    std::ostringstream out, err;
    PlaySummary summary;
    ASSERT_EQ(RunPlay(GameSettings(), options, out, err, &summary), 0) << err.str();
    ASSERT_TRUE(problem.empty()) << problem;
    EXPECT_GT(compared, 20);
    EXPECT_GT(summary.kills, 0);
    for (const char* kind : {"player", "camera", "zombie", "door", "locker", "hotspot", "zone",
                             "gun", "stick", "touch", "ghost", "apparition"})
        EXPECT_TRUE(kinds.count(kind)) << kind;
    for (const char* name : {"lives", "extraLives", "spareAmmo", "timeLeft", "kills"})
        EXPECT_TRUE(hud.count(name)) << name;
    EXPECT_GT(clips.size(), 3u);
    // An average bound: 1000 frames may take up to 4,096,000 bytes, so a few large full frames are
    // allowed for.
    EXPECT_LT(bytes, static_cast<size_t>(summary.frames) * 4096) << "deltas, not full frames";
}

}  // namespace
}  // namespace mirewind
