/*
 * Sends an InsideEnvironment component its two doorway messages by name and checks the shared
 * RenderSettings after each one. One component and one settings object serve the whole sequence,
 * so the order of the cases matters.
 */
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/render/RenderSettings.h"
#include "stage/InsideEnvironment.h"

namespace mirewind {
namespace {

using engine::Color;

// Alpha is expected to be 1 whatever the grey: 0.79 means (0.79, 0.79, 0.79, 1).
void ExpectGrey(const Color& color, float value) {
    EXPECT_FLOAT_EQ(color.r, value);
    EXPECT_FLOAT_EQ(color.g, value);
    EXPECT_FLOAT_EQ(color.b, value);
    EXPECT_FLOAT_EQ(color.a, 1.0f);
}

using InsideEnvironmentTest = engine::test::EngineTest;

TEST_F(InsideEnvironmentTest, TheLastDoorwayDecidesTheAmbientAndTheFogStaysOn) {
    auto& doorway = world.CreateObject("Doorway").AddComponent<InsideEnvironment>();
    struct Case {
        const char* operation;
        float sky, equator, ground;
    };
    // The order covers a repeated entry and a return outside after being inside.
    const Case cases[] = {
        {"EnterOutSide", 0.79f, 0.0f, 0.39f},
        {"EnterInside", 0.1f, 0.003f, 0.13f},
        {"EnterInside", 0.1f, 0.003f, 0.13f},
        {"EnterOutSide", 0.79f, 0.0f, 0.39f},
    };
    auto& settings = rt.Service<engine::RenderSettings>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Spoils fog and mode before each message; otherwise values left by the previous case
        // could satisfy the checks.
        settings.fog = false;
        settings.ambientMode = engine::AmbientMode::Flat;
        ASSERT_TRUE(doorway.gameObject().SendMessage(c.operation));
        EXPECT_TRUE(settings.fog);
        EXPECT_EQ(settings.ambientMode, engine::AmbientMode::Trilight);
        ExpectGrey(settings.ambientSkyColor, c.sky);
        ExpectGrey(settings.ambientEquatorColor, c.equator);
        ExpectGrey(settings.ambientGroundColor, c.ground);
    }
}

}  // namespace
}  // namespace mirewind
