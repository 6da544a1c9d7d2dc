/*
 * Checks how objects and components are identified: by numeric ids while they live in the world,
 * by Ref handles that outlast their target, and by paths in scene data. Ids come from one table
 * whose slots are reused under new generations, so an old id or handle finds nothing instead of
 * the slot's next owner. The last test follows a path from JSON into a Ref and back out through
 * the field's writer.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EngineFixture.h"
#include "platform/engine/EmptyHandle.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {
namespace {

// Points at another object, as scene data and saved data name it.
class TestIdPointer : public Component {
    MW_REFLECTED(TestIdPointer, Component)
  public:
    // Scene data gives this as a path string; the loaded handle points at the object itself.
    Ref<GameObject> target;
};

MW_REGISTER(TestIdPointer) {
    type.Field("target", &TestIdPointer::target);
}

class ObjectIdTest : public test::EngineTest {};

TEST_F(ObjectIdTest, ObjectsAndComponentsGetIdsThatAreNeverGivenAgain) {
    std::set<std::uint64_t> seen;
    // Slot numbers alone, without the generation. They may repeat from round to round, while the
    // packed ids in seen may not.
    std::set<std::uint32_t> indexes;
    for (int round = 0; round < 50; ++round) {
        GameObject& parent = world.CreateObject("Parent");
        GameObject& child = world.CreateObject("Child", &parent);
        Component& pointer = child.AddComponent<TestIdPointer>();
        for (ObjectId id : {parent.Id(), child.Id(), pointer.Id()}) {
            ASSERT_TRUE(id.Valid());
            EXPECT_TRUE(seen.insert(id.Packed()).second) << id.ToString() << " given twice";
            indexes.insert(id.index);
        }
        EXPECT_EQ(world.ObjectById(child.Id()), &child);
        EXPECT_EQ(world.ComponentById(pointer.Id()), &pointer);
        // One table for both kinds: an object's id names no component.
        EXPECT_EQ(world.ComponentById(child.Id()), nullptr);
        // Copied out while the objects live, since the references must not be used once the step
        // below has removed them.
        const ObjectId childId = child.Id();
        const ObjectId pointerId = pointer.Id();
        // Only the parent is destroyed; the child and its component go with it.
        world.Destroy(parent);
        rt.Step();
        EXPECT_EQ(world.ObjectById(childId), nullptr);
        EXPECT_EQ(world.ComponentById(pointerId), nullptr);
    }
    // Slots are used again (per-type storage can stay dense), under new generations.
    EXPECT_LE(indexes.size(), 6u);
}

TEST_F(ObjectIdTest, ATemplateHasNoIdAndItsCopyInTheWorldHasOne) {
    // Made outside the world, which is what leaves it without an id; copying it does not give it
    // one either.
    auto tmpl = std::make_shared<GameObject>("Crate");
    tmpl->AddComponent<TestIdPointer>();
    EXPECT_FALSE(tmpl->Id().Valid());
    GameObject& copy = world.Instantiate(*tmpl);
    EXPECT_TRUE(copy.Id().Valid());
    EXPECT_TRUE(copy.GetComponent<TestIdPointer>()->Id().Valid());
    EXPECT_FALSE(tmpl->Id().Valid());
}

TEST_F(ObjectIdTest, AHandleToAGoneTargetIsEmptyKeepsItsIdAndRefusesToBeFollowed) {
    GameObject& door = world.CreateObject("Door");
    auto& pointer = door.AddComponent<TestIdPointer>();
    Ref<GameObject> toDoor(&door);
    Ref<TestIdPointer> toPointer(&pointer);
    // Kept by value to compare with what the handles still report after door and pointer are gone.
    const ObjectId doorId = door.Id();
    const ObjectId pointerId = pointer.Id();
    EXPECT_EQ(toDoor.Id(), doorId);
    EXPECT_EQ(toDoor->Name(), "Door");

    world.Destroy(door);
    rt.Step();
    EXPECT_FALSE(toDoor);
    EXPECT_EQ(toDoor.Get(), nullptr);
    EXPECT_EQ(toDoor.Id(), doorId);
    EXPECT_FALSE(toPointer);
    EXPECT_EQ(toPointer.Id(), pointerId);

    struct Case {
        std::function<void()> follow;
        std::string message;
    };
    // Covers both ways of following a handle, the arrow and the star, and a handle that never had
    // a target, whose id is written as none.
    const Case cases[] = {
        {[&] { (void)toDoor->Name(); }, "Ref<GameObject> (id " + doorId.ToString() + ")"},
        {[&] { (void)*toPointer; }, "Ref<TestIdPointer> (id " + pointerId.ToString() + ")"},
        {[] { (void)Ref<TestIdPointer>()->target; }, "Ref<TestIdPointer> (id none)"},
    };
    for (const auto& c : cases) {
        try {
            c.follow();
            ADD_FAILURE() << "following " << c.message << " did not throw";
        } catch (const EmptyHandle& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Two doors of one name in one hall: a saved reference tells them apart, a plain path (as older
// data wrote it) still loads and goes to the first, with a warning saying how to name it alone.
TEST_F(ObjectIdTest, SavedReferencesNameOneObjectEvenWhereSiblingsShareANameAndOldOnesLoad) {
    // The number in brackets counts from 0 among the siblings of that name, so Door[1] is the
    // second door.
    content.Scene("Hall", R"({"objects": [
        {"name": "Hall", "children": [{"name": "Door"}, {"name": "Door"}, {"name": "Stairs"}]},
        {"name": "Exact", "components": [{"type": "TestIdPointer", "target": "Hall/Door[1]"}]},
        {"name": "Unique", "components": [{"type": "TestIdPointer", "target": "Hall/Stairs"}]},
        {"name": "Old", "components": [{"type": "TestIdPointer", "target": "Hall/Door"}]}]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Hall"));
    GameObject* hall = world.Find("Hall");
    ASSERT_NE(hall, nullptr);
    GameObject* first = hall->Child(0);
    GameObject* second = hall->Child(1);
    auto targetOf = [&](const char* name) {
        return world.Find(name)->GetComponent<TestIdPointer>()->target.Get();
    };
    EXPECT_EQ(targetOf("Exact"), second);
    EXPECT_EQ(targetOf("Unique"), hall->Child(2));
    EXPECT_EQ(targetOf("Old"), first);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Hall/Door\" names more than one object"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Hall/Door[0]\" names it alone"));

    // Goes the other way from loading: the field's writer turns the live handle back into a path.
    const FieldInfo* field = TestIdPointer::StaticType().FindField("target");
    auto written = [&](const char* name) {
        return field->write(*world.Find(name)->GetComponent<TestIdPointer>()).get<std::string>();
    };
    EXPECT_EQ(written("Exact"), "Hall/Door[1]");
    // Loaded as plain Hall/Door, it is written with its number, so data saved again is no longer
    // ambiguous. Stairs has no namesake and stays plain.
    EXPECT_EQ(written("Old"), "Hall/Door[0]");
    EXPECT_EQ(written("Unique"), "Hall/Stairs");
    EXPECT_EQ(hall->FindChild("Door[1]"), second);
}

}  // namespace
}  // namespace mirewind::engine
