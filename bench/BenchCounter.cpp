/*
 * Ties the benchmark component's members to the names under which generated scene files give them.
 */
#include "BenchCounter.h"

#include "platform/engine/Registry.h"

namespace mirewind::bench {

MW_REGISTER(BenchCounter) {
    // The first three members are inherited, so their pointers have type CounterState::*, not
    // BenchCounter::*.
    type.Field("frames", &BenchCounter::frames)
        .Field("value", &BenchCounter::value)
        .Field("rate", &BenchCounter::rate)
        .Field("label", &BenchCounter::label)
        .Field("offset", &BenchCounter::offset)
        .Field("tint", &BenchCounter::tint)
        .Field("target", &BenchCounter::target)
        .Field("peer", &BenchCounter::peer);
}

}  // namespace mirewind::bench
