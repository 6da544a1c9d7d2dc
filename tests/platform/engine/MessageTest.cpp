/*
 * Checks calling a component's operations by name, at once with SendMessage and SendMessageUpwards
 * or later with Invoke. The receivers write a line to the shared Journal for each call that
 * reaches them, and the tests compare it with the exact lines and order they expect, while the
 * fixture's log shows the warnings. Delayed calls come due only as rt steps, so the number of
 * frames run matters. Journal and log keep their lines until cleared, so tests with several stages
 * clear them in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {
namespace {

using test::Journal;
using Strings = std::vector<std::string>;

// Journals each operation that reaches it as "Object:Operation argument".
class TestMessageReceiver : public Component {
    MW_REFLECTED(TestMessageReceiver, Component)
  public:
    void Ping() { Note("Ping"); }
    void TakeInt(int v) { Note("TakeInt " + std::to_string(v)); }
    void TakeFloat(float v) { Note("TakeFloat " + std::to_string(v)); }
    void TakeBool(bool v) { Note(v ? "TakeBool true" : "TakeBool false"); }
    void TakeString(std::string v) { Note("TakeString " + v); }
    void TakeObject(GameObject* v) { Note("TakeObject " + (v ? v->Name() : "none")); }
    // Queues itself again from inside its own call, so a single Invoke becomes a chain that goes
    // on until CancelInvoke stops it.
    void Again() {
        Note("Again");
        Invoke("Again", 0.25f);
    }
    void CancelPing() {
        Note("CancelPing");
        CancelInvoke("Ping");
    }

  private:
    void Note(const std::string& what) { Journal().push_back(gameObject().Name() + ":" + what); }
};

// Senders find an operation by these strings and not by the C++ name, so a change here must be
// matched in the tests' calls.
MW_REGISTER(TestMessageReceiver) {
    type.Operation("Ping", &TestMessageReceiver::Ping)
        .Operation("TakeInt", &TestMessageReceiver::TakeInt)
        .Operation("TakeFloat", &TestMessageReceiver::TakeFloat)
        .Operation("TakeBool", &TestMessageReceiver::TakeBool)
        .Operation("TakeString", &TestMessageReceiver::TakeString)
        .Operation("TakeObject", &TestMessageReceiver::TakeObject)
        .Operation("Again", &TestMessageReceiver::Again)
        .Operation("CancelPing", &TestMessageReceiver::CancelPing);
}

// A second type on the same object that answers only Ping.
class TestMessageEcho : public Component {
    MW_REFLECTED(TestMessageEcho, Component)
  public:
    void Ping() { Journal().push_back(gameObject().Name() + ":Echo"); }
};

MW_REGISTER(TestMessageEcho) {
    type.Operation("Ping", &TestMessageEcho::Ping);
}

class MessageTest : public test::EngineTest {
  protected:
    // Grand > Parent > Child, and Sibling beside Child; every one has a receiver.
    MessageTest()
        : grand(world.CreateObject("Grand")),
          parent(world.CreateObject("Parent", &grand)),
          child(world.CreateObject("Child", &parent)),
          sibling(world.CreateObject("Sibling", &parent)) {
        for (GameObject* o : {&grand, &parent, &child, &sibling})
            o->AddComponent<TestMessageReceiver>();
        // Added after the receiver, which is why Child:Ping comes before Child:Echo in the
        // journal.
        child.AddComponent<TestMessageEcho>();
    }
    // Members are initialised in the order they are declared here. Parent needs grand, and child
    // and sibling need parent, so these lines cannot be reordered freely.
    GameObject& grand;
    GameObject& parent;
    GameObject& child;
    GameObject& sibling;
};

TEST_F(MessageTest, SendMessageReachesEveryComponentOfTheObjectOnly) {
    // Parent and Sibling have receivers too, so two lines from Child alone show that the message
    // spreads neither up nor sideways.
    EXPECT_TRUE(child.SendMessage("Ping"));
    EXPECT_EQ(Journal(), (Strings{"Child:Ping", "Child:Echo"}));
}

TEST_F(MessageTest, ArgumentsOfEveryKindArrive) {
    struct Case {
        const char* operation;
        Value argument;
        const char* expected;
    };
    // A float loses its fraction on the way to an int, so 7.9f arrives as 7 and not 8.
    const Case cases[] = {
        {"TakeInt", Value(42), "Child:TakeInt 42"},
        {"TakeFloat", Value(2.5f), "Child:TakeFloat 2.500000"},
        {"TakeBool", Value(true), "Child:TakeBool true"},
        {"TakeString", Value(std::string("door")), "Child:TakeString door"},
        {"TakeObject", Value(Ref<GameObject>(&sibling)), "Child:TakeObject Sibling"},
        // Numbers convert to what the operation takes.
        {"TakeFloat", Value(3), "Child:TakeFloat 3.000000"},
        {"TakeInt", Value(7.9f), "Child:TakeInt 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Journal().clear();
        EXPECT_TRUE(child.SendMessage(c.operation, c.argument));
        EXPECT_EQ(Journal(), (Strings{c.expected}));
    }
}

TEST_F(MessageTest, AnArgumentOfTheWrongKindWarnsAndTheCallIsNotMade) {
    struct Case {
        const char* operation;
        Value argument;
        const char* warning;
    };
    // Conversion between int and float does not stretch to other kinds: 0.5f is refused as a bool
    // and 3 as a string. The first two rows check the warning with its path and type, the others
    // only the part about kinds.
    const Case cases[] = {
        {"TakeInt", Value(std::string("seven")),
         "TakeInt on Grand/Parent/Child (TestMessageReceiver) takes an int, given a string"},
        {"TakeString", Value(3),
         "TakeString on Grand/Parent/Child (TestMessageReceiver) takes a "
         "string, given an int"},
        {"TakeObject", Value(true), "takes an object, given a bool"},
        {"TakeBool", Value(0.5f), "takes a bool, given a float"},
        {"TakeFloat", Value(Ref<GameObject>(&sibling)), "takes a float, given an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        Journal().clear();
        log.Clear();
        child.SendMessage(c.operation, c.argument);
        EXPECT_TRUE(Journal().empty());
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
    }
}

TEST_F(MessageTest, SendMessageUpwardsVisitsTheObjectThenEachParent) {
    EXPECT_TRUE(child.SendMessageUpwards("TakeInt", 5));
    EXPECT_EQ(Journal(), (Strings{"Child:TakeInt 5", "Parent:TakeInt 5", "Grand:TakeInt 5"}));
}

TEST_F(MessageTest, NobodyAnsweringWarnsUnlessNoReceiverIsRequired) {
    // Two ways to go unanswered: Mute is given no receiver, while Nope is registered by none of
    // the receivers on the way up.
    GameObject& mute = world.CreateObject("Mute");
    EXPECT_FALSE(mute.SendMessage("Ping"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Ping"));
    EXPECT_FALSE(child.SendMessageUpwards("Nope"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Nope"));

    // The warnings above would otherwise be counted below.
    log.Clear();
    EXPECT_FALSE(mute.SendMessage("Ping", {}, SendOptions::DontRequireReceiver));
    EXPECT_FALSE(child.SendMessageUpwards("Nope", {}, SendOptions::DontRequireReceiver));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(MessageTest, InactiveObjectsReceiveNothing) {
    // Child's own flag is untouched; an inactive parent is enough to silence it, while Grand above
    // still answers.
    parent.SetActive(false);
    EXPECT_FALSE(child.SendMessage("Ping", {}, SendOptions::DontRequireReceiver));
    EXPECT_TRUE(grand.SendMessage("Ping"));
    EXPECT_EQ(Journal(), (Strings{"Grand:Ping"}));
}

TEST_F(MessageTest, InvokeCallsByNameAfterGameSeconds) {
    auto& receiver = *child.GetComponent<TestMessageReceiver>();
    receiver.Invoke("Ping", 0.5f);
    EXPECT_TRUE(receiver.IsInvoking("Ping"));
    // The counts fit a step of 0.125 game seconds: three steps reach 0.375 and leave the call
    // waiting, the fourth reaches 0.5 and makes it.
    rt.Run(3);
    EXPECT_TRUE(Journal().empty());
    rt.Step();
    EXPECT_EQ(Journal(), (Strings{"Child:Ping"}));
    EXPECT_FALSE(receiver.IsInvoking());

    Journal().clear();
    // At scale 0 ten steps add no game time, so the whole 0.25 is still to run and takes two steps
    // once the scale is 1 again.
    rt.GetTime().SetTimeScale(0.0f);
    receiver.Invoke("Ping", 0.25f);
    rt.Run(10);
    EXPECT_TRUE(Journal().empty()) << "game time stands still";
    rt.GetTime().SetTimeScale(1.0f);
    rt.Run(2);
    EXPECT_EQ(Journal(), (Strings{"Child:Ping"}));
}

TEST_F(MessageTest, CancelInvokeStopsWhatIsPendingEvenInTheSameFrame) {
    auto& receiver = *child.GetComponent<TestMessageReceiver>();
    receiver.Invoke("Ping", 0.25f);
    receiver.Invoke("TakeInt", 0.25f);
    receiver.CancelInvoke("Ping");
    EXPECT_FALSE(receiver.IsInvoking("Ping"));
    EXPECT_TRUE(receiver.IsInvoking());
    rt.Run(4);
    // Invoke was given no argument, so the int parameter arrives as 0.
    EXPECT_EQ(Journal(), (Strings{"Child:TakeInt 0"}));

    // Due together: the first call cancels the second before it runs.
    Journal().clear();
    receiver.Invoke("CancelPing", 0.125f);
    receiver.Invoke("Ping", 0.125f);
    rt.Run(2);
    EXPECT_EQ(Journal(), (Strings{"Child:CancelPing"}));

    Journal().clear();
    receiver.Invoke("Ping", 0.125f);
    receiver.CancelInvoke();
    rt.Run(2);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(MessageTest, RepeatingInvokeAndInvokeOnDestroyedOrUnknown) {
    auto& receiver = *sibling.GetComponent<TestMessageReceiver>();
    receiver.Invoke("Again", 0.25f);
    // Six steps make 0.75 seconds, so the chain runs at 0.25, 0.5 and 0.75.
    rt.Run(6);
    EXPECT_EQ(Journal(), (Strings{"Sibling:Again", "Sibling:Again", "Sibling:Again"}));

    Journal().clear();
    child.GetComponent<TestMessageReceiver>()->Invoke("Ping", 0.25f);
    // Child goes with its Ping still pending. Sibling's chain keeps journalling through these
    // steps, so the journal is not empty and the check below looks only at how each line starts.
    world.Destroy(child);
    rt.Run(4);
    for (const auto& entry : Journal())
        EXPECT_EQ(entry.rfind("Child:", 0), std::string::npos) << entry;

    // Ends the Again chain first, or IsInvoking below would be true because of it and say nothing
    // about the unknown name.
    receiver.CancelInvoke();
    receiver.Invoke("NoSuchOperation", 0.1f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "NoSuchOperation"));
    EXPECT_FALSE(receiver.IsInvoking());
}

}  // namespace
}  // namespace mirewind::engine
