/*
 * Checks that instantiating an object copies its components, field values and children, and that
 * references within the copied hierarchy are redirected into the copy while outside ones are kept.
 * Sources are either objects built in the world by BuildCrate or detached templates read from JSON
 * by the loader. The carrier component has a registered field of each kind under test, and the
 * marker has none, so it shows only presence and enabled state. Later tests cover placement under
 * a parent or at a world pose, and scene objects that override what a template gives them.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {
namespace {

// Every kind of field a copy must carry over, including references into and out of its own
// hierarchy.
class TestTemplateCarrier : public Component {
    MW_REFLECTED(TestTemplateCarrier, Component)
  public:
    int count = 0;
    float speed = 0.0f;
    std::string label;
    bool flag = false;
    glm::vec3 offset{0.0f};
    std::vector<int> steps;
    Ref<GameObject> target;
    Ref<TestTemplateCarrier> peer;
};

// The names given here are also the keys used by the JSON templates and scenes below, so a renamed
// field must be changed there too.
MW_REGISTER(TestTemplateCarrier) {
    type.Field("count", &TestTemplateCarrier::count)
        .Field("speed", &TestTemplateCarrier::speed)
        .Field("label", &TestTemplateCarrier::label)
        .Field("flag", &TestTemplateCarrier::flag)
        .Field("offset", &TestTemplateCarrier::offset)
        .Field("steps", &TestTemplateCarrier::steps)
        .Field("target", &TestTemplateCarrier::target)
        .Field("peer", &TestTemplateCarrier::peer);
}

// Has no fields, so a copy can only be judged by whether it exists and whether it is enabled.
class TestTemplateMarker : public Component {
    MW_REFLECTED(TestTemplateMarker, Component)
};

MW_REGISTER(TestTemplateMarker) {}

bool NearlyEqual(const glm::vec3& a, const glm::vec3& b) {
    return glm::all(glm::epsilonEqual(a, b, 1e-4f));
}
bool NearlyEqual(const glm::quat& a, const glm::quat& b) {
    // The absolute value is needed because q and -q are the same rotation. The dot product is the
    // cosine of half the angle between them, so this bound lets about half a degree pass.
    return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f;
}

class TemplateTest : public test::EngineTest {
  protected:
    // Crate (carrier, disabled marker) with children Lid (carrier) and Hidden (inactive).
    GameObject& BuildCrate() {
        // Floor is a root of its own, outside the crate, so that one reference leads out of the
        // copied hierarchy.
        GameObject& floor = world.CreateObject("Floor");
        GameObject& crate = world.CreateObject("Crate");
        crate.SetTag("Crate");
        crate.SetLayer(3);
        GameObject& lid = world.CreateObject("Lid", &crate);
        GameObject& hidden = world.CreateObject("Hidden", &crate);
        // The object is made inactive while its marker stays enabled, the opposite of the crate's
        // own marker, which is disabled on an active object.
        hidden.SetActive(false);
        hidden.AddComponent<TestTemplateMarker>();

        auto& root = crate.AddComponent<TestTemplateCarrier>();
        auto& lidCarrier = lid.AddComponent<TestTemplateCarrier>();
        crate.AddComponent<TestTemplateMarker>().SetEnabled(false);
        root.count = 3;
        root.speed = 1.5f;
        root.label = "wood";
        root.flag = true;
        root.offset = {1, 2, 3};
        root.steps = {1, 2, 3};
        // The references cover three directions: from the root down to Lid, from Lid back up to
        // the root, and from Lid out to Floor.
        root.target = Ref<GameObject>(&lid);
        root.peer = Ref<TestTemplateCarrier>(&lidCarrier);
        lidCarrier.peer = Ref<TestTemplateCarrier>(&root);
        lidCarrier.target = Ref<GameObject>(&floor);
        return crate;
    }
};

TEST_F(TemplateTest, InstantiateCopiesComponentsFieldsAndHierarchy) {
    // The source lives in the same world as its copy, so lookups by name could find either. The
    // test therefore goes through the returned reference and its children.
    GameObject& crate = BuildCrate();
    GameObject& copy = world.Instantiate(crate);
    ASSERT_NE(&copy, &crate);

    EXPECT_EQ(copy.Name(), "Crate");
    EXPECT_EQ(copy.Tag(), "Crate");
    EXPECT_EQ(copy.Layer(), 3);
    ASSERT_EQ(copy.ChildCount(), 2u);
    GameObject* lid = copy.FindChild("Lid");
    GameObject* hidden = copy.FindChild("Hidden");
    ASSERT_NE(lid, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_NE(lid, crate.FindChild("Lid"));
    EXPECT_FALSE(hidden->ActiveSelf());
    // The marker was never disabled itself; it is inactive because the copied Hidden object is.
    EXPECT_FALSE(hidden->GetComponent<TestTemplateMarker>()->IsActiveAndEnabled());

    auto* root = copy.GetComponent<TestTemplateCarrier>();
    auto* source = crate.GetComponent<TestTemplateCarrier>();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, source);
    EXPECT_EQ(root->count, 3);
    EXPECT_FLOAT_EQ(root->speed, 1.5f);
    EXPECT_EQ(root->label, "wood");
    EXPECT_TRUE(root->flag);
    EXPECT_EQ(root->offset, glm::vec3(1, 2, 3));
    EXPECT_EQ(root->steps, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(copy.GetComponent<TestTemplateMarker>()->Enabled());
    EXPECT_TRUE(root->IsActiveAndEnabled()) << "an instance is created and enabled at once";

    // Inside references point into the copy; the one to the floor outside stays.
    auto* lidCarrier = lid->GetComponent<TestTemplateCarrier>();
    // Target and peer were set to the source's Lid; had they been copied as they stand, they would
    // still lead into the source crate.
    EXPECT_EQ(root->target.Get(), lid);
    EXPECT_EQ(root->peer.Get(), lidCarrier);
    EXPECT_EQ(lidCarrier->peer.Get(), root);
    EXPECT_EQ(lidCarrier->target.Get(), world.Find("Floor"));

    // Changing the copy and then reading the source shows that the vector and the string are not
    // shared between them.
    root->steps.push_back(4);
    root->label = "iron";
    EXPECT_EQ(source->steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(source->label, "wood");
    // The source and its copy both carry the tag, hence 2.
    EXPECT_EQ(world.FindAllWithTag("Crate").size(), 2u);
}

TEST_F(TemplateTest, InstantiatePlacesTheCopyLocallyUnderAParentOrAtAWorldPose) {
    GameObject& parent = world.CreateObject("Shelf");
    // With the shelf at (10, 0, 0) and turned 90 degrees, local (1, 0, 0) lies at world (10, 0,
    // -1). A copy placed by its world pose could not be mistaken for this one.
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    GameObject& source = world.CreateObject("Bottle");
    source.transform().SetLocalPosition({1, 0, 0});
    source.transform().SetLocalEulerAngles({0, 45, 0});

    // Given only a parent, the copy keeps the source's local pose, so its world pose depends on
    // the shelf.
    GameObject& local = world.Instantiate(source, &parent);
    EXPECT_EQ(local.Parent(), &parent);
    EXPECT_TRUE(NearlyEqual(local.transform().LocalPosition(), {1, 0, 0}));
    EXPECT_TRUE(NearlyEqual(local.transform().LocalRotation(), source.transform().LocalRotation()));
    EXPECT_TRUE(
        NearlyEqual(local.transform().Position(), parent.transform().TransformPoint({1, 0, 0})));

    const glm::quat turn = Transform::FromEuler({0, 30, 0});
    // Given a position and rotation, both are world values even when there is a parent: the copy
    // ends at (0, 5, 0) and not at an offset from the shelf.
    GameObject& placed = world.Instantiate(source, {0, 5, 0}, turn, &parent);
    EXPECT_EQ(placed.Parent(), &parent);
    EXPECT_TRUE(NearlyEqual(placed.transform().Position(), {0, 5, 0}));
    EXPECT_TRUE(NearlyEqual(placed.transform().Rotation(), turn));

    // Without a parent the copy becomes a root of the active scene.
    GameObject& loose = world.Instantiate(source, {2, 3, 4}, turn);
    EXPECT_EQ(loose.Parent(), nullptr);
    EXPECT_EQ(loose.GetScene(), world.ActiveScene());
    EXPECT_TRUE(NearlyEqual(loose.transform().Position(), {2, 3, 4}));
}

TEST_F(TemplateTest, TemplateFileInstancesAreIndependentCopies) {
    // References are written as paths from the template's root. The wick's "." therefore means
    // Lantern and not Wick itself, as the check on the wick's peer shows.
    content.Template("TestLantern", R"({"name": "Lantern", "tag": "Light",
        "components": [{"type": "TestTemplateCarrier", "count": 2, "target": "Wick",
                        "peer": "Wick"}],
        "children": [{"name": "Wick", "components": [{"type": "TestTemplateCarrier",
                                                      "peer": "."}]}]})");
    auto tmpl = rt.Loader().Template("TestLantern");
    ASSERT_NE(tmpl, nullptr);
    // The template's root is in no world, so it is left out of the world's object count and tag
    // lookups.
    EXPECT_EQ(tmpl->GetWorld(), nullptr);
    EXPECT_EQ(rt.Loader().Template("TestLantern"), tmpl) << "built once and shared";

    // The glm quaternion constructor takes w first, so (1, 0, 0, 0) is no rotation.
    GameObject& a = world.Instantiate(*tmpl, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    GameObject& b = world.Instantiate(*tmpl, {2, 0, 0}, glm::quat(1, 0, 0, 0));
    // Two instances of two objects each, Lantern and Wick, make 4.
    EXPECT_EQ(world.ObjectCount(), 4u);
    // Each instance must refer to its own Wick; a reference left on the template or on the other
    // instance would fail here.
    for (GameObject* o : {&a, &b}) {
        auto* carrier = o->GetComponent<TestTemplateCarrier>();
        GameObject* wick = o->FindChild("Wick");
        ASSERT_NE(wick, nullptr);
        EXPECT_EQ(carrier->target.Get(), wick);
        EXPECT_EQ(carrier->peer.Get(), wick->GetComponent<TestTemplateCarrier>());
        EXPECT_EQ(wick->GetComponent<TestTemplateCarrier>()->peer.Get(), carrier);
    }
    // Writing to one instance must reach neither its sibling nor the shared template, or later
    // instances would start with the changed value.
    a.GetComponent<TestTemplateCarrier>()->count = 7;
    EXPECT_EQ(b.GetComponent<TestTemplateCarrier>()->count, 2);
    EXPECT_EQ(tmpl->GetComponent<TestTemplateCarrier>()->count, 2);
    EXPECT_EQ(world.FindAllWithTag("Light").size(), 2u);
}

TEST_F(TemplateTest, SceneObjectFromATemplateOverridesTheInheritedComponent) {
    content.Template("TestLantern", R"({"name": "Lantern",
        "components": [{"type": "TestTemplateCarrier", "count": 2, "target": "Wick"}],
        "children": [{"name": "Wick"}]})");
    // L1 lists the carrier twice on top of the inherited one, while Spawner lists it twice with no
    // template. The same listing thus gives one override and one addition in the first case, and
    // two new components in the second.
    content.Scene("Hall", R"({"objects": [
        {"template": "TestLantern", "name": "L1", "position": [1, 0, 0],
         "components": [{"type": "TestTemplateCarrier", "count": 9},
                        {"type": "TestTemplateCarrier", "count": 10}]},
        {"name": "Spawner", "components": [
            {"type": "TestTemplateCarrier", "count": 1, "target": {"template": "TestLantern"}},
            {"type": "TestTemplateCarrier", "count": 2}]}
    ]})");
    ASSERT_TRUE(rt.Scenes().LoadNow("Hall")) << ::testing::PrintToString(rt.Loader().LastErrors());

    GameObject* l1 = world.Find("L1");
    ASSERT_NE(l1, nullptr);
    auto lanternCarriers = l1->GetComponents<TestTemplateCarrier>();
    ASSERT_EQ(lanternCarriers.size(), 2u) << "the first listing changes the inherited one";
    EXPECT_EQ(lanternCarriers[0]->count, 9);
    // The listing sets only count, so the target still comes from the template and is resolved to
    // L1's own Wick.
    EXPECT_EQ(lanternCarriers[0]->target.Get(), l1->FindChild("Wick"));
    EXPECT_EQ(lanternCarriers[1]->count, 10);
    EXPECT_EQ(l1->transform().Position(), glm::vec3(1, 0, 0));

    GameObject* spawner = world.Find("Spawner");
    auto spawnerCarriers = spawner->GetComponents<TestTemplateCarrier>();
    ASSERT_EQ(spawnerCarriers.size(), 2u) << "two listed components of one type are two";
    EXPECT_EQ(spawnerCarriers[0]->count, 1);
    EXPECT_EQ(spawnerCarriers[1]->count, 2);

    // A field naming a template holds its detached root, ready to instantiate.
    GameObject* tmpl = spawnerCarriers[0]->target.Get();
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl->GetWorld(), nullptr);
    // The template is reached through a component field here and not through the loader, and
    // references are still redirected into the new instance.
    GameObject& spawned = world.Instantiate(*tmpl, {0, 0, 5}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(spawned.GetComponent<TestTemplateCarrier>()->target.Get(), spawned.FindChild("Wick"));
}

}  // namespace
}  // namespace mirewind::engine
