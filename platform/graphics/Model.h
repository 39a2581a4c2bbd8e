// A model read from a glTF 2.0 binary file: meshes, materials, images, nodes and skins, checked
// to be safe to draw. Nothing here needs a GPU; textures stay encoded until one asks for them.
#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include <glm/glm.hpp>

#include "platform/log/Result.h"
#include "platform/render/MeshData.h"

namespace zorvi {

/// A PNG kept as it is in the file, with the size its header gives.
struct ModelImage {
    std::vector<std::uint8_t> png;
    int width = 0, height = 0;
};

struct ModelMaterial {
    glm::vec4 baseColour{0.8f, 0.8f, 0.8f, 1.0f};
    int baseImage = -1;  // into Model::images
    bool repeat = true;  // the texture repeats (else clamps) past uv 0..1
    glm::vec3 emissive{0.0f};
    bool doubleSided = false;
    bool blend = false;  // drawn transparent
};

/// One primitive of a mesh: triangles with one material.
struct ModelPart {
    MeshData mesh;
    int material = -1;  // into Model::materials; -1 for the default grey
};

struct ModelNode {
    std::string name;
    int mesh = -1;  // into Model::meshes
    int skin = -1;  // into Model::skins
};

struct ModelSkin {
    std::vector<int> joints;  // node indices
    std::vector<glm::mat4> inverseBind;
};

struct Model {
    std::string file;  // as faults name it
    std::vector<ModelNode> nodes;
    std::vector<std::vector<ModelPart>> meshes;
    std::vector<ModelMaterial> materials;
    std::vector<ModelImage> images;
    std::vector<ModelSkin> skins;
};

/// Limits a model file is held to (docs/data-formats.md).
constexpr std::size_t kMaxModelFileBytes = 32u << 20;
constexpr int kMaxModelVertices = 65536;
constexpr int kMaxModelJoints = 256;
constexpr int kMaxModelNodes = 1024;
constexpr int kMaxModelTextureSide = 512;

/// Reads a .glb from memory; `file` names it in faults. The fault (file, a JSON pointer into the
/// file's JSON or "byte N", what was expected) is anything it cannot draw safely.
Result<Model> ReadModel(const std::string& file, const std::vector<std::uint8_t>& bytes);

/// The same from a file on disk (refused when missing, not a regular file, or too large).
Result<Model> ReadModelFile(const std::string& path);

}  // namespace zorvi
