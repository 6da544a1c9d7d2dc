#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Device.h"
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
//   1. the clocks advance by the frame time;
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
class Runtime {
  public:
    enum class Phase { BeforeFrame, FixedStep, AfterFrame, Animation, Interface };

    explicit Runtime(Settings settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The engine of the running game; game code with static operations reaches it here.
    static Runtime& Current();
    static Runtime* CurrentOrNull();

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

    void Step();
    void Run(int frames);
    void RunSeconds(float seconds);
    // Steps until `done` answers true or `maxFrames` pass; answers whether it was done.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);

    int AddSystem(Phase phase, std::function<void()> system);
    void RemoveSystem(int id);

    // One service of each type per run, made on first use: T(Runtime&) or T().
    template <typename T>
    T& Service() {
        auto& slot = services_[std::type_index(typeid(T))];
        if (!slot) {
            if constexpr (std::is_constructible_v<T, Runtime&>)
                slot = std::make_shared<T>(*this);
            else
                slot = std::make_shared<T>();
            serviceOrder_.push_back(slot);
        }
        return *static_cast<T*>(slot.get());
    }
    template <typename T>
    T* FindService() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <typename T>
    void SetService(std::shared_ptr<T> service) {
        services_[std::type_index(typeid(T))] = service;
        serviceOrder_.push_back(std::move(service));
    }

  private:
    void RunSystems(Phase phase);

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
        Phase phase;
        std::function<void()> run;
    };
    std::vector<System> systems_;
    int nextSystem_ = 1;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::shared_ptr<void>> serviceOrder_;
    Runtime* previous_ = nullptr;
};

}  // namespace mirewind::engine
