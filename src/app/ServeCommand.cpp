/*
 * Serves a folder over local HTTP until a stop flag is set. Run does the serving and watches
 * whichever flag it is given; RunUntilInterrupted passes it a process-wide flag that SIGINT and
 * SIGTERM set.
 */
#include "app/ServeCommand.h"

#include <chrono>
#include <csignal>
#include <ostream>
#include <thread>

namespace mirewind {

namespace {

std::atomic<bool> gInterrupted{false};
// A signal handler may only touch atomics that are lock-free; a lock could already be held by the
// interrupted thread.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int) {
    gInterrupted.store(true);
}

}  // namespace

int ServeCommand::Run(std::ostream& out, std::ostream& err, const std::atomic<bool>& stop) const {
    BundleServer server(options_.folder, options_.hostingInfo, options_.limits);
    if (!server.Start(options_.port)) {
        err << "serve: cannot serve " << options_.folder.string()
            << " on 127.0.0.1:" << options_.port << " (not a folder, or the port is taken)\n";
        return 1;
    }
    // The base alone on standard output, so a script can read it; the rest is for people.
    out << server.BaseUrl() << std::endl;
    err << "serve: " << options_.folder.string() << " on 127.0.0.1:" << server.Port()
        << (options_.hostingInfo ? ", with the hosting-info file" : "") << "; interrupt to stop"
        << std::endl;
    // The flag is polled, so stopping can lag by about 100 ms.
    while (!stop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
}

int ServeCommand::RunUntilInterrupted(std::ostream& out, std::ostream& err) const {
    // Cleared before the handlers go in: an earlier interrupt would otherwise end this run at
    // once, and clearing later could lose a new one.
    gInterrupted.store(false);
    auto previousInt = std::signal(SIGINT, OnInterrupt);
    auto previousTerm = std::signal(SIGTERM, OnInterrupt);
    int status = Run(out, err, gInterrupted);
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    return status;
}

}  // namespace mirewind
