/*
 * Checks the generated primitive meshes and the projection from world to screen. One parameterised
 * test runs over a table of generators with their expected bounds and looks at sizes, normals and
 * the winding of the triangles. Separate tests feed damaged meshes to Problem() and place points
 * around a camera whose screen origin is at the bottom left.
 */
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "platform/render/MeshData.h"
#include "platform/render/RenderFrame.h"

namespace zorvi {
namespace {

struct PrimitiveCase {
    std::string name;
    // A function rather than a finished mesh, so the mesh is built inside the test that checks it.
    std::function<MeshData()> make;
    glm::vec3 min, max;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const PrimitiveCase& c, std::ostream* out) {
    *out << c.name;
}

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, HasTheUsualSizeAndFacesOutwards) {
    const PrimitiveCase& c = GetParam();
    const MeshData m = c.make();
    // These assertions stop the test at once, because the loops below index positions and normals
    // through m.indices without checks of their own.
    ASSERT_EQ(m.Problem(), "");
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    const Bounds b = m.ComputeBounds();
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(b.min[a], c.min[a], 1e-4f) << "axis " << a;
        EXPECT_NEAR(b.max[a], c.max[a], 1e-4f) << "axis " << a;
    }
    for (const glm::vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    // Every triangle's geometric normal agrees with its vertex normals and has area.
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const glm::vec3 a = m.positions[m.indices[t]], b2 = m.positions[m.indices[t + 1]],
                        c2 = m.positions[m.indices[t + 2]];
        // The cross product follows the winding: swapping two indices of a triangle flips its
        // sign. Its length is twice the triangle's area, so a collapsed triangle gives zero.
        const glm::vec3 face = glm::cross(b2 - a, c2 - a);
        ASSERT_GT(glm::length(face), 1e-8f) << "degenerate triangle " << t / 3;
        // The sum is not normalised, since only the sign of the dot product matters.
        const glm::vec3 n =
            m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
        ASSERT_GT(glm::dot(face, n), 0.0f) << "triangle " << t / 3 << " faces inwards";
    }
}

// The coarse sphere's bounds come from three points 120 degrees apart around the y axis: x reaches
// 0.5 * sin(120°) = 0.433 either way, while z runs from 0.5 * cos(120°) = -0.25 to 0.5.
INSTANTIATE_TEST_SUITE_P(
    Generators, PrimitiveTest,
    ::testing::Values(
        PrimitiveCase{"box", [] { return MakeBox(); }, {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
        PrimitiveCase{"sphere", [] { return MakeSphere(); }, {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
        PrimitiveCase{"coarse_sphere",
                      [] { return MakeSphere(3, 2); },
                      {-.5f * 0.8660254f, -.5f, -.25f},
                      {.5f * 0.8660254f, .5f, .5f}},
        PrimitiveCase{"capsule", [] { return MakeCapsule(); }, {-.5f, -1.f, -.5f}, {.5f, 1.f, .5f}},
        PrimitiveCase{
            "cylinder", [] { return MakeCylinder(); }, {-.5f, -1.f, -.5f}, {.5f, 1.f, .5f}},
        PrimitiveCase{"plane", [] { return MakePlane(); }, {-5.f, 0.f, -5.f}, {5.f, 0.f, 5.f}}),
    [](const auto& info) { return info.param.name; });

TEST(MeshDataTest, ProblemNamesBrokenData) {
    MeshData m = MakeBox();
    // Three indices are added, so the count stays a multiple of three and the range is the only
    // thing wrong.
    m.indices.push_back(999);
    m.indices.push_back(0);
    m.indices.push_back(1);
    EXPECT_EQ(m.Problem(), "mesh index out of range");
    m = MakeBox();
    m.normals.pop_back();
    EXPECT_NE(m.Problem(), "");
    EXPECT_NE(MeshData{}.Problem(), "");
}

// The camera looks along its +z; things to its right must land on the right of the picture.
TEST(CameraTest, WorldToScreenKeepsRightOnTheRightAndUpOnTop) {
    RenderCamera cam;
    cam.position = {0, 0, 0};
    cam.viewportWidth = 200;
    cam.viewportHeight = 100;
    const glm::vec3 centre = WorldToScreen(cam, {0, 0, 5});
    EXPECT_NEAR(centre.x, 100.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 50.0f, 1e-3f);
    // The z result is the distance along the view direction, which is why a point behind the
    // camera gives a negative one below.
    EXPECT_NEAR(centre.z, 5.0f, 1e-4f);
    EXPECT_GT(WorldToScreen(cam, {1, 0, 5}).x, 100.0f);
    EXPECT_GT(WorldToScreen(cam, {0, 1, 5}).y, 50.0f);
    EXPECT_LT(WorldToScreen(cam, {0, 0, -5}).z, 0.0f);

    // Yawed +90 degrees the camera faces +x, and its right is world -z.
    cam.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const glm::vec3 ahead = WorldToScreen(cam, {5, 0, 0});
    EXPECT_NEAR(ahead.x, 100.0f, 1e-3f);
    EXPECT_GT(WorldToScreen(cam, {5, 0, -1}).x, 100.0f);

    // Positive pitch tilts the view down, so a point below the horizon comes to the centre.
    cam.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0));
    // The tilt turns the view direction from (0, 0, 1) to (0, -0.707, 0.707), and this point lies
    // exactly on that line.
    const glm::vec3 below = WorldToScreen(cam, {0, -5, 5});
    EXPECT_NEAR(below.x, 100.0f, 1e-3f);
    EXPECT_NEAR(below.y, 50.0f, 1e-3f);
}

}  // namespace
}  // namespace zorvi
