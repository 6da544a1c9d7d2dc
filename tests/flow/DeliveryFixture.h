#pragma once

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

// Serves one body on 127.0.0.1 that stops halfway until Release(): a download seen in the
// middle, with its progress at one half.
class HalfwayServer {
  public:
    explicit HalfwayServer(std::string body) : body_(std::move(body)) {
        server_.Get("/bundles/mirewind/Android/audio", [this](const httplib::Request&,
                                                              httplib::Response& res) {
            res.set_content_provider(body_.size(), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         const size_t half = body_.size() / 2;
                                         if (offset >= half) {
                                             std::unique_lock lock(mutex_);
                                             released_.wait_for(lock, std::chrono::seconds(20),
                                                                [this] { return release_; });
                                         }
                                         const size_t end = offset < half ? half : body_.size();
                                         const size_t n = std::min(length, end - offset);
                                         return sink.write(body_.data() + offset, n);
                                     });
        });
        // One request per connection: a kept-alive connection would hold the server's stop
        // until its idle timeout ran out.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~HalfwayServer() {
        Release();
        server_.stop();
        thread_.join();
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }
    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/bundles/mirewind/Android/audio";
    }

  private:
    std::string body_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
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
