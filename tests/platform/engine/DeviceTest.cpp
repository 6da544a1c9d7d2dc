/*
 * Checks that a screen size, from settings or from code, reaches both the device and the interface
 * layout.
 */
#include "platform/engine/Device.h"

#include <gtest/gtest.h>

#include "platform/engine/Runtime.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/RectTransform.h"

namespace mirewind::engine {
namespace {

// The interface lays itself out on the screen the device reports.
class DeviceTest : public ::testing::Test {
  protected:
    // RectTransform::ScreenSize is static and outlives each runtime, so a throwaway device puts
    // 1920 by 1080 back for later tests.
    ~DeviceTest() override { Device().SetScreenSize(1920, 1080); }
};

TEST_F(DeviceTest, ScreenSizeFromSettingsAndFromCodeReachesTheInterface) {
    Settings settings;
    settings.Set("device.screen.width", 800);
    settings.Set("device.screen.height", 600);
    Runtime rt(settings);
    EXPECT_EQ(rt.GetDevice().ScreenWidth(), 800);
    EXPECT_EQ(RectTransform::ScreenSize(), glm::vec2(800, 600));
    EXPECT_EQ(rt.GetDevice().SafeArea(), (ScreenRect{0, 0, 800, 600}));

    rt.GetDevice().SetScreenSize(1334, 750);
    EXPECT_EQ(RectTransform::ScreenSize(), glm::vec2(1334, 750));

    // Zero and negative sizes are raised to 1, so the interface never gets an empty screen.
    rt.GetDevice().SetScreenSize(0, -5);
    EXPECT_EQ(rt.GetDevice().ScreenWidth(), 1);
    EXPECT_EQ(RectTransform::ScreenSize(), glm::vec2(1, 1));
}

}  // namespace
}  // namespace mirewind::engine
