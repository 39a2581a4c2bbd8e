// The draw step: turns the scene into a frame description for whichever renderer is attached.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/graphics/ModelArt.h"
#include "platform/render/MeshData.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/Renderer.h"

namespace zorvi {

/// A mesh from assets/meshes/<name>.json: {"positions": [[x, y, z]...], "normals": [...],
/// "uvs": [[u, v]...], "indices": [i...]}, or where the file is at fault.
Result<MeshData> LoadMeshFile(Engine& engine, const std::string& name);

/// How finely a built-in round shape (sphere, capsule, cylinder) is cut for an object `pixels`
/// tall on screen: 0, the finest (32 segments round), for 96 pixels and more; 1 (16) from 24;
/// 2 (8) below that. A bullet a few pixels across needs no thousand triangles.
int RoundDetailFor(float pixels);

/// Builds the RenderFrame each drawing tick (camera, environment, meshes, particles, overlays)
/// and hands it to the renderer; without a renderer it only builds it (tests read it).
class RenderSystem : public Subsystem {
public:
    using OverlayFn = std::function<void(Engine&, RenderFrame&)>;

    void SetRenderer(Renderer* renderer);
    Renderer* GetRenderer() const { return renderer_; }
    /// Something drawn on top of the world, such as the user interface; called in order.
    void AddOverlay(OverlayFn overlay) { overlays_.push_back(std::move(overlay)); }
    /// Called when a picture is wanted and no renderer is attached yet (creates one lazily).
    void SetRendererFactory(std::function<Renderer*()> factory) { factory_ = std::move(factory); }

    /// A mesh by the names MeshRenderer takes (round shapes at their middle detail), for what
    /// is drawn without an object; 0 without a renderer.
    MeshHandle BuiltInMesh(Engine& engine, const std::string& name);

    /// The modelled art (assets/models/art.json); off, the primitive meshes draw.
    ModelArt& Art() { return art_; }

    /// Fills `frame` from the engine's scene.
    void BuildFrame(Engine& engine, RenderFrame& frame);

    void DrawPhase(Engine& engine) override;
    bool CapturePicture(Engine& engine, const std::string& file) override;

private:
    MeshHandle MeshFor(Engine& engine, const std::string& name);
    // A built-in sphere, capsule or cylinder at a detail of RoundDetailFor.
    MeshHandle RoundMeshFor(int shape, int detail);

    Renderer* renderer_ = nullptr;
    std::function<Renderer*()> factory_;
    std::vector<OverlayFn> overlays_;
    std::map<std::string, MeshHandle> meshes_;
    std::map<std::pair<int, int>, MeshHandle> roundMeshes_;  // by shape and detail
    RenderFrame frame_;
    ModelArt art_;
    std::set<const Object*> hidden_;  // objects whose primitives the models replace
    int64_t drawnTick_ = -1;          // the tick last drawn with a renderer
};

}  // namespace zorvi
