/*
 * Adds glTF models to a frame on behalf of scene objects: reads a list of entries, finds the owner
 * objects of each, ties model nodes and joints to objects by name, and emits mesh draws. Collect
 * drives all of this, and entries, models, GPU handles and bindings are made at first need and
 * kept. Reading and binding throw DataError inside and hand a Result to callers. A model or
 * binding that fails is logged and skipped, so the other entries still draw.
 */
#include "platform/graphics/ModelArt.h"

#include <sys/stat.h>

#include "platform/core/SceneBuilder.h"
#include "platform/render/Png.h"

namespace zorvi {

namespace {

// The first object below `root` named `name`, depth first in child order.
Object* Below(Object& root, const std::string& name) {
    for (Object* child : root.Children()) {
        if (child->Name() == name) return child;
        if (Object* found = Below(*child, name)) return found;
    }
    return nullptr;
}

// Resolves a model's name to an object. The owner answers to entry.as when that is set, otherwise
// to its own name; a name with a slash goes to owner.Find as a path, and a plain one is searched
// for at any depth.
Object* Bound(Object& owner, const ArtEntry& entry, const std::string& name) {
    if (name == (entry.as.empty() ? owner.Name() : entry.as)) return &owner;
    if (name.find('/') != std::string::npos) return owner.Find(name);
    return Below(owner, name);
}

}  // namespace

namespace {

std::vector<ArtEntry> ReadArtFileOrThrow(const std::string& path) {
    struct stat info {};
    // A file that stat cannot reach yields no entries instead of a fault, so having no art file is
    // valid.
    if (::stat(path.c_str(), &info) != 0) return {};
    Result<Json> read = SceneBuilder::ReadJsonFile(path);
    if (!read) throw DataError(read.Error());
    const Json& doc = *read;
    // Always throws, which is why the code after a check may rely on what it checked. For the
    // third entry a bad "hide" is placed at /models/2/hide.
    const auto fail = [&](const std::string& place, const std::string& expected) {
        throw DataError(path, place, expected);
    };
    if (!doc.is_object()) fail("", "an object with \"models\"");
    for (const auto& [key, value] : doc.items())
        if (key != "models" && key != "comment") fail("/" + key, "only \"models\" and \"comment\"");
    if (!doc.contains("models") || !doc["models"].is_array())
        fail("/models", "an array of the models and their owners");
    std::vector<ArtEntry> entries;
    const Json& list = doc["models"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = "/models/" + std::to_string(i);
        const Json& e = list[i];
        if (!e.is_object()) fail(at, "an object");
        ArtEntry entry;
        const auto text = [&](const char* key, std::string& out, bool required) {
            if (!e.contains(key)) {
                if (required) fail(at + "/" + key, "a name");
                return;
            }
            // An empty name is refused, so later code can read an empty entry.as or entry.scene as
            // "not given".
            if (!e[key].is_string() || e[key].get<std::string>().empty())
                fail(at + "/" + key, "a name");
            out = e[key].get<std::string>();
        };
        const auto texts = [&](const char* key, std::vector<std::string>& out) {
            if (!e.contains(key) || !e[key].is_array()) fail(at + "/" + key, "an array of paths");
            for (std::size_t k = 0; k < e[key].size(); ++k) {
                if (!e[key][k].is_string())
                    fail(at + "/" + key + "/" + std::to_string(k), "a path");
                out.push_back(e[key][k].get<std::string>());
            }
        };
        const auto flag = [&](const char* key, bool& out) {
            if (!e.contains(key)) return;
            if (!e[key].is_boolean()) fail(at + "/" + key, "true or false");
            out = e[key].get<bool>();
        };
        for (const auto& [key, value] : e.items()) {
            static const std::set<std::string> kKeys = {"model",    "scene",   "objects",
                                                        "template", "as",      "hide",
                                                        "ground",   "shadows", "comment"};
            if (!kKeys.count(key))
                fail(at + "/" + key,
                     "one of model, scene, objects, template, as, hide, ground, shadows, comment");
        }
        text("model", entry.model, true);
        // Equal answers mean both keys or neither. Exactly one must be there, since Owners later
        // chooses its branch by whether scene is empty.
        if (e.contains("scene") == e.contains("template"))
            fail(at, "either \"scene\" with \"objects\" or \"template\"");
        if (e.contains("scene")) {
            text("scene", entry.scene, true);
            texts("objects", entry.objects);
        } else {
            text("template", entry.templateName, true);
            if (e.contains("objects")) fail(at + "/objects", "no objects beside a template");
        }
        text("as", entry.as, false);
        texts("hide", entry.hide);
        flag("ground", entry.ground);
        flag("shadows", entry.shadows);
        entries.push_back(std::move(entry));
    }
    return entries;
}

ArtBinding BindModelOrThrow(const Model& model, const ArtEntry& entry, Object& owner) {
    ArtBinding b;
    const auto need = [&](const std::string& place, const std::string& name) {
        Object* o = Bound(owner, entry, name);
        if (!o)
            throw DataError(model.file, place,
                            "an object named \"" + name + "\" at or below " + owner.Path());
        return ObjectRef(o);
    };
    // Both lists are sized by the model's own indices, so Draw can look up parts by node number
    // and joints by skin number.
    b.parts.resize(model.nodes.size());
    b.joints.resize(model.skins.size());
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& node = model.nodes[i];
        if (node.mesh < 0) continue;
        if (node.skin < 0) {
            b.parts[i] = need("/nodes/" + std::to_string(i) + "/name", node.name);
        } else if (b.joints[std::size_t(node.skin)].empty()) {
            // Several nodes may share a skin; its joints are looked up for the first of them, and
            // the non-empty list skips the rest. The order follows skin.joints, because Draw pairs
            // entry j with inverseBind[j].
            const ModelSkin& skin = model.skins[std::size_t(node.skin)];
            for (std::size_t j = 0; j < skin.joints.size(); ++j)
                b.joints[std::size_t(node.skin)].push_back(
                    need("/skins/" + std::to_string(node.skin) + "/joints/" + std::to_string(j),
                         model.nodes[std::size_t(skin.joints[j])].name));
        }
    }
    for (const std::string& path : entry.hide) {
        Object* o = path.empty() ? &owner : owner.Find(path);
        if (!o)
            throw DataError(model.file, "",
                            "\"" + path + "\" below " + owner.Path() + " (art.json hides it)");
        b.hidden.emplace_back(o);
    }
    return b;
}

}  // namespace

// Handles belong to the renderer that made them, so a change drops them all while the parsed
// models stay; GpuFor makes new ones when Collect next draws with a renderer.
void ModelArt::SetRenderer(Renderer* renderer) {
    renderer_ = renderer;
    for (auto& [name, loaded] : models_) loaded.gpu.reset();
}

Result<std::vector<ArtEntry>> ReadArtFile(const std::string& path) {
    try {
        return ReadArtFileOrThrow(path);
    } catch (const DataError& e) {
        return e.AsFault();
    }
}

Result<ArtBinding> BindModel(const Model& model, const ArtEntry& entry, Object& owner) {
    try {
        return BindModelOrThrow(model, entry, owner);
    } catch (const DataError& e) {
        return e.AsFault();
    }
}

const std::vector<ArtEntry>& ModelArt::Entries(Engine& engine) {
    if (entriesRead_) return entries_;
    // Set before reading, so a bad file is logged once and not read again on every frame; the list
    // then stays empty.
    entriesRead_ = true;
    Result<std::vector<ArtEntry>> read = ReadArtFile(engine.DataPath("models", "art"));
    if (read)
        entries_ = std::move(read).Value();
    else
        engine.Log().Write(LogKind::Error, "the modelled art is off: " + read.Error().message);
    return entries_;
}

const Model* ModelArt::ModelNamed(Engine& engine, const std::string& name) {
    // The slot stays in the map even when loading fails. A null model therefore means "tried and
    // failed", and later calls return it without reading or logging again.
    auto [it, fresh] = models_.try_emplace(name);
    if (fresh) {
        const std::string path = engine.DataPath("models", name, ".glb");
        Result<Model> read =
            path.empty()
                ? Result<Model>(Fault::Expected("assets/models/" + name, "", "a plain model name"))
                : ReadModelFile(path);
        if (read)
            it->second.model = std::make_unique<Model>(std::move(read).Value());
        else
            engine.Log().Write(LogKind::Error,
                               "model \"" + name + "\" not drawn: " + read.Error().message);
    }
    return it->second.model.get();
}

// Needs renderer_ to be set, which Collect checks first. The handle lists mirror model.meshes and
// model.images index for index, which lets Draw use the model's numbers on them.
ModelArt::Gpu& ModelArt::GpuFor(Engine& engine, const Model& model, Loaded& loaded) {
    if (loaded.gpu) return *loaded.gpu;
    loaded.gpu = std::make_unique<Gpu>();
    Gpu& gpu = *loaded.gpu;
    for (const auto& parts : model.meshes) {
        auto& handles = gpu.parts.emplace_back();
        for (const ModelPart& part : parts) handles.push_back(renderer_->CreateMesh(part.mesh));
    }
    // Decoded here, the first time a renderer draws the model: a headless run never pays.
    std::vector<bool> repeat(model.images.size(), true);
    // Wrapping is set per texture but stored per material, so when materials share an image the
    // last one decides.
    for (const ModelMaterial& m : model.materials)
        if (m.baseImage >= 0) repeat[std::size_t(m.baseImage)] = m.repeat;
    for (std::size_t i = 0; i < model.images.size(); ++i) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        std::string fault;
        TextureHandle t = 0;
        if (DecodePng(model.images[i].png, kMaxModelTextureSide, &w, &h, &rgba, &fault))
            t = renderer_->CreateTexture(w, h, rgba, repeat[i]);
        else
            engine.Log().Write(LogKind::Error, model.file + ": at /images/" + std::to_string(i) +
                                                   ": " + fault + "; drawing its colour");
        // Pushed even when decoding failed: the 0 keeps later images at their index, and Draw then
        // passes texture 0 with the base colour.
        gpu.images.push_back(t);
    }
    return gpu;
}

void ModelArt::Owners(Engine& engine, const ArtEntry& entry, std::vector<Object*>& out) const {
    out.clear();
    if (!entry.scene.empty()) {
        if (engine.ActiveSceneName() != entry.scene) return;
        for (const std::string& path : entry.objects)
            if (Object* o = engine.FindByPath(path)) out.push_back(o);
        return;
    }
    for (const auto& o : engine.Objects())
        if (o->CopiedFrom() == entry.templateName && !o->DestroyRequested()) out.push_back(o.get());
}

void ModelArt::Draw(const Model& model, Gpu* gpu, const ArtEntry& entry, Object& owner,
                    const ArtBinding& binding, RenderFrame& frame) {
    // Adds one draw for each part of the mesh. A firstJoint of -1 with jointCount 0 marks a rigid
    // mesh.
    const auto emit = [&](std::size_t meshIndex, const glm::mat4& world, int firstJoint,
                          int jointCount) {
        const auto& parts = model.meshes[meshIndex];
        for (std::size_t p = 0; p < parts.size(); ++p) {
            MeshDraw d;
            // Without a renderer the draws are still recorded, with 0 for mesh and texture.
            d.mesh = gpu ? gpu->parts[meshIndex][p] : 0;
            d.world = world;
            const ModelMaterial m = parts[p].material >= 0
                                        ? model.materials[std::size_t(parts[p].material)]
                                        : ModelMaterial{};
            d.colour = m.baseColour;
            // Alpha counts only for blended materials; an opaque one with alpha 0.5 in its base
            // colour is drawn at 1.
            if (!m.blend) d.colour.a = 1.0f;
            d.texture = gpu && m.baseImage >= 0 ? gpu->images[std::size_t(m.baseImage)] : 0;
            d.emissive = m.emissive;
            d.doubleSided = m.doubleSided;
            d.castsBlobShadow = entry.shadows;
            d.firstJoint = firstJoint;
            d.jointCount = jointCount;
            frame.meshes.push_back(d);
        }
    };
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& node = model.nodes[i];
        if (node.mesh < 0) continue;
        if (node.skin < 0) {
            Object* o = binding.parts[i].Get();
            if (o && o->ActiveInHierarchy()) emit(std::size_t(node.mesh), o->LocalToWorld(), -1, 0);
            continue;
        }
        if (!owner.ActiveInHierarchy()) continue;
        const ModelSkin& skin = model.skins[std::size_t(node.skin)];
        const auto& joints = binding.joints[std::size_t(node.skin)];
        // The skinned draws of a frame share one joint array. With 20 matrices already in it and 5
        // joints here, the draw gets firstJoint 20 and jointCount 5.
        const int first = int(frame.joints.size());
        for (std::size_t j = 0; j < joints.size(); ++j) {
            Object* o = joints[j].Get();
            // A joint whose object is gone still takes a slot, with identity as its world matrix,
            // so the ones after it keep their index.
            frame.joints.push_back((o ? glm::mat4(o->LocalToWorld()) : glm::mat4(1.0f)) *
                                   skin.inverseBind[j]);
        }
        // The owner's matrix only places the blob shadow and orders transparent draws.
        emit(std::size_t(node.mesh), owner.LocalToWorld(), first, int(joints.size()));
    }
}

void ModelArt::Collect(Engine& engine, RenderFrame& frame, std::set<const Object*>& hidden) {
    // Cleared before the enabled check, so with the art off nothing stays hidden.
    hidden.clear();
    if (!enabled_) return;
    ++frames_;
    const std::vector<ArtEntry>& entries = Entries(engine);
    std::vector<Object*> owners;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const ArtEntry& entry = entries[e];
        Owners(engine, entry, owners);
        if (owners.empty()) continue;
        const Model* model = ModelNamed(engine, entry.model);
        // Leaving here adds nothing to hidden, so a model that failed to load does not make its
        // owners' objects vanish.
        if (!model) continue;
        Gpu* gpu = renderer_ ? &GpuFor(engine, *model, models_[entry.model]) : nullptr;
        for (Object* owner : owners) {
            Bound& b = bound_[{e, owner->Id()}];
            // Frame 0 marks a slot that has not been bound yet; the stamp below writes frames_,
            // already raised above.
            if (b.frame == 0) {
                Result<ArtBinding> bound = BindModel(*model, entry, *owner);
                if (bound) {
                    b.binding = std::move(bound).Value();
                } else {
                    // Kept in the slot so the bind is not tried again each frame while the owner
                    // remains.
                    b.failed = true;
                    // Once for the entry, though every copy of a template would say the same.
                    if (reported_.insert(e).second)
                        engine.Log().Write(
                            LogKind::Error,
                            "model \"" + entry.model + "\" not drawn: " + bound.Error().message);
                }
            }
            b.frame = frames_;
            if (b.failed) continue;
            Draw(*model, gpu, entry, *owner, b.binding, frame);
            for (const ObjectRef& h : b.binding.hidden)
                if (h) hidden.insert(h.Get());
            // One drawn owner is enough to switch the frame's ground off, and no later entry turns
            // it back on.
            if (!entry.ground) frame.ground.visible = false;
        }
    }
    // Owners gone or out of sight this frame bind afresh when they come back.
    std::erase_if(bound_, [&](const auto& kv) { return kv.second.frame != frames_; });
}

}  // namespace zorvi
