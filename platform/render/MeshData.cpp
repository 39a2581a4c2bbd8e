/*
 * Builds indexed triangle meshes for simple shapes centred on the origin, and measures or checks
 * mesh data. The shapes add their vertices first and then join them by index, since AddTriangle
 * reads positions and normals to choose the winding. ComputeBounds and Problem only read the mesh.
 */
#include "platform/render/MeshData.h"

#include <algorithm>
#include <cmath>

namespace zorvi {

namespace {

constexpr float kPi = 3.14159265358979f;

void AddVertex(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

// Adds the triangle, flipping it if needed so that it faces along its first vertex's normal.
void AddTriangle(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const glm::vec3 face =
        glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // The sum of the three normals stands for the outer side. A triangle with no area gives a dot
    // product of 0 and keeps its order.
    const glm::vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
    if (glm::dot(face, n) < 0.0f) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Quad from four vertices in ring order.
void AddQuad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

// Grid of (columns + 1) x (rows + 1) vertices produced by the callback, joined into quads.
template <typename F>
void AddGrid(MeshData& m, int columns, int rows, F vertexAt) {
    // Indices start after the vertices already present, so a grid can be added to a mesh in
    // progress. The callback must add exactly one vertex per call, or the index sums below go
    // wrong.
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) vertexAt(c, r);
    }
    // With 10 columns a row has 11 vertices, so the cell at row 2, column 3 starts at base + 25
    // and the vertex in the next row is base + 36.
    const auto stride = static_cast<std::uint32_t>(columns + 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::uint32_t i =
                base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
            const glm::vec3 p0 = m.positions[i];
            const glm::vec3 p2 = m.positions[i + stride + 1];
            // Degenerate quads at the poles would break the winding check; skip their zero half.
            if (glm::length(p0 - m.positions[i + 1]) < 1e-6f) {
                // The edge in row r has shrunk to a point, so one triangle with the edge in the
                // next row is left.
                AddTriangle(m, i, i + stride + 1, i + stride);
            } else if (glm::length(m.positions[i + stride] - p2) < 1e-6f) {
                // Here the edge in the next row has shrunk to a point instead.
                AddTriangle(m, i, i + 1, i + stride + 1);
            } else {
                AddQuad(m, i, i + 1, i + stride + 1, i + stride);
            }
        }
    }
}

}  // namespace

Bounds MeshData::ComputeBounds() const {
    if (positions.empty()) return {};
    // Starts from a real vertex, so the origin is not pulled into the box of a mesh that lies away
    // from it.
    Bounds b{positions[0], positions[0]};
    for (const glm::vec3& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

// An empty result means no problem was found. The messages are string literals, so the returned
// view stays valid after the mesh is gone.
std::string_view MeshData::Problem() const {
    if (positions.empty()) return "mesh has no vertices";
    if (indices.empty() || indices.size() % 3 != 0)
        return "mesh index count is not a multiple of 3";
    if (!normals.empty() && normals.size() != positions.size())
        return "mesh normal count differs from vertex count";
    if (!uvs.empty() && uvs.size() != positions.size())
        return "mesh uv count differs from vertex count";
    if (joints.size() != weights.size() || (!joints.empty() && joints.size() != positions.size()))
        return "mesh joint or weight count differs from vertex count";
    for (const glm::vec4& w : weights) {
        // One sum covers all four weights, because a NaN or infinity in any of them makes the sum
        // non-finite.
        if (!std::isfinite(w.x + w.y + w.z + w.w)) return "mesh has a non-finite joint weight";
    }
    for (std::uint32_t i : indices) {
        if (i >= positions.size()) return "mesh index out of range";
    }
    for (const glm::vec3& p : positions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return "mesh has a non-finite position";
    }
    return {};
}

MeshData MakeBox() {
    MeshData m;
    // Each face: normal and two in-plane axes.
    const glm::vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    // Faces share no vertices, so each of the 24 keeps the flat normal of its own face. On the
    // first face, corner (1, 0) lands at (0.5, -0.5, 0.5).
    for (const auto& f : faces) {
        const glm::vec3 n = f[0], u = f[1], v = f[2];
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const glm::vec2& c : corners) {
            AddVertex(m, 0.5f * n + (c.x - 0.5f) * u + (c.y - 0.5f) * v, n, c);
        }
        AddQuad(m, base, base + 1, base + 2, base + 3);
    }
    return m;
}

MeshData MakeSphere(int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    MeshData m;
    AddGrid(m, segments, rings, [&](int c, int r) {
        // The first and last columns share positions but have u = 0 and u = 1, so a texture can
        // wrap without running backwards across the seam.
        const float u = static_cast<float>(c) / static_cast<float>(segments);
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        const float theta = u * 2.0f * kPi;
        const float phi = v * kPi;  // 0 at the bottom pole
        const glm::vec3 n{std::sin(phi) * std::sin(theta), -std::cos(phi),
                          std::sin(phi) * std::cos(theta)};
        AddVertex(m, 0.5f * n, n, {u, v});
    });
    return m;
}

MeshData MakeCapsule(int segments, int capRings) {
    segments = std::max(segments, 3);
    capRings = std::max(capRings, 1);
    MeshData m;
    const float radius = 0.5f;
    const float halfBody = 0.5f;  // straight part spans y in [-0.5, 0.5]
    // The equator appears twice, once per cap. With capRings = 4 there are 10 vertex rows, and
    // rows 4 and 5 both have phi = pi / 2 but sit at y = -0.5 and 0.5, so the quads between them
    // form the straight body.
    const int rows = capRings * 2 + 1;
    AddGrid(m, segments, rows, [&](int c, int r) {
        const float u = static_cast<float>(c) / static_cast<float>(segments);
        const float theta = u * 2.0f * kPi;
        // Rows 0..capRings walk the bottom cap up to its equator, the rest the top cap.
        const bool top = r > capRings;
        const int capRow = top ? r - 1 : r;
        const float phi = static_cast<float>(capRow) / static_cast<float>(capRings * 2) * kPi;
        const glm::vec3 n{std::sin(phi) * std::sin(theta), -std::cos(phi),
                          std::sin(phi) * std::cos(theta)};
        const glm::vec3 p = radius * n + glm::vec3(0.0f, top ? halfBody : -halfBody, 0.0f);
        // Height runs from -1 to 1, so v rises evenly with y from 0 to 1 instead of following the
        // angle.
        AddVertex(m, p, n, {u, (p.y + 1.0f) * 0.5f});
    });
    return m;
}

MeshData MakeCylinder(int segments) {
    segments = std::max(segments, 3);
    MeshData m;
    const float radius = 0.5f;
    AddGrid(m, segments, 1, [&](int c, int r) {
        const float u = static_cast<float>(c) / static_cast<float>(segments);
        const float theta = u * 2.0f * kPi;
        const glm::vec3 n{std::sin(theta), 0.0f, std::cos(theta)};
        AddVertex(m, radius * n + glm::vec3(0.0f, r == 0 ? -1.0f : 1.0f, 0.0f), n,
                  {u, static_cast<float>(r)});
    });
    // The caps get their own rim vertices, as their normals point along y while those of the side
    // point outwards.
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 n{0.0f, side, 0.0f};
        const auto centre = static_cast<std::uint32_t>(m.positions.size());
        AddVertex(m, {0.0f, side, 0.0f}, n, {0.5f, 0.5f});
        for (int c = 0; c <= segments; ++c) {
            const float theta = static_cast<float>(c) / static_cast<float>(segments) * 2.0f * kPi;
            const float s = std::sin(theta), k = std::cos(theta);
            AddVertex(m, {radius * s, side, radius * k}, n, {0.5f + 0.5f * s, 0.5f + 0.5f * k});
        }
        for (int c = 0; c < segments; ++c) {
            // The rim has segments + 1 vertices, so i + 1 exists for the last slice too. Both caps
            // use the same order, and AddTriangle turns the ones that face the wrong way.
            const auto i = centre + 1 + static_cast<std::uint32_t>(c);
            AddTriangle(m, centre, i, i + 1);
        }
    }
    return m;
}

MeshData MakePlane() {
    MeshData m;
    constexpr int kCells = 10;
    AddGrid(m, kCells, kCells, [&](int c, int r) {
        const float u = static_cast<float>(c) / kCells;
        const float v = static_cast<float>(r) / kCells;
        // Maps 0..1 to -5..5, which makes each of the 100 cells one unit wide.
        AddVertex(m, {u * 10.0f - 5.0f, 0.0f, v * 10.0f - 5.0f}, {0.0f, 1.0f, 0.0f}, {u, v});
    });
    return m;
}

}  // namespace zorvi
