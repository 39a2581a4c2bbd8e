/*
 * Turns JSON data files into trees of objects that are linked to each other but not yet registered
 * for play. A file is read under size and nesting limits, parsed, built object by object with
 * components and children, and only then are its references by path resolved, since they may point
 * to objects further down. Inside the reader faults travel as exceptions, and the public builders
 * turn them into a Result at the edge. A LoadContext goes through the whole build, carrying the
 * file, the current place and the references still pending. Templates named on the way are loaded
 * through the engine, which can start another build within this one.
 */
#include "platform/core/SceneBuilder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"

namespace zorvi {

// Null clears the reference; a string loads the named template if it is not loaded yet, so reading
// one field may read further files.
void FieldTraits<TemplateRef>::Load(TemplateRef& ref, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
        ref.root.Reset();
        return;
    }
    if (!v.is_string()) ctx.Fail("a template name, or null");
    ref.root = &SceneBuilder::TemplateFor(ctx, v.get<std::string>());
}

namespace {
// 16 shifted left by 20 bits is 16,777,216 bytes, the 16 MiB that the fault text names.
constexpr size_t kMaxDataFileBytes = 16u << 20;
constexpr int kMaxDepth = 64;
// Brackets, not objects: an object level is an object plus its "children" array, and fields add
// a few more. Checked before parsing, so hostile nesting never reaches the parser.
constexpr int kMaxNesting = 256;
// Each template in a chain holds its parsed file while the next one loads.
constexpr size_t kMaxTemplateChain = 32;

// A key added here must also be read in BuildObject and named in its fault text. "comment" is
// accepted and then ignored.
const char* const kObjectKeys[] = {"name",       "tag",      "active",   "static",
                                   "keepAlive",  "position", "rotation", "scale",
                                   "components", "children", "template", "comment"};

bool IsObjectKey(const std::string& key) {
    for (const char* k : kObjectKeys)
        if (key == k) return true;
    return false;
}

// Counts the object itself: 0 for null, 1 for a root, 2 for its child.
int DepthOf(const Object* o) {
    int depth = 0;
    for (; o; o = o->Parent()) ++depth;
    return depth;
}
}  // namespace

// Only counts brackets outside strings and does not check that they match; malformed text is left
// for the parser to report. With limit 1, the text "[[" fails at index 1 and sets `where` to 2.
bool JsonNestingWithin(std::string_view text, int limit, size_t* where) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets behind it still count as text.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) {
                if (where) *where = i + 1;
                return false;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

Json SceneBuilder::ReadJson(const std::string& path) {
    if (path.empty())
        throw DataError("(no file)", "", "a name of letters, digits, '_', '-', ' ' or '.'");
    // The error code overload reports a failed query as false instead of throwing, so a missing
    // file gets the same fault as a folder.
    std::error_code ec;
    // A folder or a device opens as a stream too; only a plain file is data.
    if (!std::filesystem::is_regular_file(path, ec)) throw DataError(path, "", "a readable file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(path, "", "a readable file");
    std::string text;
    char buffer[65536];
    // The last read usually comes up short and fails, yet its bytes must be kept: a file of 70,000
    // bytes arrives as 65,536 and then 4,464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        // Tested after every block, so an oversized file is given up at most one buffer past the
        // limit rather than read whole.
        if (text.size() > kMaxDataFileBytes) throw DataError(path, "", "a file of at most 16 MiB");
    }
    // The loop also ends on a read error; without this test a file cut short would go on to the
    // parser as if complete.
    if (in.bad()) throw DataError(path, "", "a readable file");
    size_t where = 0;
    if (!JsonNestingWithin(text, kMaxNesting, &where))
        throw DataError(path, "byte " + std::to_string(where), "brackets nested at most 256 deep");
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw DataError(path, "byte " + std::to_string(e.byte),
                        std::string("valid JSON (") + e.what() + ")");
    } catch (const Json::exception& e) {
        // Numbers beyond double range land here, not in parse_error.
        throw DataError(path, "", std::string("valid JSON (") + e.what() + ")");
    }
}

namespace {
// The edge of the reader: what it throws comes back as the fault of `file`; whatever else breaks
// while reading is still a fault of the file, not of the game.
template <class Read>
auto Caught(const std::string& file, Read read) -> Result<decltype(read())> {
    // A DataError already knows its file and place and is passed on as it is; other exceptions
    // know neither, so they get the file name and an empty place.
    try {
        return read();
    } catch (const DataError& e) {
        return e.AsFault();
    } catch (const std::exception& e) {
        return Fault::Expected(file, "", std::string("loadable data (") + e.what() + ")");
    }
}
}  // namespace

Result<Json> SceneBuilder::ReadJsonFile(const std::string& path) {
    return Caught(path, [&] { return ReadJson(path); });
}

Result<Nodes> SceneBuilder::BuildScene(const std::string& name) {
    const std::string path = engine_.DataPath("scenes", name);
    return Caught(path, [&] { return BuildChecked(ReadJson(path), path, false); });
}

Result<Nodes> SceneBuilder::BuildTemplate(const std::string& name) {
    const std::string path = engine_.DataPath("templates", name);
    return Caught(path, [&] { return BuildChecked(ReadJson(path), path, true); });
}

// Nothing is read here, so `file` serves only to name the document in faults.
Result<Nodes> SceneBuilder::Build(const Json& doc, const std::string& file, bool isTemplate) {
    return Caught(file, [&] { return BuildChecked(doc, file, isTemplate); });
}

bool SceneBuilder::AssetFileExists(Engine& engine, const std::string& kind, const std::string& name,
                                   const std::string& ending) {
    const std::string path = engine.DataPath(kind, name, ending);
    std::error_code ec;
    // An empty path means that no usable path came from the name, and it counts as no such file.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

namespace {
// A template that a file names: its fault is the file's, so it goes on as one.
Object& Loaded(Result<Object*> loaded) {
    if (!loaded) throw DataError(loaded.Error());
    return *loaded.Value();
}
}  // namespace

// A template the engine already has skips the file and chain checks. For a new one these checks
// run here, before loading, so that a bad name is reported where it is written in the naming file.
Object& SceneBuilder::TemplateFor(LoadContext& ctx, const std::string& name) {
    Engine& engine = ctx.engine;
    if (engine.templates_.count(name)) return Loaded(engine.LoadTemplate(name));
    const std::string path = engine.DataPath("templates", name);
    if (path.empty()) ctx.Fail("a template name of letters, digits, '_', '-', ' ' or '.'");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        ctx.Fail("the name of a template (\"" + name + "\" names no file in templates)");
    // With 32 templates still loading, the next new one is refused, which bounds both the
    // recursion and the parsed documents held at once.
    if (engine.templatesLoading_.size() >= kMaxTemplateChain)
        ctx.Fail("templates that name each other at most 32 deep");
    return Loaded(engine.LoadTemplate(name));
}

std::vector<std::shared_ptr<Object>> SceneBuilder::BuildChecked(const Json& doc,
                                                                const std::string& file,
                                                                bool isTemplate) {
    LoadContext ctx(engine_, file);
    std::vector<std::shared_ptr<Object>> nodes;
    if (isTemplate) {
        // A template file is one object tree.
        BuildObject(doc, nullptr, ctx, nodes);
    } else {
        if (!doc.is_object()) ctx.Fail("an object with the key \"objects\"");
        // Unknown keys are faults, so a misspelt key is reported instead of being silently
        // ignored. The Step adds the key to the reported place for as long as it is in scope.
        for (const auto& [key, value] : doc.items())
            if (key != "objects" && key != "comment") {
                LoadContext::Step step(ctx, key);
                ctx.Fail("only the keys \"objects\" and \"comment\"");
            }
        LoadContext::Step step(ctx, "objects");
        if (!doc.contains("objects") || !doc["objects"].is_array()) ctx.Fail("an array of objects");
        const Json& objects = doc["objects"];
        for (size_t i = 0; i < objects.size(); ++i) {
            LoadContext::Step item(ctx, std::to_string(i));
            BuildObject(objects[i], nullptr, ctx, nodes);
        }
    }
    // Must come after the last object is built: a reference in the first object may name the last
    // one.
    ResolveReferences(ctx, nodes);
    return nodes;
}

// Appends the object to `nodes` before its children, which gives tree order. `nodes` holds the
// shared ownership, while parent and child links are raw pointers, so the list must outlive the
// build.
void SceneBuilder::BuildObject(const Json& spec, Object* parent, LoadContext& ctx,
                               std::vector<std::shared_ptr<Object>>& nodes) {
    if (!spec.is_object()) ctx.Fail("an object description");
    // The parent's depth is tested, so an object at level 64 (parent depth 63) passes and one at
    // level 65 fails.
    if (DepthOf(parent) >= kMaxDepth) ctx.Fail("objects nested at most 64 deep");
    for (const auto& [key, value] : spec.items())
        if (!IsObjectKey(key)) {
            LoadContext::Step step(ctx, key);
            ctx.Fail(
                "one of name, tag, active, static, keepAlive, position, rotation, scale, "
                "components, children, template, comment");
        }

    std::shared_ptr<Object> object;
    if (spec.contains("template")) {
        LoadContext::Step step(ctx, "template");
        if (!spec["template"].is_string()) ctx.Fail("a template name");
        if (spec.contains("components") || spec.contains("children"))
            ctx.Fail("no components or children beside a template (they come from the template)");
        Object& source = TemplateFor(ctx, spec["template"].get<std::string>());
        // The copy brings its whole tree, root first. All of its objects join `nodes`, so they are
        // owned and counted as part of this file, and the keys read below change only the root.
        auto copies = engine_.CloneTree(source);
        object = copies.front();
        nodes.insert(nodes.end(), copies.begin(), copies.end());
    } else {
        // The constructor is private and open to this class as a friend, which make_shared could
        // not use.
        object = std::shared_ptr<Object>(new Object());
        object->engine_ = &engine_;
        nodes.push_back(object);
    }
    // Linked by hand rather than through SetParent, as there is no world pose to preserve and no
    // engine list to update yet. It must happen before the children are built, because their depth
    // is counted through these links.
    if (parent) {
        object->parent_ = parent;
        parent->children_.push_back(object.get());
    }

    // An absent key leaves the value alone, so a fresh object keeps its default and a copy keeps
    // what it came with.
    auto text = [&](const char* key, std::string& out) {
        if (!spec.contains(key)) return;
        LoadContext::Step step(ctx, key);
        FieldTraits<std::string>::Load(out, spec[key], ctx);
    };
    auto flag = [&](const char* key, bool& out) {
        if (!spec.contains(key)) return;
        LoadContext::Step step(ctx, key);
        FieldTraits<bool>::Load(out, spec[key], ctx);
    };
    if (!spec.contains("name") && !spec.contains("template")) {
        LoadContext::Step step(ctx, "name");
        ctx.Fail("a name");
    }
    text("name", object->name_);
    // A slash separates the steps of a path, so a name containing one could not be reached by Find
    // or by a reference. The test covers the final name, whether read here or brought by a copy.
    if (object->name_.empty() || object->name_.find('/') != std::string::npos) {
        LoadContext::Step step(ctx, "name");
        ctx.Fail("a non-empty name without '/'");
    }
    text("tag", object->tag_);
    flag("active", object->active_);
    flag("static", object->static_);
    flag("keepAlive", object->keepAlive_);
    // Tests the resulting flag and not the key, so "keepAlive": false is accepted on a child.
    if (object->keepAlive_ && parent) {
        LoadContext::Step step(ctx, "keepAlive");
        ctx.Fail("keepAlive only on top-level objects");
    }
    if (spec.contains("position")) {
        LoadContext::Step step(ctx, "position");
        FieldTraits<Vec3>::Load(object->localPosition_, spec["position"], ctx);
    }
    if (spec.contains("rotation")) {
        LoadContext::Step step(ctx, "rotation");
        FieldTraits<Quat>::Load(object->localRotation_, spec["rotation"], ctx);
    }
    if (spec.contains("scale")) {
        LoadContext::Step step(ctx, "scale");
        FieldTraits<Vec3>::Load(object->localScale_, spec["scale"], ctx);
    }
    if (spec.contains("components")) {
        LoadContext::Step step(ctx, "components");
        const Json& list = spec["components"];
        if (!list.is_array()) ctx.Fail("an array of components");
        for (size_t i = 0; i < list.size(); ++i) {
            LoadContext::Step item(ctx, std::to_string(i));
            BuildComponent(list[i], *object, ctx);
        }
    }
    if (spec.contains("children")) {
        LoadContext::Step step(ctx, "children");
        const Json& list = spec["children"];
        if (!list.is_array()) ctx.Fail("an array of objects");
        for (size_t i = 0; i < list.size(); ++i) {
            LoadContext::Step item(ctx, std::to_string(i));
            BuildObject(list[i], object.get(), ctx, nodes);
        }
    }
}

// Creates the component through its registered type, fills in the fields given and adds it to the
// owner last, so a component that fails to load never joins the list.
void SceneBuilder::BuildComponent(const Json& spec, Object& owner, LoadContext& ctx) {
    if (!spec.is_object() || !spec.contains("type") || !spec["type"].is_string())
        ctx.Fail("a component {\"type\": name, fields...}");
    const std::string typeName = spec["type"].get<std::string>();
    const TypeInfo* type = engine_.Types().Find(typeName);
    if (!type) {
        LoadContext::Step step(ctx, "type");
        ctx.Fail("a known component type (\"" + typeName + "\" is not registered)");
    }
    std::shared_ptr<Component> component = type->create();
    component->object_ = &owner;
    void* self = type->self(*component);
    for (const auto& [key, value] : spec.items()) {
        if (key == "type" || key == "comment") continue;
        LoadContext::Step step(ctx, key);
        // This flag belongs to Component itself and is handled before the lookup among the type's
        // own fields.
        if (key == "enabled") {
            FieldTraits<bool>::Load(component->enabled_, value, ctx);
            continue;
        }
        const FieldInfo* field = type->FindField(key);
        if (!field) ctx.Fail("a field of " + typeName);
        if (!field->isPublic)
            ctx.Fail("a public field (" + typeName + "." + key + " is set at run time)");
        try {
            // A DataError keeps the place it was thrown with; any other exception is turned into a
            // fault at this field.
            field->load(self, value, ctx);
        } catch (const DataError&) {
            throw;
        } catch (const std::exception& e) {
            ctx.Fail(std::string("a loadable value (") + e.what() + ")");
        }
        // Runs after the load, so the value already has the right form for the field. Null names
        // no asset and is not checked; an empty answer from the check means no problem.
        if (field->asset && value.is_string()) {
            const std::string problem = field->asset->check(engine_, value.get<std::string>());
            if (!problem.empty()) ctx.Fail(problem);
        }
    }
    // Added directly and not through Attach, since the owner is not in play and the engine has
    // nothing to adopt yet.
    owner.components_.push_back(std::move(component));
}

// Looks up each pending path among the objects of this file, template copies included.
// "/Player/Arm/Hand" is split into the root name "Player" and the rest "Arm/Hand", which goes to
// Find.
void SceneBuilder::ResolveReferences(LoadContext& ctx,
                                     const std::vector<std::shared_ptr<Object>>& nodes) {
    for (const LoadContext::Pending& p : ctx.pending) {
        std::string_view path(p.path);
        // Drops the leading slash, so a pending path must not be empty.
        path.remove_prefix(1);
        const size_t slash = path.find('/');
        const std::string_view rootName = path.substr(0, slash);
        Object* target = nullptr;
        for (const auto& n : nodes) {
            // Several roots may share a name: they are tried in file order until one contains the
            // rest of the path.
            if (n->Parent() || n->Name() != rootName) continue;
            target = slash == std::string_view::npos ? n.get() : n->Find(path.substr(slash + 1));
            if (target) break;
        }
        // The place comes from the pending entry, because the context has long left the field
        // where the reference was written.
        if (!target)
            throw DataError(ctx.file, p.place, "an object of this file at \"" + p.path + "\"");
        // The resolver stores the target or answers with a text saying what was expected; an empty
        // text means success.
        const std::string problem = p.resolve(target);
        if (!problem.empty())
            throw DataError(ctx.file, p.place, problem + " at \"" + p.path + "\"");
    }
}

}  // namespace zorvi
