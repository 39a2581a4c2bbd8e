#include "app/DataCheck.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "app/Game.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ClipSet.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneBuilder.h"

#ifndef ZORVI_ASSETS_DIR
#define ZORVI_ASSETS_DIR "assets"
#endif

namespace zorvi {

namespace fs = std::filesystem;

namespace {
// The files of one kind, in name order so that the same fault is always the one reported.
std::vector<fs::path> FilesOf(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// The fields that name clip sets, by type, as the types' field lists declare them.
using FieldsByType = std::map<std::string, std::vector<std::string>>;
FieldsByType ClipSetFields(const TypeRegistry& types) {
    FieldsByType fields;
    for (const auto& [name, type] : types.All())
        for (const FieldInfo& f : type->fields)
            if (f.asset == &kClipSetAsset) fields[name].push_back(f.name);
    return fields;
}

// The clip sets that components in a scene or template name ("clips": "zorvi" of an Animator).
void NamedClipSets(const Json& node, const fs::path& assets, const FieldsByType& clipFields,
                   std::vector<fs::path>* out, int depth = 0) {
    if (depth > 256) return;
    if (node.is_object()) {
        auto type = node.find("type");
        auto fields = type != node.end() && type->is_string()
                          ? clipFields.find(type->get<std::string>())
                          : clipFields.end();
        if (fields != clipFields.end()) {
            for (const std::string& field : fields->second) {
                auto clips = node.find(field);
                if (clips == node.end() || !clips->is_string()) continue;
                const std::string name = clips->get<std::string>();
                if (!name.empty() && name.find('/') == std::string::npos &&
                    name.find("..") == std::string::npos)
                    out->push_back(assets / "animations" / (name + ".json"));
            }
        }
        for (const auto& [key, value] : node.items())
            NamedClipSets(value, assets, clipFields, out, depth + 1);
    } else if (node.is_array()) {
        for (const Json& value : node) NamedClipSets(value, assets, clipFields, out, depth + 1);
    }
}

// A name the check may turn into a path (anything else is refused when it loads).
bool SafeName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos;
}
}  // namespace

bool CheckRequiredData(const Options& options, std::string* error) {
    const fs::path assets = options.assetsDir.empty() ? ZORVI_ASSETS_DIR : options.assetsDir;
    const std::string first = options.scene.empty() ? Game::DefaultScene() : options.scene;
    // The game's flow reaches every one of its scenes, so each is needed from the start; any
    // other first scene (a fixture, the showcase) stands alone.
    std::vector<std::string> scenes;
    const auto& flow = Game::Scenes();
    if (std::find(flow.begin(), flow.end(), first) != flow.end())
        scenes = flow;
    else if (SafeName(first))
        scenes = {first};
    std::vector<fs::path> clipSets = FilesOf(assets / "animations");
    auto fails = [&](const Fault& fault) {
        *error = fault.message;
        return false;
    };
    {
        // Built for real in an engine of their own, never started: every field, template and
        // asset name is checked exactly as the game will load it.
        EngineConfig config;
        config.assetsDir = assets.string();
        Engine scratch(config);
        scratch.Log().SetEcho(false);
        Game::RegisterTypes(scratch.Types(), options.testTypes);
        std::vector<Json> documents;
        for (const std::string& scene : scenes) {
            Result<Json> read =
                SceneBuilder::ReadJsonFile((assets / "scenes" / (scene + ".json")).string());
            if (!read) return fails(read.Error());
            documents.push_back(std::move(read).Value());
            if (const auto built = SceneBuilder(scratch).BuildScene(scene); !built)
                return fails(built.Error());
        }
        for (const fs::path& file : FilesOf(assets / "templates")) {
            Result<Json> read = SceneBuilder::ReadJsonFile(file.string());
            if (!read) return fails(read.Error());
            documents.push_back(std::move(read).Value());
        }
        // A clip set that a template names is needed even when no scene builds the template.
        const FieldsByType clipFields = ClipSetFields(scratch.Types());
        for (const Json& doc : documents) NamedClipSets(doc, assets, clipFields, &clipSets);
    }
    std::sort(clipSets.begin(), clipSets.end());
    clipSets.erase(std::unique(clipSets.begin(), clipSets.end()), clipSets.end());
    for (const fs::path& file : clipSets)
        if (const ClipSetResult loaded = ClipSet::LoadFile(file.string()); !loaded)
            return fails(loaded.Error());
    return true;
}

}  // namespace zorvi
