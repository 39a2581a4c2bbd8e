// Builds object trees from scene and template data files, detached from play until adopted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Type.h"

namespace zorvi {

class Engine;
class Object;

/// Reads one data file into objects; any fault throws a DataError naming file and place.
class SceneBuilder {
public:
    explicit SceneBuilder(Engine& engine) : engine_(engine) {}

    /// The objects of assets/scenes/<name>.json, in tree order.
    std::vector<std::shared_ptr<Object>> BuildScene(const std::string& name);
    /// The object tree of assets/templates/<name>.json, root first.
    std::vector<std::shared_ptr<Object>> BuildTemplate(const std::string& name);
    /// The same from a parsed document; `file` names it in errors.
    std::vector<std::shared_ptr<Object>> Build(const Json& document, const std::string& file,
                                               bool isTemplate);

    /// Reads and parses a JSON data file (at most 16 MiB); throws DataError.
    static Json ReadJsonFile(const std::string& path);

private:
    void BuildObject(const Json& spec, Object* parent, LoadContext& ctx,
                     std::vector<std::shared_ptr<Object>>& nodes);
    void BuildComponent(const Json& spec, Object& owner, LoadContext& ctx);
    void ResolveReferences(LoadContext& ctx, const std::vector<std::shared_ptr<Object>>& nodes);

    Engine& engine_;
};

}  // namespace zorvi
