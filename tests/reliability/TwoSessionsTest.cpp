// Two sessions of the game on one data folder: a second `play` (or `save reset`) while one is
// playing stops at once and names the folder and the process that has it; the commands that
// only read still answer; once the first session is over the folder is free again, and the
// next session is served its bundles from what the first one cached.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/DataFolderLock.h"
#include "app/Play.h"
#include "app/PlayFixture.h"
#include "app/SaveCommand.h"
#include "platform/engine/bundle/DownloadCache.h"

namespace mirewind {
namespace {

namespace fs = std::filesystem;

// Another process holding a data folder as a session does, until it is let go.
class OtherSession {
  public:
    explicit OtherSession(const fs::path& folder) {
        int ready[2], release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            auto lock = DataFolderLock::Take(folder, nullptr);
            const char held = lock ? 'y' : 'n';
            [[maybe_unused]] auto told = ::write(ready[1], &held, 1);
            char scrap;
            [[maybe_unused]] auto waited = ::read(release[0], &scrap, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char held = 'n';
        EXPECT_EQ(::read(ready[0], &held, 1), 1);
        EXPECT_EQ(held, 'y') << "the other session holds the folder";
        ::close(ready[0]);
    }
    ~OtherSession() { End(); }
    pid_t Pid() const { return pid_; }
    void End() {
        if (release_ < 0)
            return;
        ::close(release_);
        release_ = -1;
        ::waitpid(pid_, nullptr, 0);
    }
    // As when the session is killed: nothing of it runs to let the folder go.
    void Kill() {
        ::kill(pid_, SIGKILL);
        End();
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

class TwoSessionsTest : public test::PlaySuite {
  protected:
    int Play(std::string* errors = nullptr) {
        PlayOptions options;
        options.bundles = Bundles();
        options.data = data.Path();
        options.stages = 1;
        options.quiet = true;
        std::ostringstream out, err;
        const int status = RunPlay(GameSettings(), options, out, err);
        if (errors)
            *errors = err.str();
        return status;
    }
    SaveCommand Save() const {
        engine::Settings settings = GameSettings();
        settings.Set("store.path", (data.Path() / "prefs.sqlite").string());
        return SaveCommand(settings);
    }
    std::string Stored() const {
        std::ifstream in(data.Path() / "prefs.sqlite", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    size_t CachedEntries() const {
        std::ifstream in(data.Path() / "cache" / engine::DownloadCache::kIndexName);
        const auto index = nlohmann::json::parse(in, nullptr, false);
        return index.is_discarded() ? 0 : index["entries"].size();
    }

    test::TempFolder data{"two-sessions"};
};

TEST_F(TwoSessionsTest, ASecondSessionOnTheFolderStopsAtOnceAndNamesTheOneThatHasIt) {
    ASSERT_EQ(Play(), 0) << "a first session, to leave a record and a cache";
    const std::string record = Stored();
    const size_t cached = CachedEntries();
    ASSERT_GT(cached, 0u);

    OtherSession other(data.Path());
    const std::string held = "the data folder " + data.Path().string() +
                             " is in use by another session (process " +
                             std::to_string(other.Pid()) + ")";
    std::string errors;
    EXPECT_EQ(Play(&errors), 1);
    EXPECT_EQ(errors, "play: " + held + "; nothing was played\n");

    std::istringstream yes("y\n");
    std::ostringstream out, err;
    EXPECT_EQ(Save().Reset(yes, out, err, true), 1);
    EXPECT_EQ(err.str(), "save: " + held + "; the save was left as it was\n");
    out.str("");
    err.str("");
    EXPECT_EQ(Save().Show(out, err), 0) << err.str();
    EXPECT_NE(out.str().find("\"coins\""), std::string::npos) << out.str();
    out.str("");
    EXPECT_EQ(Save().Path(out), 0);
    EXPECT_EQ(out.str(), (data.Path() / "prefs.sqlite").string() + "\n");
    EXPECT_TRUE(Stored() == record) << "nothing wrote the record meanwhile";

    other.End();
    ASSERT_EQ(Play(&errors), 0) << errors;
    EXPECT_EQ(CachedEntries(), cached) << "the second session is served from the cache";
}

// A session that ends lets the folder go, and one that was killed does too: the lock is the
// system's, whatever the file says.
TEST_F(TwoSessionsTest, TheFolderIsFreeOnceItsSessionIsOverHoweverItEnded) {
    {
        auto first = DataFolderLock::Take(data.Path(), nullptr);
        ASSERT_TRUE(first && first->Held());
        std::string refusal;
        EXPECT_EQ(DataFolderLock::Take(data.Path(), &refusal), nullptr);
        EXPECT_NE(refusal.find("(process " + std::to_string(::getpid()) + ")"), std::string::npos)
            << refusal;
    }
    EXPECT_NE(DataFolderLock::Take(data.Path(), nullptr), nullptr);

    OtherSession killed(data.Path());
    std::string refusal;
    EXPECT_EQ(DataFolderLock::Take(data.Path(), &refusal), nullptr);
    EXPECT_NE(refusal.find("(process " + std::to_string(killed.Pid()) + ")"), std::string::npos)
        << refusal;
    // Whatever else the lock file holds, only a number is taken from it.
    std::ofstream(data.Path() / DataFolderLock::kFileName) << "../../etc\n\x1b[31m";
    EXPECT_EQ(DataFolderLock::Take(data.Path(), &refusal), nullptr);
    EXPECT_EQ(refusal, "the data folder " + data.Path().string() +
                           " is in use by another session (another process)");
    killed.Kill();
    EXPECT_NE(DataFolderLock::Take(data.Path(), nullptr), nullptr);
}

}  // namespace
}  // namespace mirewind
