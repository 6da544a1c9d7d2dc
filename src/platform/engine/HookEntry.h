#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirewind::engine {

class Component;
struct HookList;

// Runs one pass's hook over the entries from `begin` while they share this runner, and answers
// where it stopped. A type's runner casts to the type and calls its hook without a virtual
// call (see HookOverrides). The list is indexed afresh for every entry: a hook that adds a
// component may grow it while the runner walks it.
using HookRunner = size_t (*)(const HookList& list, size_t begin, size_t end);

// A component in a per-frame pass, in the order it joined the pass, and its type's runner.
// The target is the component, or for a type that keeps its per-frame state packed
// (PackedComponent) that state, marked in its lowest bit, so that the walk reads the packed
// state alone and never the component. It reads nullptr until the component's first-enabled
// hook has run and once the component has left the pass.
struct HookEntry {
    void* target;
    HookRunner run;

    static void* MarkPacked(void* state) {
        return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(state) | 1u);
    }
    bool IsPacked() const { return (reinterpret_cast<std::uintptr_t>(target) & 1u) != 0; }
    // The packed state of a marked target.
    template <typename State>
    State* PackedTarget() const {
        return reinterpret_cast<State*>(reinterpret_cast<std::uintptr_t>(target) - 1u);
    }
};

// One pass: its entries, and beside them the component of each (nullptr once it has left),
// which the walk reads only to report an error and the pass to close its gaps.
struct HookList {
    std::vector<HookEntry> entries;
    std::vector<Component*> owners;
};

}  // namespace mirewind::engine
