#pragma once

#include <array>
#include <cstdint>

namespace mirewind::engine {

// Where the frames' time went while the runtime profiled them: nanoseconds summed per account
// over `frames` frames. Each stretch of a frame is charged to one account:
//   Physics     the physics system's fixed steps (collision queries, triggers, bodies);
//   Navigation  the navigation system (agents move, paths are found);
//   Components  the components' hooks: first-enabled, fixed step, each frame, interface;
//   Routines    the routine pass and the action-list runner;
//   Rest        the clocks, scene loads and changes, input and the other systems, delayed
//               calls, animators, end-of-frame destruction.
struct FrameProfile {
    enum Account { Physics, Navigation, Components, Routines, Rest };
    static constexpr int kAccounts = 5;

    std::array<std::int64_t, kAccounts> ns{};
    std::int64_t frames = 0;

    std::int64_t TotalNs() const {
        std::int64_t total = 0;
        for (std::int64_t n : ns)
            total += n;
        return total;
    }
    std::int64_t Ns(Account account) const { return ns[static_cast<size_t>(account)]; }
    static const char* Name(Account account) {
        switch (account) {
            case Physics:
                return "physics";
            case Navigation:
                return "navigation";
            case Components:
                return "components";
            case Routines:
                return "routines";
            case Rest:
                return "rest";
        }
        return "?";
    }
};

}  // namespace mirewind::engine
