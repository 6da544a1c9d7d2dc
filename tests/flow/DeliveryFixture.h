#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/BundleServer.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/net/WebRequestService.h"

namespace mirewind::test {

// A fresh folder under the temporary directory, removed with the fixture.
class TempFolder {
  public:
    explicit TempFolder(const char* what) {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                (std::string("mirewind-") + what + "-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A run with a download cache of its own and a folder of bundles the way the game's web
// server lays them out (DIR/Android/NAME).
class DeliveryTest : public engine::test::EngineTest {
  protected:
    DeliveryTest() {
        rt.GetSettings().Set("cache.folder", cache.Path().string());
        std::filesystem::create_directories(bundles.Path() / "Android");
    }

    // Writes a bundle holding the clips named, with a length each.
    void WriteAudioBundle(const std::string& name, std::initializer_list<const char*> clips) {
        engine::BundleWriter writer;
        for (const char* clip : clips)
            ASSERT_TRUE(writer.AddAsset({{"type", "AudioClip"}, {"name", clip}, {"length", 4}}))
                << writer.Error();
        std::string error;
        ASSERT_TRUE(writer.Write(bundles.Path() / "Android" / name, &error)) << error;
    }
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(bundles.Path() / "Android" / name, std::ios::binary) << bytes;
    }
    // Frames, letting the loopback transfers move between them, until `done` or the limit.
    bool Pump(const std::function<bool()>& done, int maxFrames = 2000) {
        auto& net = rt.Service<engine::WebRequestService>();
        for (int i = 0; i < maxFrames; ++i) {
            if (done())
                return true;
            if (net.ActiveCount() > 0)
                net.WaitForActivity(5);
            rt.Step();
        }
        return done();
    }

    TempFolder cache{"delivery-cache"};
    TempFolder bundles{"delivery-bundles"};
};

}  // namespace mirewind::test
