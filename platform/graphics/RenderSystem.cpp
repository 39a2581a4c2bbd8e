/*
 * Builds a frame description from the scene and passes it to the attached renderer, loading meshes
 * from JSON as they are first needed. BuildFrame settles the camera and surroundings, lets the
 * modelled art add its part and say which objects it replaces, then adds the remaining meshes, the
 * particles and the overlays. Mesh handles are cached by name, or by shape and detail for round
 * shapes, whose detail follows their size on screen. DrawPhase records the tick it drew, so that
 * CapturePicture can reuse that drawing instead of repeating it.
 */
#include "platform/graphics/RenderSystem.h"

#include <algorithm>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SceneBuilder.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Visuals.h"
#include "platform/render/MeshData.h"
#include "platform/render/Png.h"

namespace zorvi {

// Faults raised while reading the arrays arrive as DataError and leave as an error Result, so a
// caller checks the Result for a bad file and needs no catch of its own for them.
Result<MeshData> LoadMeshFile(Engine& engine, const std::string& name) {
    const std::string path = engine.DataPath("meshes", name);
    Result<Json> read = SceneBuilder::ReadJsonFile(path);
    if (!read) return read.Error();
    const Json& doc = read.Value();
    MeshData mesh;
    try {
        LoadContext ctx(engine, path);
        auto list = [&](const char* key, int width) {
            LoadContext::Step step(ctx, key);
            if (!doc.is_object() || !doc.contains(key) || !doc[key].is_array())
                ctx.Fail("an array of " + std::to_string(width) + "-number items");
            return doc[key];
        };
        for (const Json& p : list("positions", 3))
            mesh.positions.push_back(detail::LoadVector<3>(p, ctx));
        for (const Json& n : list("normals", 3))
            mesh.normals.push_back(detail::LoadVector<3>(n, ctx));
        for (const Json& u : list("uvs", 2)) mesh.uvs.push_back(detail::LoadVector<2>(u, ctx));
        for (const Json& i : list("indices", 1)) {
            LoadContext::Step step(ctx, "indices");
            if (!i.is_number_unsigned()) ctx.Fail("vertex indices (whole numbers of 0 or more)");
            mesh.indices.push_back(i.get<uint32_t>());
        }
    } catch (const DataError& e) {
        return e.AsFault();
    }
    // The loops above check each item by itself. Faults between the arrays, such as an index past
    // the last vertex, show up once the whole mesh is read.
    if (const std::string_view problem = mesh.Problem(); !problem.empty())
        return Fault::Expected(path, "", "a drawable mesh (" + std::string(problem) + ")");
    return mesh;
}

// Handles belong to the renderer that made them, so both caches are emptied and meshes are created
// again on next use. This also drops the zeros cached while no renderer was attached, which would
// otherwise keep those meshes undrawn.
void RenderSystem::SetRenderer(Renderer* renderer) {
    renderer_ = renderer;
    art_.SetRenderer(renderer);
    meshes_.clear();
    roundMeshes_.clear();
}

namespace {
// The built-in round shapes: how far each reaches from its centre, and its mesh at a detail.
struct RoundShape {
    const char* name;
    float reach;
    MeshData (*make)(int detail);
};
// Each detail level halves the counts by a shift: a sphere is cut 32 by 16, then 16 by 8, then 8
// by 4. Reach is in the mesh's own units, before the object's scale.
const RoundShape kRoundShapes[] = {
    {"sphere", 0.5f, [](int d) { return MakeSphere(32 >> d, 16 >> d); }},
    {"capsule", 1.0f, [](int d) { return MakeCapsule(32 >> d, 8 >> d); }},
    {"cylinder", 1.0f, [](int d) { return MakeCylinder(32 >> d); }},
};

// Index into kRoundShapes, or -1.
int RoundShapeNamed(const std::string& name) {
    for (size_t i = 0; i < std::size(kRoundShapes); ++i)
        if (name == kRoundShapes[i].name) return int(i);
    return -1;
}

// How tall an object spanning `reach` around its centre appears, in pixels; huge when the
// camera is inside it or it lies behind.
float PixelsTall(const glm::mat4& view, float projectionScale, int viewportHeight,
                 const glm::mat4& world, float reach) {
    // The longest axis of the world matrix stands for the whole object, so a stretched shape is
    // judged by its largest side and isn't cut too coarsely.
    const float scale =
        std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                  glm::length(glm::vec3(world[2]))});
    const float radius = reach * scale;
    const float depth = (view * world[3]).z;
    // Written as a negation so that a NaN depth also counts as huge and gets the finest cut.
    if (!(depth > radius)) return std::numeric_limits<float>::max();
    // A sphere of radius 0.5 at depth 10, with a 60 degree view (scale about 1.732) and 720
    // pixels, gives 0.5 * 1.732 / 10 * 720, about 62 pixels, which is detail 1.
    return radius * projectionScale / depth * static_cast<float>(viewportHeight);
}
}  // namespace

int RoundDetailFor(float pixels) {
    if (!(pixels < 96.0f)) return 0;  // NaN too: when in doubt, the finest
    return pixels >= 24.0f ? 1 : 2;
}

// Looks a mesh up by name and creates it on the first request. A result of 0 is cached as well, so
// a bad file isn't read again each frame; a mended one is picked up after the next SetRenderer.
// With no renderer, no file is read.
MeshHandle RenderSystem::MeshFor(Engine& engine, const std::string& name) {
    auto it = meshes_.find(name);
    if (it != meshes_.end()) return it->second;
    MeshHandle handle = 0;
    if (renderer_) {
        MeshData data;
        if (name == "box")
            data = MakeBox();
        else if (name == "plane")
            data = MakePlane();
        else if (Result<MeshData> loaded = LoadMeshFile(engine, name))
            data = std::move(loaded).Value();
        else
            engine.Log().Write(LogKind::Error,
                               "mesh \"" + name + "\" not loaded: " + loaded.Error().message);
        if (!data.positions.empty()) handle = renderer_->CreateMesh(data);
    }
    meshes_[name] = handle;  // a faulty mesh is reported once, then simply not drawn
    return handle;
}

// Shape indexes kRoundShapes unchecked, so callers rule out the -1 of RoundShapeNamed first.
MeshHandle RenderSystem::RoundMeshFor(int shape, int detail) {
    auto it = roundMeshes_.find({shape, detail});
    if (it != roundMeshes_.end()) return it->second;
    const MeshHandle handle =
        renderer_ ? renderer_->CreateMesh(kRoundShapes[shape].make(detail)) : 0;
    roundMeshes_[{shape, detail}] = handle;
    return handle;
}

MeshHandle RenderSystem::BuiltInMesh(Engine& engine, const std::string& name) {
    const int round = RoundShapeNamed(name);
    return round < 0 ? MeshFor(engine, name) : RoundMeshFor(round, 1);
}

// Camera and environment values are written when the scene has those components; otherwise this
// function leaves those fields of the frame as they were. The viewport is set before the
// projection matrix is taken from the frame's camera below.
void RenderSystem::BuildFrame(Engine& engine, RenderFrame& frame) {
    frame.ClearDraws();
    const Screen& screen = engine.Screen();
    frame.camera.viewportWidth = screen.width;
    frame.camera.viewportHeight = screen.height;
    if (Camera* camera = Camera::Main(engine)) {
        frame.camera.position = camera->GetObject().Position();
        frame.camera.rotation = camera->GetObject().Rotation();
        frame.camera.fieldOfView = camera->fieldOfView;
        frame.camera.nearClip = camera->nearClipPlane;
        frame.camera.farClip = camera->farClipPlane;
    }
    frame.ground.visible = true;  // unless the scene or a model says otherwise
    if (Environment* env = engine.FindObjectOfType<Environment>()) {
        frame.sky.horizon = env->skyHorizon;
        frame.sky.zenith = env->skyZenith;
        frame.sun.direction = env->sunDirection;
        frame.sun.colour = env->sunColour;
        frame.ambient = env->ambient;
        frame.fog.colour = env->fogColour;
        frame.fog.start = env->fogStart;
        frame.fog.end = env->fogEnd;
        frame.ground.visible = env->showGround;
        frame.ground.colourA = env->groundColourA;
        frame.ground.colourB = env->groundColourB;
        frame.ground.lineColour = env->groundLines;
        frame.ground.cellSize = env->groundCell;
    }
    {
        // The shadow map covers the ground where the camera looks, a little ahead of it.
        const glm::vec3 forward = glm::normalize(frame.camera.rotation) * glm::vec3(0, 0, 1);
        // The offset keeps just the level part of the view direction: 10 units ahead when looking
        // level, 5 when pitched 60 degrees down, and none when looking straight down.
        frame.shadowFocus = frame.camera.position + glm::vec3(forward.x, 0, forward.z) * 10.0f;
        frame.shadowFocus.y = frame.ground.height;
    }
    const glm::mat4 view = ViewMatrix(frame.camera);
    const float projectionScale = ProjectionMatrix(frame.camera)[1][1];
    // Runs after the environment, so that a model's say on the ground isn't overwritten, and
    // before the mesh loop, which reads hidden_.
    art_.Collect(engine, frame, hidden_);
    // Walks up the parents, so replacing an object also removes the primitives of everything
    // beneath it. The walk is skipped while nothing is hidden.
    const auto replaced = [&](const Object* o) {
        for (; o && !hidden_.empty(); o = o->Parent())
            if (hidden_.count(o)) return true;
        return false;
    };
    for (MeshRenderer* m : engine.FindObjectsOfType<MeshRenderer>()) {
        if (!m->Enabled() || replaced(&m->GetObject())) continue;
        MeshDraw draw;
        draw.world = m->GetObject().LocalToWorld();
        const int round = RoundShapeNamed(m->mesh);
        draw.mesh = round < 0 ? MeshFor(engine, m->mesh)
                              : RoundMeshFor(round, RoundDetailFor(PixelsTall(
                                                        view, projectionScale, screen.height,
                                                        draw.world, kRoundShapes[round].reach)));
        draw.colour = m->colour;
        draw.unlit = m->unlit;
        draw.castsBlobShadow = m->castShadow;
        frame.meshes.push_back(draw);
    }
    for (ParticleBurst* b : engine.FindObjectsOfType<ParticleBurst>()) {
        if (!b->Enabled()) continue;
        for (const ParticleBurst::Particle& p : b->Particles()) {
            // With a lifetime of 0 even a newborn particle is skipped here, before the burst's own
            // Update clears it.
            if (p.age >= b->lifetime) continue;
            // Runs from 0 at birth towards 1 at the end; halfway through, a particle has three
            // quarters of its size and an even mix of both colours.
            const float t = b->lifetime > 0 ? p.age / b->lifetime : 1.0f;
            frame.particles.push_back({p.position, b->size * (1.0f - 0.5f * t),
                                       glm::mix(b->startColour, b->endColour, t), b->additive});
        }
    }
    // Overlays run last, in the order they were added, so each can draw over the world and over
    // the overlays before it.
    for (const OverlayFn& overlay : overlays_) overlay(engine, frame);
}

void RenderSystem::DrawPhase(Engine& engine) {
    BuildFrame(engine, frame_);
    if (!renderer_) return;
    renderer_->Draw(frame_);
    // Set after a real draw, not after a mere build, since CapturePicture takes a matching tick to
    // mean there are pixels to read.
    drawnTick_ = engine.Clock().tick;
}

// Returns false when there is no renderer, even after asking the factory. A renderer the factory
// makes stays attached for later ticks.
bool RenderSystem::CapturePicture(Engine& engine, const std::string& file) {
    if (!renderer_ && factory_) SetRenderer(factory_());
    if (!renderer_) return false;
    // The picture is of this tick: draw it now unless the draw step already did.
    if (drawnTick_ != engine.Clock().tick) DrawPhase(engine);
    const int w = engine.Screen().width, h = engine.Screen().height;
    const std::vector<uint8_t> pixels = renderer_->ReadPixels(w, h);
    std::string error;
    if (!SavePng(file, w, h, pixels, &error)) {
        engine.Log().Write(LogKind::Error, "cannot write the picture " + file + ": " + error);
        return true;  // handled, though it failed; the log says why
    }
    return true;
}

}  // namespace zorvi
