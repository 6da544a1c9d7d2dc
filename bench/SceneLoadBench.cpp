#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

#include "BenchCounter.h"
#include "platform/engine/Runtime.h"

namespace mirewind::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kRooms = 250;
constexpr size_t kPropsPerRoom = 3;
constexpr size_t kObjects = kRooms * (1 + kPropsPerRoom);

// A scene file as a level would have one: rooms with props below them, transforms, a few
// tags, and one component per object whose fields hold a number, a string, a vector, a colour,
// an object reference and a component reference by path.
const std::string& GeneratedScene() {
    static const std::string text = [] {
        nlohmann::json objects = nlohmann::json::array();
        for (size_t r = 0; r < kRooms; ++r) {
            const std::string room = "Room" + std::to_string(r);
            nlohmann::json props = nlohmann::json::array();
            for (size_t p = 0; p < kPropsPerRoom; ++p) {
                const std::string next = "Prop" + std::to_string((p + 1) % kPropsPerRoom);
                nlohmann::json prop = {{"name", "Prop" + std::to_string(p)},
                                       {"position", {0.5 * static_cast<double>(p), 0.0, 1.25}},
                                       {"rotation", {0.0, 30.0 * static_cast<double>(p), 0.0}},
                                       {"components",
                                        {{{"type", "BenchCounter"},
                                          {"rate", 0.99},
                                          {"label", room + " prop " + std::to_string(p)},
                                          {"offset", {0.0, 1.0, 0.0}},
                                          {"tint", "#c08040"},
                                          {"target", room},
                                          {"peer", room + "/" + next}}}}};
                if (p == 0)
                    prop["tag"] = "Pickup";
                props.push_back(std::move(prop));
            }
            objects.push_back({{"name", room},
                               {"position", {10.0 * static_cast<double>(r), 0.0, 0.0}},
                               {"scale", {1.0, 1.0, 1.0}},
                               {"components",
                                {{{"type", "BenchCounter"},
                                  {"enabled", r % 2 == 0},
                                  {"frames", static_cast<int>(r)},
                                  {"label", room},
                                  {"target", room + "/Prop0"}}}},
                               {"children", std::move(props)}});
        }
        return nlohmann::json{{"name", "Generated"}, {"objects", std::move(objects)}}.dump(2);
    }();
    return text;
}

// What loading costs up to the scene's first frame: the loader reads and checks the text and
// builds the objects, then they join the world (created and enabled hooks) and get their
// first-enabled hooks, as the scene manager's activation does. Closing the scene again is
// not timed.
void SceneLoad(benchmark::State& state) {
    engine::Runtime runtime;
    engine::World& world = runtime.GetWorld();
    const std::string& text = GeneratedScene();
    for (auto _ : state) {
        auto start = Clock::now();
        auto prepared = runtime.Loader().PrepareText("Generated", "generated.json", text);
        if (!prepared) {
            state.SkipWithError("the generated scene did not load");
            return;
        }
        engine::Scene& scene = world.OpenScene(prepared->name);
        world.AddRoots(scene, prepared->roots);
        world.RunFirstEnabled();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (world.ObjectCount() != kObjects) {
            state.SkipWithError("the generated scene has the wrong number of objects");
            return;
        }
        world.CloseScene(scene);
        runtime.Step();
    }
    state.counters["objects"] = static_cast<double>(kObjects);
    state.counters["bytes"] = static_cast<double>(text.size());
}

// The floor for the load: the same text through the JSON parser alone, document freed after.
void SceneParseOnly(benchmark::State& state) {
    const std::string& text = GeneratedScene();
    for (auto _ : state) {
        auto start = Clock::now();
        {
            auto j = nlohmann::json::parse(text);
            benchmark::DoNotOptimize(j);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["objects"] = static_cast<double>(kObjects);
    state.counters["bytes"] = static_cast<double>(text.size());
}

// Closing a scene of N objects, as every scene change does with the scene it leaves: the
// disabled and destroyed hooks, and the objects leaving the world's indexes. Its cost per
// object should not grow with N.
void SceneClose(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    engine::Runtime runtime;
    engine::World& world = runtime.GetWorld();
    for (auto _ : state) {
        engine::Scene& scene = world.OpenScene("Closing");
        for (size_t i = 0; i < count; ++i)
            world.CreateObject("Object" + std::to_string(i)).AddComponent<BenchCounter>();
        auto start = Clock::now();
        world.CloseScene(scene);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (world.ObjectCount() != 0) {
            state.SkipWithError("objects survived the scene");
            return;
        }
        runtime.Step();
    }
    state.counters["objects"] = static_cast<double>(count);
}

BENCHMARK(SceneLoad)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SceneParseOnly)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SceneClose)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirewind::bench
