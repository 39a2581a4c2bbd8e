// Builds object trees from scene and template data files, detached from play until adopted.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Type.h"

namespace zorvi {

class Engine;
class Object;

/// The objects one data file builds, in tree order (a template's root first).
using Nodes = std::vector<std::shared_ptr<Object>>;

/// Reads one data file into objects; a fault names the file, the place and what was expected.
class SceneBuilder {
public:
    explicit SceneBuilder(Engine& engine) : engine_(engine) {}

    /// The objects of assets/scenes/<name>.json, in tree order.
    Result<Nodes> BuildScene(const std::string& name);
    /// The object tree of assets/templates/<name>.json, root first.
    Result<Nodes> BuildTemplate(const std::string& name);
    /// The same from a parsed document; `file` names it in faults.
    Result<Nodes> Build(const Json& document, const std::string& file, bool isTemplate);

    /// Reads and parses a JSON data file (at most 16 MiB, brackets at most 256 deep).
    static Result<Json> ReadJsonFile(const std::string& path);

    /// The template named at the current place of `ctx`, loaded on first use. A name that names
    /// no file, or a chain of templates more than 32 deep, fails at that place.
    static Object& TemplateFor(LoadContext& ctx, const std::string& name);

    /// Whether a plain file `name` + `ending` exists in assets/<kind> (a safe name only); for
    /// the checks of asset kinds (AssetKind).
    static bool AssetFileExists(Engine& engine, const std::string& kind, const std::string& name,
                                const std::string& ending);

private:
    // The throwing forms, inside the reader only.
    static Json ReadJson(const std::string& path);
    Nodes BuildChecked(const Json& document, const std::string& file, bool isTemplate);
    void BuildObject(const Json& spec, Object* parent, LoadContext& ctx,
                     std::vector<std::shared_ptr<Object>>& nodes);
    void BuildComponent(const Json& spec, Object& owner, LoadContext& ctx);
    void ResolveReferences(LoadContext& ctx, const std::vector<std::shared_ptr<Object>>& nodes);

    Engine& engine_;
};

/// Whether JSON text nests its objects and arrays at most `limit` deep, read before parsing so
/// that hostile depth never reaches the parser's recursion; `where` gets the offset past it.
bool JsonNestingWithin(std::string_view text, int limit, size_t* where = nullptr);

}  // namespace zorvi
