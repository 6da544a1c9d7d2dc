// A store on a disk that refuses writes: a read-only file, a read-only folder, a full disk. The
// game reads what the file holds, keeps changes in memory and says that saves fail; read-only
// access reads it all the same. Each case runs in a child that cannot write there
// (ConfinedChild), so the test means the same as root.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/PrefsStore.h"
#include "reliability/ConfinedChild.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::PrefsStore;

TEST(UnwritableStoreTest, AStoreThatCannotBeWrittenIsReadAndItsSavesFail) {
    for (const ConfinedChild::Disk& c : ConfinedChild::UnwritableDisks()) {
        SCOPED_TRACE(c.what);
        std::string pattern = (fs::temp_directory_path() / "mirewind-unwritable-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path folder = pattern;
        const fs::path file = folder / "prefs.sqlite";
        {
            PrefsStore store(file);
            store.SetInt("coins", 7);
            ASSERT_TRUE(store.Save());
        }
        ConfinedChild::Lay(c, folder.string(), file.string());
        ConfinedChild::Result child = ConfinedChild::Run(c.limit, [&] {
            engine::LogCapture log;
            PrefsStore store(file);
            const int read = store.GetInt("coins");
            store.SetInt("coins", 8);
            const bool saved = store.Save();
            const bool said = log.Contains(LogLevel::Error, "cannot be written") &&
                              log.Contains(LogLevel::Error, "cannot save");
            PrefsStore looking(file, PrefsStore::Access::ReadOnly);
            return fmt::format("read {} writable {} saved {} failed {} said {} looked {} {}", read,
                               store.Writable(), saved, store.FailedSaves(), said,
                               looking.GetInt("coins"), looking.Problem());
        });
        ConfinedChild::Share(folder.string(), true);
        EXPECT_EQ(child.status, 0) << "the confined child failed";
        EXPECT_EQ(child.text, "read 7 writable false saved false failed 1 said true looked 7 ");
        {
            PrefsStore store(file);
            EXPECT_EQ(store.GetInt("coins"), 7) << "the file was written after all";
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
}

}  // namespace
}  // namespace mirewind
