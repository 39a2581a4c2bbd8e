#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace zorvi {

// Names a mesh uploaded to a renderer; 0 is never a valid mesh.
using MeshHandle = std::uint32_t;
// Names a texture uploaded to a renderer; 0 means "no texture".
using TextureHandle = std::uint32_t;

// Perspective camera in the left-handed world: it looks along its own +z with +y up.
struct RenderCamera {
    glm::vec3 position{0.0f, 1.0f, -10.0f};      // world position
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // world rotation (w, x, y, z)
    float fieldOfView = 60.0f;                   // vertical, in degrees
    float nearClip = 0.3f;                       // distance to the near plane
    float farClip = 1000.0f;                     // distance to the far plane
    int viewportWidth = 1280;                    // target size in pixels
    int viewportHeight = 720;                    // target size in pixels
};

// Vertical sky gradient.
struct SkyLook {
    glm::vec3 horizon{0.80f, 0.88f, 0.95f};  // colour at and below the horizon
    glm::vec3 zenith{0.35f, 0.58f, 0.88f};   // colour straight up
};

// The one directional light.
struct SunLight {
    glm::vec3 direction{0.4f, -0.8f, 0.45f};  // direction the light travels (towards the ground)
    glm::vec3 colour{1.0f, 0.96f, 0.88f};     // colour times intensity
};

// Linear distance fog; disabled when end <= start.
struct FogLook {
    glm::vec3 colour{0.80f, 0.88f, 0.95f};  // colour far objects fade to
    float start = 40.0f;                    // distance where fog begins
    float end = 160.0f;                     // distance where everything is fog
};

// The endless ground plane with a world-anchored checker, so that motion over it shows.
struct GroundDraw {
    bool visible = true;                        // false hides the ground
    float height = 0.0f;                        // world y of the plane
    glm::vec3 colourA{0.55f, 0.72f, 0.45f};     // first checker colour
    glm::vec3 colourB{0.50f, 0.67f, 0.41f};     // second checker colour
    glm::vec3 lineColour{0.44f, 0.60f, 0.37f};  // grid line colour
    float cellSize = 2.0f;                      // checker cell edge, in units
};

// One mesh instance; drawn transparent (sorted, after opaque ones) when colour.a < 1.
struct MeshDraw {
    MeshHandle mesh = 0;          // from Renderer::CreateMesh
    glm::mat4 world{1.0f};        // local-to-world matrix (unused for a skinned mesh)
    glm::vec4 colour{1.0f};       // RGBA tint, 0..1
    bool unlit = false;           // true shows the flat colour without lighting
    bool castsBlobShadow = true;  // casts a shadow: into the shadow map, or a soft disc on y = 0
    TextureHandle texture = 0;    // base colour texture (multiplied by colour); 0 for none
    glm::vec3 emissive{0.0f};     // light of its own, added after lighting
    bool doubleSided = false;     // true draws back faces too
    // A skinned mesh's joints: RenderFrame::joints[firstJoint ...] (its joint matrices, each
    // the joint's world matrix times its inverse bind matrix); -1 for a rigid mesh.
    int firstJoint = -1;
    int jointCount = 0;
};

// How the world's shadows are drawn.
enum class ShadowQuality {
    Automatic,  // a shadow map on a GPU, blobs on a rasteriser that runs on the CPU
    Map,        // a directional shadow map with filtered edges
    Blob,       // a soft disc under each caster
};

// A camera-facing round sprite.
struct ParticleDraw {
    glm::vec3 position{0.0f};  // world centre
    float size = 0.2f;         // diameter in units
    glm::vec4 colour{1.0f};    // RGBA, 0..1
    bool additive = false;     // true adds light instead of blending
};

// Pixel rectangle with its origin at the bottom-left of the screen.
struct PixelRect {
    float x = 0.0f;       // left edge
    float y = 0.0f;       // bottom edge
    float width = 0.0f;   // extent to the right
    float height = 0.0f;  // extent upwards
};

// Horizontal text alignment inside its rectangle.
enum class HAlign { Left, Centre, Right };
// Vertical text alignment inside its rectangle.
enum class VAlign { Top, Middle, Bottom };

// A flat, rounded, round or textured screen rectangle.
struct UiQuad {
    PixelRect rect;                        // pixels, origin bottom-left
    glm::vec4 colour{1.0f};                // RGBA, multiplies the texture
    float cornerRadius = 0.0f;             // pixels; clamped to half the shorter side
    bool circle = false;                   // true draws the largest circle centred in the rect
    TextureHandle texture = 0;             // 0 for a flat colour
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  // texture (u0, v0) at bottom-left, (u1, v1) at top-right
};

// A run of UTF-8 text laid out inside a rectangle; lines break at '\n' and, if asked, at words.
struct UiText {
    std::string text;              // UTF-8
    PixelRect rect;                // pixels, origin bottom-left
    float fontSize = 16.0f;        // em size in pixels
    glm::vec4 colour{1.0f};        // RGBA
    HAlign hAlign = HAlign::Left;  // placement of each line
    VAlign vAlign = VAlign::Top;   // placement of the block of lines
    bool bold = false;             // bold face
    bool wrap = true;              // break lines wider than the rect at spaces
};

// One screen-space item; the list is drawn in order, later items on top.
using UiItem = std::variant<UiQuad, UiText>;

// Everything one frame shows; the engine fills it each frame and hands it to Renderer::Draw.
struct RenderFrame {
    RenderCamera camera;                     // viewpoint and target size
    SkyLook sky;                             // background gradient
    SunLight sun;                            // directional light
    glm::vec3 ambient{0.42f, 0.45f, 0.52f};  // light reaching every surface
    FogLook fog;                             // distance fade
    GroundDraw ground;                       // endless checker plane
    std::vector<MeshDraw> meshes;            // world geometry
    std::vector<glm::mat4> joints;           // skinned meshes' joint matrices (uploaded once)
    glm::vec3 shadowFocus{0.0f};             // the middle of the shadow map's ground area
    std::vector<ParticleDraw> particles;     // sprites
    std::vector<UiItem> ui;                  // screen overlay, in drawing order

    // Empties the per-frame lists and keeps camera, sky, light and fog settings.
    void ClearDraws();
    // Appends a flat (optionally rounded) screen rectangle and returns it for tweaks.
    UiQuad& AddQuad(const PixelRect& rect, const glm::vec4& colour, float cornerRadius = 0.0f);
    // Appends a text run and returns it for tweaks.
    UiText& AddText(std::string text, const PixelRect& rect, float fontSize,
                    const glm::vec4& colour, HAlign h = HAlign::Left, VAlign v = VAlign::Top);
};

// World-to-camera matrix of a camera looking along its +z.
glm::mat4 ViewMatrix(const RenderCamera& camera);
// Camera-to-clip matrix (OpenGL depth range) keeping +x on the right of the picture.
glm::mat4 ProjectionMatrix(const RenderCamera& camera);
// Pixel position (origin bottom-left) and view depth of a world point; depth <= 0 means behind.
glm::vec3 WorldToScreen(const RenderCamera& camera, const glm::vec3& world);

}  // namespace zorvi
