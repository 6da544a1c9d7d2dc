#pragma once

#include <cstdint>

namespace mirewind::bench {

// What the global operator new (every form: plain, array, aligned, nothrow) has handed out in
// this process so far. The bench binary replaces the global operators with counting ones that
// forward to malloc, so a benchmark can take the difference over the frames it measures.
struct AllocationCount {
    std::uint64_t allocations = 0;
    std::uint64_t bytes = 0;
};

AllocationCount AllocationsSoFar();

}  // namespace mirewind::bench
