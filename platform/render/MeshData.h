#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

namespace zorvi {

// An axis-aligned box; empty when min > max on any axis.
struct Bounds {
    glm::vec3 min{0.0f};  // smallest corner
    glm::vec3 max{0.0f};  // largest corner
};

// Triangle mesh on the CPU. Front faces satisfy dot(cross(b - a, c - a), normal) > 0, which in
// the left-handed world appears clockwise on screen.
struct MeshData {
    std::vector<glm::vec3> positions;    // one per vertex, in local units
    std::vector<glm::vec3> normals;      // one per vertex, unit length
    std::vector<glm::vec2> uvs;          // one per vertex
    std::vector<std::uint32_t> indices;  // three per triangle
    // A skinned mesh's: up to four joints a vertex (indices into its skin's joints) and their
    // weights, summing to 1; both empty for a rigid mesh.
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;

    // Box around all positions (zero box for an empty mesh).
    Bounds ComputeBounds() const;
    // Empty string when the mesh can be drawn, otherwise what is wrong with it.
    std::string_view Problem() const;
};

// Unit cube centred on the origin.
MeshData MakeBox();
// Sphere of diameter 1 centred on the origin.
MeshData MakeSphere(int segments = 32, int rings = 16);
// Capsule along y: total height 2, radius 0.5, centred on the origin.
MeshData MakeCapsule(int segments = 32, int capRings = 8);
// Cylinder along y: height 2, diameter 1, centred on the origin, with flat caps.
MeshData MakeCylinder(int segments = 32);
// 10 x 10 plane on y = 0 facing up, split into 10 x 10 cells.
MeshData MakePlane();

}  // namespace zorvi
