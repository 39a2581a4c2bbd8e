// The camera service and the frame the draw step builds, without a GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/graphics/Visuals.h"

using namespace zorvi;

namespace {
struct CameraScene : testing::Test {
    Engine engine;
    Camera* camera = nullptr;
    void SetUp() override {
        engine.Log().SetEcho(false);
        engine.SetScreenSize(1280, 720);
        Object* o = engine.CreateObject("Main Camera");
        o->SetTag("MainCamera");
        camera = o->AddComponent<Camera>();
        camera->fieldOfView = 60;
    }
};
}  // namespace

TEST_F(CameraScene, ViewportPointsInFrontBehindAndBeside) {
    ASSERT_EQ(Camera::Main(engine), camera);
    const float tan30 = std::tan(3.14159265f / 6);
    struct Case {
        Vec3 world;
        Vec3 viewport;
    };
    const Case cases[] = {
        {{0, 0, 10}, {0.5f, 0.5f, 10}},                        // straight ahead
        {{0, 10 * tan30, 10}, {0.5f, 1.0f, 10}},               // top edge
        {{10 * tan30 * 1280 / 720, 0, 10}, {1.0f, 0.5f, 10}},  // right edge
        {{-5 * tan30 * 1280 / 720, -5 * tan30, 10}, {0.25f, 0.25f, 10}},
        {{20, 0, 5}, {0.5f + 0.5f * 20 / (5 * tan30 * 1280 / 720), 0.5f, 5}},  // beside: off screen
        {{0, 0, -10}, {0.5f, 0.5f, -10}},  // behind: negative depth
        {{1, 1, -10}, {0.5f - 0.5f / (10 * tan30 * 1280 / 720), 0.5f - 0.5f / (10 * tan30), -10}},
    };
    for (const Case& c : cases) {
        const Vec3 v = camera->WorldToViewportPoint(c.world);
        EXPECT_NEAR(v.x, c.viewport.x, 1e-4f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(v.y, c.viewport.y, 1e-4f);
        EXPECT_NEAR(v.z, c.viewport.z, 1e-4f);
    }
    // The camera's own turn: yawed 90 degrees it looks along +x.
    camera->GetObject().SetEulerAngles({0, 90, 0});
    camera->GetObject().SetPosition({1, 0, 0});
    const Vec3 v = camera->WorldToViewportPoint({11, 0, 0});
    EXPECT_NEAR(v.x, 0.5f, 1e-4f);
    EXPECT_NEAR(v.z, 10.0f, 1e-4f);
}

TEST_F(CameraScene, TheFrameFollowsTheCameraMeshesAndParticles) {
    Object* box = engine.CreateObject("Box");
    box->SetPosition({0, 1, 5});
    auto* mesh = box->AddComponent<MeshRenderer>();
    mesh->colour = {1, 0, 0, 1};
    Object* hidden = engine.CreateObject("Hidden");
    hidden->AddComponent<MeshRenderer>();
    hidden->SetActive(false);
    auto* burst = engine.CreateObject("Burst")->AddComponent<ParticleBurst>();
    burst->count = 5;
    burst->Play();
    camera->GetObject().SetPosition({0, 2, -3});

    RenderSystem render;
    RenderFrame frame;
    render.BuildFrame(engine, frame);
    EXPECT_EQ(frame.camera.position, Vec3(0, 2, -3));
    EXPECT_EQ(frame.camera.viewportWidth, 1280);
    ASSERT_EQ(frame.meshes.size(), 1u);  // inactive objects are not drawn
    EXPECT_EQ(frame.meshes[0].colour, Vec4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(frame.meshes[0].world[3][2], 5.0f);
    EXPECT_EQ(frame.particles.size(), 5u);
    // Bursts fade out over their lifetime and are gone after it.
    for (int i = 0; i < 40; ++i) engine.Tick();
    render.BuildFrame(engine, frame);
    EXPECT_TRUE(frame.particles.empty());
}

TEST(MeshFiles, LoadWithTheirFaultsNamed) {
    Engine engine(EngineConfig{ZORVI_GRAPHICS_TEST_ASSETS});
    engine.Log().SetEcho(false);
    const Result<MeshData> wedge = LoadMeshFile(engine, "wedge");
    ASSERT_TRUE(wedge.Ok()) << wedge.Error().message;
    EXPECT_EQ(wedge->positions.size(), 3u);
    EXPECT_EQ(wedge->indices, (std::vector<uint32_t>{0, 2, 1}));
    struct Case {
        const char* name;
        const char* file;  // the end of the file named
        const char* expected;
    };
    for (const Case& c :
         {Case{"broken", "meshes/broken.json", "a drawable mesh (mesh index out of range)"},
          Case{"missing", "meshes/missing.json", "a readable file"},
          Case{"../meshes/wedge", "(no file)", "a name of letters"}}) {
        const Result<MeshData> loaded = LoadMeshFile(engine, c.name);
        ASSERT_FALSE(loaded.Ok()) << c.name;
        const Fault& fault = loaded.Error();
        EXPECT_TRUE(fault.file.ends_with(c.file)) << fault.file;
        EXPECT_TRUE(fault.expected.starts_with(c.expected)) << fault.expected;
        EXPECT_EQ(fault.message, fault.file + ": at /: expected " + fault.expected);
    }
    // Reading reports; it is the renderer's lookup that logs, once a mesh.
    EXPECT_TRUE(engine.Log().History().empty());
}

namespace {
// Keeps the triangle count of every mesh it is given: what a GPU would be asked to draw.
struct TriangleCounter : Renderer {
    std::vector<size_t> triangles{0};  // by handle; 0 is "no mesh"
    MeshHandle CreateMesh(const MeshData& mesh) override {
        triangles.push_back(mesh.indices.size() / 3);
        return MeshHandle(triangles.size() - 1);
    }
    void DestroyMesh(MeshHandle) override {}
    TextureHandle CreateTexture(int, int, const std::vector<std::uint8_t>&) override { return 1; }
    void DestroyTexture(TextureHandle) override {}
    void Draw(const RenderFrame&) override {}
    std::vector<std::uint8_t> ReadPixels(int, int) override { return {}; }
};
}  // namespace

TEST_F(CameraScene, RoundShapesFarAwayOrSmallAreCutCoarser) {
    struct Case {
        const char* mesh;
        float distance, scale;
        int detail;  // the expected cut
    };
    // At 720 pixels and 60 degrees, a sphere one unit across and 10 away is 62 pixels tall.
    const Case cases[] = {
        {"sphere", 3, 1, 0},   {"sphere", 10, 1, 1},  {"sphere", 40, 0.3f, 2},
        {"capsule", 10, 1, 0}, {"capsule", 40, 1, 1}, {"cylinder", 200, 1, 2},
        {"sphere", 0, 1, 0},   {"sphere", -10, 1, 0},  // the camera inside it, or it behind
        {"box", 400, 0.1f, 0},                         // boxes have one cut only
    };
    TriangleCounter gpu;
    RenderSystem render;
    render.SetRenderer(&gpu);
    std::map<std::string, std::vector<size_t>> byDetail;
    for (const Case& c : cases) {
        Object* o = engine.CreateObject(c.mesh);
        o->SetPosition({0, 0, c.distance});
        o->SetLocalScale({c.scale, c.scale, c.scale});
        o->AddComponent<MeshRenderer>()->mesh = c.mesh;
        RenderFrame frame;
        render.BuildFrame(engine, frame);
        ASSERT_EQ(frame.meshes.size(), 1u);
        byDetail[c.mesh].resize(3);
        byDetail[c.mesh][size_t(c.detail)] = gpu.triangles[frame.meshes[0].mesh];
        o->SetActive(false);
    }
    // Segments round times rows, two triangles a cell, one at each pole.
    EXPECT_EQ(byDetail["sphere"], (std::vector<size_t>{32 * 30, 16 * 14, 8 * 6}));
    EXPECT_EQ(byDetail["capsule"][0], 32u * 32);
    EXPECT_EQ(byDetail["capsule"][1], 16u * 16);
    EXPECT_EQ(RoundDetailFor(95.9f), 1);
    EXPECT_EQ(RoundDetailFor(96), 0);
    EXPECT_EQ(RoundDetailFor(23.9f), 2);
    EXPECT_EQ(RoundDetailFor(std::nanf("")), 0);
}
