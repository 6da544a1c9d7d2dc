#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/FrameProfile.h"
#include "platform/engine/Random.h"
#include "platform/engine/RoutineScheduler.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace mirewind::engine {

class PrefsStore;

// One running engine: clocks, random numbers, the device, the world and its scenes, the
// content, the store, and the services other layers keep for the run.
//
// The order of a frame (Step):
//   0. the input point: the record of input queued since the last frame is applied
//      (InputQueue), clicks running their buttons' handlers here;
//   1. the clocks advance by the frame time;
//   1a. the arrival point: systems of the Arrivals phase run, the ad networks delivering the
//      answers that are due by this frame's clock (an answer is due in a frame after the one
//      it was asked in, never earlier than the game time it was promised for); a frame waits
//      here, bounded, for a due answer its network's thread has not handed over yet, so what
//      game code sees depends on frames and game time, not on that thread's timing;
//   2. systems of the BeforeFrame phase run (downloads are polled, asynchronous scene loads
//      advance);
//   3. components enabled since the last frame get their first-enabled hook;
//   4. fixed steps at the fixed rate: each component's fixed-step hook, then the FixedStep
//      systems (physics);
//   5. each component's each-frame hook;
//   6. routines whose wait is over resume;
//   7. delayed calls that are due run;
//   8. AfterFrame systems run (navigation agents move);
//   9. Animation systems run (animators consume their triggers and run their
//      inverse-kinematics pass);
//  10. end of frame: objects destroyed during the frame go, then a scene change asked for
//      takes effect;
//  11. the interface drawing pass, then the Interface systems.
//
// While profiling is on (the setting "run.profile", or SetProfiling), each stretch of a frame
// is timed and charged to an account of Profile(): the physics and navigation systems, the
// components' hooks, the routines and action lists, and the rest. While it is off, a frame
// pays one branch for it.
class Runtime {
  public:
    enum class Phase { BeforeFrame, FixedStep, AfterFrame, Animation, Interface, Arrivals };

    explicit Runtime(Settings settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime current on this thread: the one inside Step or a Scope, else the newest
    // one made on this thread that still lives. Only entry points with no runtime in hand
    // reach it here (the progress record's instance, a request started by WebRequest::Get);
    // everything else asks the runtime it has.
    static Runtime& Current();
    static Runtime* CurrentOrNull();

    // Makes a runtime current on this thread while it lives, then puts back the one before.
    class Scope {
      public:
        explicit Scope(Runtime& runtime);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        Runtime* previous_;
    };

    Settings& GetSettings() { return settings_; }
    Device& GetDevice() { return device_; }
    Time& GetTime() { return time_; }
    Random& GetRandom() { return random_; }
    World& GetWorld() { return *world_; }
    SceneManager& Scenes() { return *scenes_; }
    SceneLoader& Loader() { return *loader_; }
    AssetDatabase& Assets() { return loader_->Assets(); }
    RoutineScheduler& Routines() { return *routines_; }
    // The preference store, opened on first use at the settings' "store.path".
    PrefsStore& Prefs();
    // The store if it has been opened, else nullptr.
    PrefsStore* OpenedPrefs() const { return prefs_.get(); }

    void Step();
    void Run(int frames);
    void RunSeconds(float seconds);
    // Steps until `done` answers true or `maxFrames` pass; answers whether it was done.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);

    // `account` is where a profiled frame charges the system's time.
    int AddSystem(Phase phase, std::function<void()> system,
                  FrameProfile::Account account = FrameProfile::Rest);
    void RemoveSystem(int id);

    // Takes effect from the next frame on; turning it on does not clear what was counted.
    void SetProfiling(bool on) { profiling_ = on; }
    bool Profiling() const { return profiling_; }
    const FrameProfile& Profile() const { return profile_; }
    void ResetProfile() { profile_ = {}; }
    // The profile's clock, in nanoseconds: a steady clock unless a test gives it one it drives.
    using ProfileClock = std::int64_t (*)();
    void SetProfileClock(ProfileClock clock);

    // One service of each type per run, made on first use: T(Runtime&) or T().
    template <typename T>
    T& Service() {
        if (T* found = FindService<T>())
            return *found;
        return MakeService<T>();
    }
    template <typename T>
    T* FindService() const {
        const size_t index = ServiceIndex<T>();
        return index < services_.size() ? static_cast<T*>(services_[index].get()) : nullptr;
    }
    template <typename T>
    void SetService(std::shared_ptr<T> service) {
        const size_t index = ServiceIndex<T>();
        if (index >= services_.size())
            services_.resize(index + 1);
        services_[index] = service;
        serviceOrder_.push_back(std::move(service));
    }

  private:
    // Apart from Service, which game code calls many times a frame: the lookup stays a few
    // instructions inline, without the frame this one needs.
    template <typename T>
    [[gnu::noinline]] T& MakeService() {
        // The constructor may bring other services of its own, so the slot is taken after.
        std::shared_ptr<T> made;
        if constexpr (std::is_constructible_v<T, Runtime&>)
            made = std::make_shared<T>(*this);
        else
            made = std::make_shared<T>();
        T& service = *made;
        SetService(std::move(made));
        return service;
    }

    // Every service type has a place of its own in services_, the same in every run, so that
    // finding a service (game code asks for some every frame) is an index, not a hash.
    static size_t NextServiceIndex();
    template <typename T>
    static size_t ServiceIndex() {
        static const size_t index = NextServiceIndex();
        return index;
    }

    template <bool Profiled>
    void StepFrame();
    template <bool Profiled>
    void RunSystems(Phase phase);
    // Charges the time since the last charge to `account`.
    void Charge(FrameProfile::Account account);

    Settings settings_;
    Device device_;
    Time time_;
    Random random_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<SceneLoader> loader_;
    std::unique_ptr<World> world_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<PrefsStore> prefs_;
    double fixedAccumulator_ = 0.0;

    struct System {
        int id;
        std::function<void()> run;
        FrameProfile::Account account;
        // Removed while its phase was running: it no longer runs, and leaves once the pass ends.
        bool removed = false;
    };
    static constexpr size_t kPhases = static_cast<size_t>(Phase::Arrivals) + 1;
    // Each phase's systems in the order they were added, each in a place of its own, so that
    // one that adds a system while it runs is not moved from under itself.
    std::vector<std::unique_ptr<System>> systems_[kPhases];
    // The phase whose systems are running now, if any: removals wait for its end.
    std::optional<Phase> running_;
    bool removedWhileRunning_ = false;
    int nextSystem_ = 1;
    bool profiling_ = false;
    FrameProfile profile_;
    ProfileClock clock_;
    std::int64_t mark_ = 0;
    std::vector<std::shared_ptr<void>> services_;
    std::vector<std::shared_ptr<void>> serviceOrder_;
    // The runtimes of this thread that still live, newest last (see Runtime.cpp).
    Runtime* olderLiving_ = nullptr;
    Runtime* newerLiving_ = nullptr;
};

}  // namespace mirewind::engine
