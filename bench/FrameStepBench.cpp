#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchCounter.h"
#include "BenchMover.h"
#include "platform/engine/Runtime.h"

namespace mirewind::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The plain loop's work for one element, beside the component that does the same.
struct CounterWork {
    using Component = BenchCounter;
    using Plain = CounterState;
    static void Run(CounterState& s, std::uint64_t&) { Advance(s); }
    static int Frames(const CounterState& s) { return s.frames; }
};

struct MoverWork {
    using Component = BenchMover;
    using Plain = PlainMover;
    static void Run(PlainMover& m, std::uint64_t& clock) { Advance(m, clock); }
    static int Frames(const PlainMover& m) { return m.counter.frames; }
};

// A whole runtime frame over N objects with one component each, and within the same
// iterations the same work in a plain loop over a vector of the same struct. Timing both
// side by side keeps clock speed and cache state alike for the two, so their difference is
// what the engine itself costs per active component per frame.
template <typename Work>
void FrameStep(benchmark::State& state) {
    using Component = typename Work::Component;
    const auto count = static_cast<size_t>(state.range(0));
    engine::Runtime runtime;
    engine::World& world = runtime.GetWorld();
    world.OpenScene("FrameStep");
    std::vector<Component*> counters;
    counters.reserve(count);
    for (size_t i = 0; i < count; ++i)
        counters.push_back(
            &world.CreateObject("Counter" + std::to_string(i)).AddComponent<Component>());
    // The first frames run the first-enabled hooks and drop the components from the fixed-step
    // and interface passes they do not use; what follows is the steady state of a scene.
    constexpr int kSettleFrames = 3;
    runtime.Run(kSettleFrames);

    std::vector<typename Work::Plain> plain(count);
    std::uint64_t clock = 0;
    benchmark::DoNotOptimize(plain.data());

    std::chrono::duration<double> engineTime{0};
    std::chrono::duration<double> plainTime{0};
    for (auto _ : state) {
        auto start = Clock::now();
        runtime.Step();
        auto stepped = Clock::now();
        // One element at a time, as the engine calls one component at a time. Left alone, the
        // compiler fuses neighbouring elements into vector code whose narrow stores stall the
        // wide loads after them (failed store forwarding), which makes the loop slower than the
        // engine and no floor at all.
        for (auto& s : plain) {
            Work::Run(s, clock);
            benchmark::ClobberMemory();
        }
        auto done = Clock::now();
        std::chrono::duration<double> step = stepped - start;
        engineTime += step;
        plainTime += done - stepped;
        state.SetIterationTime(step.count());
    }

    const auto frames = static_cast<int>(state.iterations());
    if (counters.front()->state().frames != frames + kSettleFrames ||
        counters.back()->state().frames != frames + kSettleFrames ||
        Work::Frames(plain.back()) != frames) {
        state.SkipWithError("a component missed frames");
        return;
    }
    const double perFrame = 1e9 / static_cast<double>(state.iterations()) / count;
    const double engineNs = engineTime.count() * perFrame;
    const double plainNs = plainTime.count() * perFrame;
    state.counters["engine_ns"] = engineNs;
    state.counters["plain_ns"] = plainNs;
    state.counters["overhead_ns"] = engineNs - plainNs;
    state.counters["ratio"] = plainNs > 0.0 ? engineNs / plainNs : 0.0;
    state.counters["components"] = static_cast<double>(count);
}

BENCHMARK_TEMPLATE(FrameStep, CounterWork)
    ->Name("FrameStep")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(FrameStep, MoverWork)
    ->Name("FrameStepMove")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirewind::bench
