/*
 * Sorts a catalogue's consumables into a table with one slot per type, so that a lookup indexes an
 * array instead of searching a list. The table is a service of the current runtime and not part of
 * the catalogue: Load fills it once, GetConsumbale reads it and ResetIndex empties it. The last
 * two also work with no runtime at hand.
 */
#include "platform/runner/ConsumableDatabase.h"

#include <array>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"

namespace mirewind::runner {

namespace {

// MAX_COUNT is 5, so the slots are 0 to 4. Slot 0, which belongs to NONE, stays empty because
// SlotOf does not hand it out.
constexpr size_t kSlots = static_cast<size_t>(ConsumableType::MAX_COUNT);

struct ConsumableIndex {
    bool built = false;
    std::array<std::shared_ptr<Consumable>, kSlots> byType;
};

// Per runtime: each run loads its own catalogue.
ConsumableIndex& Index() {
    return engine::Runtime::Current().Service<ConsumableIndex>();
}

// Outside a running engine there is no index: nothing to find, nothing to reset.
ConsumableIndex* FindIndex() {
    engine::Runtime* runtime = engine::Runtime::CurrentOrNull();
    return runtime ? runtime->FindService<ConsumableIndex>() : nullptr;
}

// The slot of `type`, or kSlots when no consumable can be of that type.
size_t SlotOf(ConsumableType type) {
    auto value = static_cast<int>(type);
    // COIN_MAG (1) to EXTRALIFE (4) pass and serve as their own slot; 0, 5 and negative values
    // give kSlots. That is one past the table's end, so a caller must test for it before indexing.
    if (value <= static_cast<int>(ConsumableType::NONE) || value >= static_cast<int>(kSlots))
        return kSlots;
    return static_cast<size_t>(value);
}

}  // namespace

MW_REGISTER(ConsumableDatabase) {
    type.Field("consumbales", &ConsumableDatabase::consumbales);
}

void ConsumableDatabase::Load() {
    ConsumableIndex& index = Index();
    if (index.built)
        return;
    // Set before the walk, so a catalogue that is empty or has every entry skipped still counts as
    // built.
    index.built = true;
    for (size_t i = 0; i < consumbales.size(); ++i) {
        const std::shared_ptr<Consumable>& consumable = consumbales[i];
        if (!consumable) {
            engine::Log::Warning("consumable catalogue \"{}\": entry {} is empty; skipped", name,
                                 i);
            continue;
        }
        size_t slot = SlotOf(consumable->GetConsumableType());
        if (slot == kSlots) {
            engine::Log::Warning(
                "consumable catalogue \"{}\": entry {} (\"{}\") has no valid type; skipped", name,
                i, consumable->name);
            continue;
        }
        if (index.byType[slot]) {
            engine::Log::Warning(
                "consumable catalogue \"{}\": entry {} (\"{}\") is a second {}; \"{}\" is kept",
                name, i, consumable->name, consumable->GetConsumableName(),
                index.byType[slot]->name);
            continue;
        }
        index.byType[slot] = consumable;
    }
}

std::shared_ptr<Consumable> ConsumableDatabase::GetConsumbale(ConsumableType type) {
    size_t slot = SlotOf(type);
    ConsumableIndex* index = FindIndex();
    return slot == kSlots || !index ? nullptr : index->byType[slot];
}

void ConsumableDatabase::ResetIndex() {
    // Replacing the whole struct clears the flag along with the slots; with the flag left set, the
    // next Load would return early and leave the table empty.
    if (ConsumableIndex* index = FindIndex())
        *index = ConsumableIndex{};
}

}  // namespace mirewind::runner
