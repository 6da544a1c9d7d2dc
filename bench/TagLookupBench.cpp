#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/Runtime.h"

namespace mirewind::bench {
namespace {

constexpr size_t kTagged = 8;
constexpr const char* kTag = "Lantern";

// N objects of which eight, spread through the scene, carry the tag; the rest carry a few
// other tags, as a level's props would.
class TagScene {
  public:
    explicit TagScene(size_t count) {
        engine::World& world = runtime_.GetWorld();
        world.OpenScene("Tags");
        const char* others[] = {"Untagged", "Untagged", "Untagged", "Prop", "Door"};
        const size_t every = count / kTagged;
        for (size_t i = 0; i < count; ++i) {
            engine::GameObject& o = world.CreateObject("Object" + std::to_string(i));
            o.SetTag(i % every == every / 2 ? kTag : others[i % std::size(others)]);
        }
    }
    engine::World& world() { return runtime_.GetWorld(); }

  private:
    engine::Runtime runtime_;
};

void FindWithTag(benchmark::State& state) {
    TagScene scene(static_cast<size_t>(state.range(0)));
    engine::World& world = scene.world();
    if (!world.FindWithTag(kTag)) {
        state.SkipWithError("no tagged object found");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(world.FindWithTag(kTag));
}

void FindAllWithTag(benchmark::State& state) {
    TagScene scene(static_cast<size_t>(state.range(0)));
    engine::World& world = scene.world();
    if (world.FindAllWithTag(kTag).size() != kTagged) {
        state.SkipWithError("the tag index does not hold the eight tagged objects");
        return;
    }
    for (auto _ : state) {
        // A caller goes on to visit what it found, so the eight objects are touched too.
        for (engine::GameObject* o : world.FindAllWithTag(kTag))
            benchmark::DoNotOptimize(o->ActiveInHierarchy());
    }
}

BENCHMARK(FindWithTag)->Arg(1000)->Arg(10000);
BENCHMARK(FindAllWithTag)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace mirewind::bench
