#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace {

constexpr const char* kDataHomeVariable = "XDG_DATA_HOME";

// Every folder a run derives from the data folder (download cache, saves) lands in a scratch
// folder of the test binary's own, so no test writes into the developer's home and no test
// finds what an earlier one left there. Tests that need a folder of their own still set it.
class ScratchDataHome : public ::testing::Environment {
  public:
    void SetUp() override {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "mirewind-tests-XXXXXX").string();
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a scratch data folder";
        folder_ = pattern;
        if (const char* previous = std::getenv(kDataHomeVariable))
            previous_ = previous;
        setenv(kDataHomeVariable, folder_.c_str(), 1);
    }
    void TearDown() override {
        if (folder_.empty())
            return;
        if (previous_)
            setenv(kDataHomeVariable, previous_->c_str(), 1);
        else
            unsetenv(kDataHomeVariable);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

  private:
    std::filesystem::path folder_;
    std::optional<std::string> previous_;
};

[[maybe_unused]] const ::testing::Environment* const kScratchDataHome =
    ::testing::AddGlobalTestEnvironment(new ScratchDataHome);

}  // namespace
