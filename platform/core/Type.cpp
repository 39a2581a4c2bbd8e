/*
 * Holds the non-template half of the type descriptions: places and postponed references while
 * loading, remapped references while cloning, references in dumps, and lookup of fields,
 * operations and types by name.
 */
#include "platform/core/Type.h"

#include "platform/core/Object.h"

namespace zorvi {

// The base is built before the members, so the message is made before the strings are moved out.
DataError::DataError(std::string file_, std::string place_, std::string expected_)
    : std::runtime_error(Fault::Expected(file_, place_, expected_).message),
      file(std::move(file_)),
      place(std::move(place_)),
      expected(std::move(expected_)) {}

void LoadContext::Fail(const std::string& expected) const {
    throw DataError(file, Place(), expected);
}

// Joins the steps now open: objects, 0 and name give "/objects/0/name", and no open step gives an
// empty string.
std::string LoadContext::Place() const {
    std::string place;
    for (const std::string& part : places_) place += "/" + part;
    return place;
}

// Records the place now, because the Step guards open here may be gone when `resolve` runs.
void LoadContext::ResolveLater(std::string path, std::function<std::string(Object*)> resolve) {
    pending.push_back({std::move(path), Place(), std::move(resolve)});
}

// An object outside the cloned tree maps to itself, so a reference that leads out of the tree
// keeps its target.
Object* CloneContext::Map(Object* original) const {
    auto it = objects.find(original);
    return it == objects.end() ? original : it->second;
}

Component* CloneContext::Map(Component* original) const {
    auto it = components.find(original);
    return it == components.end() ? original : it->second;
}

std::string DumpContext::PathOf(const Object* object) const {
    return object->Path();
}

Json DumpContext::Reference(const Object* object) const {
    if (!object) return nullptr;
    Json ref = Json::object();
    ref["id"] = object->Id();
    ref["path"] = object->Path();
    return ref;
}

const FieldInfo* TypeInfo::FindField(const std::string& fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

// A name can be listed twice, as Inherit appends the base's operations without a check; the first
// one listed wins.
const MethodInfo* TypeInfo::FindMethod(const std::string& methodName) const {
    for (const MethodInfo& m : methods)
        if (m.name == methodName) return &m;
    return nullptr;
}

// typeid sees the object's dynamic class, so a subclass that did not describe itself gives false
// and StepsOf falls back to every step.
bool TypeInfo::Describes(const Component& c) const {
    return cppType && typeid(c) == *cppType;
}

namespace detail {
std::uint32_t NextLookupSlot() {
    static std::uint32_t next = 0;
    return next++;
}
}  // namespace detail

// Keeps only the address, so `type` must outlive the registry. A second type of the same name
// replaces the first.
void TypeRegistry::Add(const TypeInfo& type) {
    if (!type.create) throw std::logic_error("a shared base type is not registered: " + type.name);
    types_[type.name] = &type;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}

}  // namespace zorvi
