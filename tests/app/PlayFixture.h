#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "BuildPaths.h"
#include "app/BundleCommand.h"
#include "flow/DeliveryFixture.h"
#include "platform/engine/Settings.h"

namespace mirewind::test {

// A suite that plays the game: the game's bundles, built once per suite from the content's
// recipe into a folder of the suite's own, and the game's settings and content.
class PlaySuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        bundles_ = new TempFolder("play-bundles");
        std::ostringstream out, err;
        built_ = BundleCommand(std::string(MIREWIND_SOURCE_DIR) + "/content", bundles_->Path())
                     .Build(out, err, false) == 0;
    }
    static void TearDownTestSuite() {
        delete bundles_;
        bundles_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(built_) << "the game's bundles build"; }

    static engine::Settings GameSettings() {
        engine::Settings settings;
        settings.Load(std::string(MIREWIND_SOURCE_DIR) + "/config/settings.json");
        settings.Set("content.folder", std::string(MIREWIND_SOURCE_DIR) + "/content");
        return settings;
    }
    static std::filesystem::path Bundles() { return bundles_->Path(); }

  private:
    static inline TempFolder* bundles_ = nullptr;
    static inline bool built_ = false;
};

}  // namespace mirewind::test
