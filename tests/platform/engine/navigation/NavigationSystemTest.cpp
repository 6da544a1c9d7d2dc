/*
 * Checks how the navigation system gets its mesh: taken ready-made from a content source, built on
 * the spot, or built on a worker and swapped in later. A mesh is asked for by a name made from the
 * geometry and the build settings, and bytes found under it are used if they pass the checks;
 * otherwise the mesh is built. The fixture's yard has two path lengths, about 17 round the wall
 * and 10 without it, so a path's length tells which mesh answered. The threaded fixture repeats
 * that yard with rebuilding on a worker switched on.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "../EngineFixture.h"
#include "platform/engine/navigation/NavMesh.h"
#include "platform/engine/navigation/NavMeshGeometry.h"
#include "platform/engine/navigation/NavigationSystem.h"

namespace mirewind::engine {
namespace {

// Blocks of bytes by name, as a bundle's "bytes" entries are read.
class TestBakedSource : public ContentSource {
  public:
    std::map<std::string, std::string> bytes;

    std::optional<ContentFile> Read(ContentKind, std::string_view) const override {
        return std::nullopt;
    }
    std::vector<std::string> List(ContentKind) const override { return {}; }
    // The one call that answers with anything; an unknown name gives nothing, which sends the
    // navigation system to build its own mesh.
    std::optional<std::string> ReadBytes(std::string_view name) const override {
        auto it = bytes.find(std::string(name));
        if (it == bytes.end())
            return std::nullopt;
        return it->second;
    }
};

// The yard of the agent tests: a 20 by 20 floor and a wall across its middle from x = -6 to 6,
// which a path from z = -5 to z = 5 must round (about 17 long; 10 without the wall).
class NavigationSystemTest : public ::testing::Test {
  protected:
    // The flag must be known before the runtime is made from the settings, so a derived fixture
    // passes it through this constructor.
    explicit NavigationSystemTest(bool onWorker = false) : rt(WorkerSettings(onWorker)) {
        rt.Loader().AddSource(baked);
        Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        wall = &Box("Wall", {0, 1, 0}, {12, 2, 1});
    }
    static engine::Settings WorkerSettings(bool onWorker) {
        engine::Settings s = test::TestSettings();
        s.Set("navigation.rebuildOnWorker", onWorker);
        return s;
    }
    GameObject& Box(const char* name, const glm::vec3& position, const glm::vec3& size) {
        GameObject& o = rt.GetWorld().CreateObject(name);
        o.transform().SetPosition(position);
        NavMeshBox box;
        box.size = size;
        o.AddComponent<NavMeshGeometry>().boxes.push_back(box);
        return o;
    }
    float PathLength() { return navigation.CalculatePath({0, 0, -5}, {0, 0, 5}).Length(); }
    // The name and bytes of the yard's mesh as a bundle would keep them.
    std::pair<std::string, std::string> Baked() {
        const NavMesh::Input input =
            NavigationSystem::InputOf(rt.GetWorld().FindComponents<NavMeshGeometry>());
        auto mesh = NavMesh::Build(input, navigation.BuildSettings());
        return {NavMesh::BakedName(input, navigation.BuildSettings()), mesh->Data()};
    }

    LogCapture log;
    std::shared_ptr<TestBakedSource> baked = std::make_shared<TestBakedSource>();
    // The order of these members matters: `log` comes first to catch lines from the runtime's
    // start, and `navigation` is taken from `rt`, so it has to follow it.
    Runtime rt;
    NavigationSystem& navigation = rt.Service<NavigationSystem>();
    GameObject* wall = nullptr;
};

TEST_F(NavigationSystemTest, ABakedMeshIsTakenForItsOwnGeometryOnly) {
    const auto [name, data] = Baked();
    std::string truncated = data.substr(0, data.size() - 4);
    std::string moved = data;
    // The tile's column.
    moved[8] ^= 0x01;
    std::string miscounted = data;
    // The header's count of corners.
    miscounted[28] ^= 0x40;
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;
        int builds;
        size_t errors;
    };
    // No build means the bytes were taken. Bytes under another name are never looked at, so that
    // case builds without an error; bytes under the right name that fail the checks cost one error
    // and one build.
    const Case cases[] = {
        {"the geometry's own", name, data, 0, 0},
        {"another geometry's", "NavMesh-00000000000000000000000000000000", data, 1, 0},
        {"cut short", name, truncated, 1, 1},
        {"placed as another tile", name, moved, 1, 1},
        {"a count changed", name, miscounted, 1, 1},
        {"not a mesh at all", name, std::string(data.size(), 'x'), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture seen;
        Runtime run(WorkerSettings(false));
        auto source = std::make_shared<TestBakedSource>();
        source->bytes[c.name] = c.bytes;
        run.Loader().AddSource(source);
        // Must repeat the fixture's yard exactly: with another size or position the name would
        // differ and none of the prepared bytes would be found.
        GameObject& floor = run.GetWorld().CreateObject("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        NavMeshBox box;
        box.size = {20, 1, 20};
        floor.AddComponent<NavMeshGeometry>().boxes.push_back(box);
        GameObject& across = run.GetWorld().CreateObject("Wall");
        across.transform().SetPosition({0, 1, 0});
        box.size = {12, 2, 1};
        across.AddComponent<NavMeshGeometry>().boxes.push_back(box);
        auto& nav = run.Service<NavigationSystem>();
        ASSERT_NE(nav.Mesh(), nullptr);
        EXPECT_EQ(nav.Builds(), c.builds);
        EXPECT_EQ(seen.Count(LogLevel::Error), c.errors);
        // Holds in every case, so refused bytes cost a build but never leave the yard without a
        // working mesh.
        EXPECT_GT(nav.CalculatePath({0, 0, -5}, {0, 0, 5}).Length(), 16.0f);
    }
}

TEST_F(NavigationSystemTest, DamagedDataIsRefusedOrAnswersWithoutHarm) {
    const std::string data = Baked().second;
    // Every byte in turn, flipped: the mesh reads what it is given without checks of its own,
    // so whatever is let through must hold together.
    int refused = 0;
    for (size_t at = 0; at < data.size(); ++at) {
        std::string damaged = data;
        // The mask is not zero, so the byte changes whatever its value was.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
        std::string error;
        auto mesh = NavMesh::FromData(damaged, navigation.BuildSettings(), &error);
        if (!mesh) {
            ++refused;
            EXPECT_FALSE(error.empty());
            continue;
        }
        // The answers do not matter, as damaged data may give any path; what counts is that both
        // searches come back.
        if (auto from = mesh->FindNearest({0, 0, -5}, {2, 2, 2}))
            if (auto to = mesh->FindNearest({0, 0, 5}, {2, 2, 2}))
                (void)mesh->FindPath(*from, *to);
    }
    EXPECT_GT(refused, 0);
}

class NavigationThreadedTest : public NavigationSystemTest {
  protected:
    NavigationThreadedTest() : NavigationSystemTest(true) {}
};

TEST_F(NavigationThreadedTest, ChangedGeometryTakesOverInTheNamedFrameWithTheOldMeshUntilThen) {
    const float round = PathLength();
    ASSERT_GT(round, 16.0f);
    EXPECT_EQ(navigation.Builds(), 1) << "the first mesh is built at once: there is none to keep";
    const int generation = navigation.Generation();

    rt.Step();
    wall->SetActive(false);
    const std::int64_t asked = rt.GetTime().FrameCount();
    // The old mesh has to answer in all frames from `asked` up to the one before the swap, even if
    // the worker is done sooner. The swap thus depends on the frame count and not on the machine's
    // speed. The first PathLength call comes in the frame of the change itself.
    for (std::int64_t frame = 0; frame < NavigationSystem::kSwapFrames; ++frame) {
        ASSERT_EQ(rt.GetTime().FrameCount(), asked + frame);
        EXPECT_EQ(PathLength(), round) << "frame " << frame;
        rt.Step();
    }
    EXPECT_NEAR(PathLength(), 10.0f, 1e-2f) << "the frame named";
    EXPECT_EQ(navigation.Generation(), generation + 1);
    EXPECT_EQ(navigation.Builds(), 2);

    // Geometry that comes back to the mesh in hand before its replacement is done keeps it.
    wall->SetActive(true);
    // Called for its effect: it lets the system notice the wall and ask for a new mesh before the
    // wall goes again.
    PathLength();
    wall->SetActive(false);
    EXPECT_NEAR(PathLength(), 10.0f, 1e-2f);
    // One frame past the point where the replacement would have taken over, to show that the mesh
    // with the wall is dropped and not swapped in late.
    rt.Run(static_cast<int>(NavigationSystem::kSwapFrames) + 1);
    EXPECT_NEAR(PathLength(), 10.0f, 1e-2f);
}

}  // namespace
}  // namespace mirewind::engine
