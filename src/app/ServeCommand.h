#pragma once

#include <atomic>
#include <filesystem>
#include <iosfwd>

#include "app/BundleServer.h"

namespace mirewind {

// `mirewind serve DIR --port N [--hosting-info]`: serves the folder of built bundles on
// 127.0.0.1 (see BundleServer), prints the web server base to give the game, and runs until
// interrupted (SIGINT or SIGTERM) or, in-process, until `stop` is set.
class ServeCommand {
  public:
    struct Options {
        std::filesystem::path folder;
        int port = 0;
        bool hostingInfo = false;
        BundleServer::Limits limits;  // from the settings' "serve.*"
    };

    explicit ServeCommand(Options options) : options_(std::move(options)) {}

    // Answers the exit status: 0 after a clean stop, 1 when the server could not start.
    int Run(std::ostream& out, std::ostream& err, const std::atomic<bool>& stop) const;
    // Run until the process is interrupted.
    int RunUntilInterrupted(std::ostream& out, std::ostream& err) const;

  private:
    Options options_;
};

}  // namespace mirewind
