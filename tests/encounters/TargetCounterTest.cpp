/*
 * Sends ClearTarget to a TargetCounter again and again and checks the count and how often its
 * action list has run. The list holds a probe action that notes each run in a static record, which
 * the tests read after stepping a frame. That record outlives a single test, so the fixture's
 * constructor has to empty it.
 */
#include "encounters/TargetCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Registry.h"
#include "platform/framework/Action.h"

namespace mirewind {

// A step that counts the runs of its list and keeps the parameters each run saw.
class TargetClearProbe : public framework::Action {
    MW_REFLECTED(TargetClearProbe, framework::Action)
  public:
    // The action list owns its probe and the tests have no hold on that object, so the runs are
    // kept in a static shared by all instances.
    static std::vector<size_t>& Runs() {
        static std::vector<size_t> runs;
        return runs;
    }
    void AssignValues(const std::vector<framework::ActionParameter>& parameters) override {
        // One entry per run, holding the number of parameters passed and not their values.
        Runs().push_back(parameters.size());
    }
    float Run() override { return 0.0f; }
};

MW_REGISTER(TargetClearProbe) {}

namespace {

using engine::LogLevel;

// The length of the vector also decides how many times the test sends the message.
struct ClearCase {
    const char* name;
    int targetNumber;
    // Runs of the clear list after each call, in order.
    std::vector<size_t> runsAfterEachCall;
};

class TargetCounterTest : public engine::test::EngineTest,
                          public ::testing::WithParamInterface<ClearCase> {
  protected:
    TargetCounterTest() {
        TargetClearProbe::Runs().clear();
        content.Assets("Lists", R"([{"type": "ActionListAsset", "name": "StageClear",
            "actionListType": "RunInBackground", "useParameters": true,
            "parameters": [{"label": "who", "parameterType": "GameObject"}],
            "actions": [{"type": "TargetClearProbe"}]}])");
    }

    TargetCounter& Load(const std::string& fields) {
        content.Scene("Range", R"({"objects": [{"name": "Targets",
            "components": [{"type": "TargetCounter")" +
                                   fields + "}]}]}");
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_TRUE(rt.Scenes().LoadNow("Range"))
            << ::testing::PrintToString(rt.Loader().LastErrors());
        rt.Step();
        return *world.Find("Targets")->GetComponent<TargetCounter>();
    }
};

// From the last target on, every further clear runs the list again, without parameters.
TEST_P(TargetCounterTest, TheClearListRunsFromTheLastTargetOnAndOnEveryCallAfter) {
    const ClearCase& c = GetParam();
    TargetCounter& counter =
        Load(R"(, "gameClear": "StageClear", "targetNumber": )" + std::to_string(c.targetNumber));
    for (size_t call = 0; call < c.runsAfterEachCall.size(); ++call) {
        // Sent by name, the way a scene object would receive it; the result also proves that a
        // component answered.
        ASSERT_TRUE(world.Find("Targets")->SendMessage("ClearTarget"));
        rt.Step();
        EXPECT_EQ(counter.clearNumber, static_cast<int>(call) + 1);
        EXPECT_EQ(TargetClearProbe::Runs().size(), c.runsAfterEachCall[call])
            << "after call " << call + 1;
    }
    for (size_t seen : TargetClearProbe::Runs())
        EXPECT_EQ(seen, 1u) << "the declared parameter, left as it was";
}

// With four targets the first three calls run nothing and the fourth starts the list. With a
// target of 0 the first call already brings the count to 1, past the target, so it behaves like a
// target of 1.
INSTANTIATE_TEST_SUITE_P(Clears, TargetCounterTest,
                         ::testing::Values(ClearCase{"FourTargets", 4, {0, 0, 0, 1, 2, 3}},
                                           ClearCase{"OneTarget", 1, {1, 2}},
                                           ClearCase{"NoTargets", 0, {1, 2}}),
                         [](const auto& param) { return std::string(param.param.name); });

// A plain test on a parameterised fixture, so GetParam must not be called here. The count starts
// at 1 from the scene, reaches the target of 2 on the first call and goes past it to 3 on the
// second.
TEST_F(TargetCounterTest, WithoutAClearListTheCountGoesOnAndAWarningSaysSo) {
    TargetCounter& counter = Load(R"(, "targetNumber": 2, "clearNumber": 1)");
    counter.ClearTarget();
    counter.ClearTarget();
    EXPECT_EQ(counter.clearNumber, 3);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no clear list"));
}

}  // namespace
}  // namespace mirewind
