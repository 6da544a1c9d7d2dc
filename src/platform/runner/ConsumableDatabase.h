#pragma once

#include <memory>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/runner/Consumable.h"

namespace mirewind::runner {

// The catalogue of consumables on sale. Lookups go through one index by type that the whole
// program shares: the first Load builds it from that catalogue, and every later Load, on any
// catalogue, leaves it as it is. The index holds the consumables it found, so they stay valid
// after the run that loaded them has ended. Main thread only.
class ConsumableDatabase : public engine::Asset {
    MW_REFLECTED(ConsumableDatabase, engine::Asset)
  public:
    std::vector<std::shared_ptr<Consumable>> consumbales;

    // Builds the shared index from `consumbales` unless it has been built already. An empty
    // entry is skipped; of two consumables of one type the first is kept. Both are logged.
    void Load();

    // The consumable of `type` in the shared index; nullptr when there is none (always so for
    // NONE, MAX_COUNT and values outside the range, and before the first Load).
    static std::shared_ptr<Consumable> GetConsumbale(ConsumableType type);

    // Forgets the shared index, so that the next Load builds it again. For tests and for a
    // new run in the same process, which must not see the consumables of the last one.
    static void ResetIndex();
};

}  // namespace mirewind::runner
