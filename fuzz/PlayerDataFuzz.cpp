// The progress record (PlayerData) read from a preference store whose entries come from the
// input: typed entries (fuzz::DecodeEntries) of any key, kind and value, the record's own
// keys among them or not.
//
// One run per process holds a store that lives in memory only. For each input the store's
// memory is replaced by the decoded entries and the record is created from it as the game
// creates it. What the record read must be stable: once saved and read again, it saves the
// same entries every further time.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "core/PlayerData.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"

namespace {

using namespace mirewind;

std::unique_ptr<engine::Runtime>& TheRun() {
    static std::unique_ptr<engine::Runtime> rt;
    return rt;
}

fuzz::StoreEntries SaveAndSnapshot(PlayerData& record) {
    record.Save();
    return fuzz::StoreSnapshot(TheRun()->Prefs());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    TheRun() = std::make_unique<engine::Runtime>(fuzz::RunSettings());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::PrefsStore& store = TheRun()->Prefs();
    fuzz::FillStore(store, fuzz::DecodeEntries(data, size));
    PlayerData::Forget();
    PlayerData& record = PlayerData::Create();
    record.GetRankUpExp();
    record.GetRankupCoins();
    record.AnyMissionComplete();
    record.GetScorePlace(0);

    SaveAndSnapshot(record);
    record.Read();
    const auto once = SaveAndSnapshot(record);
    record.Read();
    const auto twice = SaveAndSnapshot(record);
    if (!fuzz::SameEntries(once, twice))
        fuzz::Fail("a record read back from its own save saves other entries");
    return 0;
}
