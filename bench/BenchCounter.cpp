/*
 * Binds BenchCounter's fields to names that scene data can set: the per-frame numbers through
 * CounterState, where the packed state lives, the others through the component itself.
 */
#include "BenchCounter.h"

#include "platform/engine/Registry.h"

namespace mirewind::bench {

MW_REGISTER(BenchCounter) {
    type.PackedField("frames", &CounterState::frames)
        .PackedField("value", &CounterState::value)
        .PackedField("rate", &CounterState::rate)
        .Field("label", &BenchCounter::label)
        .Field("offset", &BenchCounter::offset)
        .Field("tint", &BenchCounter::tint)
        .Field("target", &BenchCounter::target)
        .Field("peer", &BenchCounter::peer);
}

}  // namespace mirewind::bench
