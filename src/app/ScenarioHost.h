#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/BundleServer.h"

namespace mirewind {

namespace engine {
class Runtime;
class Settings;
}  // namespace engine

// The bundle host a scenario file declares in "host": a folder beside the file and files
// written in it, served on 127.0.0.1 as the game's web server serves bundles, with statuses,
// pauses and counted requests on top (BundleServer's rules). The file's settings are pointed
// at it, so every bundle host the game knows is this one.
class ScenarioHost {
  public:
    // The host `host` declares, its paths taken from `scenarioFolder`; nullptr with `error`
    // when it is malformed or names a folder or file it may not.
    static std::unique_ptr<ScenarioHost> FromJson(const nlohmann::json& host,
                                                  const std::filesystem::path& scenarioFolder,
                                                  std::string& error);
    ~ScenarioHost();
    ScenarioHost(const ScenarioHost&) = delete;
    ScenarioHost& operator=(const ScenarioHost&) = delete;

    // Starts serving with the limits of `settings` and points their bundle hosts here.
    // False when no port could be had.
    bool Start(engine::Settings& settings);
    // Makes the frames of `runtime` wait, a bounded while, for loopback transfers that the
    // host is not holding, so that the frames a transfer takes do not hang on how fast the
    // machine is.
    void Attach(engine::Runtime& runtime) const;

    bool Pauses(std::string_view path) const;
    // Lets the held replies of the path (every path when empty) go on.
    void Release(std::string_view path);
    std::map<std::string, int, std::less<>> Requests() const;

  private:
    ScenarioHost() = default;

    std::filesystem::path folder_;
    bool hostingInfo_ = true;
    BundleServer::Rules rules_;
    std::unique_ptr<BundleServer> server_;
};

}  // namespace mirewind
