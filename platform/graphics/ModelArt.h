// The modelled art: which model draws which scene or template object (assets/models/art.json),
// its nodes and joints bound to the owner's objects by name, and the draws that follow them.
// It only reads the scene: nothing of it is in a state dump.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/graphics/Model.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/Renderer.h"

namespace zorvi {

/// One entry of art.json.
struct ArtEntry {
    std::string model;
    std::string scene;                 // with `objects`: owners in that scene
    std::vector<std::string> objects;  // paths in the scene
    std::string templateName;          // or: every copy of this template
    std::string as;                    // the node name standing for the owner ("": its name)
    std::vector<std::string> hide;     // paths below the owner whose primitives are not drawn
    bool ground = true;                // false hides the checker ground while it draws
    bool shadows = true;               // false: its parts cast no shadow
};

/// art.json's entries; none when the file is absent. The fault names the faulty key.
Result<std::vector<ArtEntry>> ReadArtFile(const std::string& path);

/// A model's nodes bound to one owner's objects.
struct ArtBinding {
    std::vector<ObjectRef> parts;                // by node: the object a rigid part follows
    std::vector<std::vector<ObjectRef>> joints;  // by skin: the object each joint follows
    std::vector<ObjectRef> hidden;               // the roots of the hidden primitives
};

/// Binds `model`'s nodes and joints to `owner` and its descendants as `entry` says; throws
/// DataError naming the model's file and the node or joint whose name the owner lacks.
Result<ArtBinding> BindModel(const Model& model, const ArtEntry& entry, Object& owner);

class ModelArt {
public:
    /// Off: nothing is drawn of the models and every primitive draws.
    void SetEnabled(bool on) { enabled_ = on; }
    bool Enabled() const { return enabled_; }

    /// What the renderer holds goes; the next frame uploads again to the new one.
    void SetRenderer(Renderer* renderer);

    /// Adds this frame's model draws to `frame` (joint matrices in frame.joints) and fills
    /// `hidden` with the objects whose MeshRenderers the models replace.
    void Collect(Engine& engine, RenderFrame& frame, std::set<const Object*>& hidden);

    /// The entries read from art.json (read on first use); for checks and tests.
    const std::vector<ArtEntry>& Entries(Engine& engine);
    /// The model of that name, read on first use; null (and logged once) when faulty.
    const Model* ModelNamed(Engine& engine, const std::string& name);

private:
    struct Gpu {
        std::vector<std::vector<MeshHandle>> parts;  // by mesh, by primitive
        std::vector<TextureHandle> images;
    };
    struct Loaded {
        std::unique_ptr<Model> model;  // null when faulty
        std::unique_ptr<Gpu> gpu;      // made when a renderer first draws it
    };
    struct Bound {
        ArtBinding binding;
        std::uint64_t frame = 0;  // the frame it was last used in
        bool failed = false;
    };

    Gpu& GpuFor(Engine& engine, const Model& model, Loaded& loaded);
    void Draw(const Model& model, Gpu* gpu, const ArtEntry& entry, Object& owner,
              const ArtBinding& binding, RenderFrame& frame);
    void Owners(Engine& engine, const ArtEntry& entry, std::vector<Object*>& out) const;

    bool enabled_ = true;
    bool entriesRead_ = false;
    Renderer* renderer_ = nullptr;
    std::vector<ArtEntry> entries_;
    std::map<std::string, Loaded> models_;
    std::map<std::pair<std::size_t, std::uint64_t>, Bound> bound_;  // by entry and owner id
    std::set<std::size_t> reported_;  // entries whose binding fault is logged
    std::uint64_t frames_ = 0;
};

}  // namespace zorvi
