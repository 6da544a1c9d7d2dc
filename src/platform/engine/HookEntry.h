#pragma once

#include <cstddef>
#include <vector>

namespace mirewind::engine {

class Component;
struct HookEntry;

// Runs one pass's hook over the entries from `begin` while they share this runner, and answers
// where it stopped. A type's runner casts to the type and calls its hook without a virtual
// call (see HookOverrides). The list is indexed afresh for every entry: a hook that adds a
// component may grow it while the runner walks it.
using HookRunner = size_t (*)(const std::vector<HookEntry>& entries, size_t begin, size_t end);

// A component in a per-frame pass, in the order it joined the pass, and its type's runner.
// The component reads nullptr once it has left the pass; the pass closes the gap after its walk.
struct HookEntry {
    Component* component;
    HookRunner run;
};

}  // namespace mirewind::engine
