// Finding live objects by tag and by path.
#include "platform/core/Engine.h"

#include <algorithm>

namespace zorvi {

// Looks up live objects by tag or path, and components by a caller's match. The tag lists are kept
// in creation order and may hold inactive objects, or gone ones until the sweep at the end of the
// destroys, so each search filters them itself. An unknown tag yields a shared empty list, which
// keeps the returned reference valid.
const std::vector<Object*>& Engine::TaggedObjects(std::string_view tag) const {
    static const std::vector<Object*> none;
    const auto it = tagged_.find(tag);
    return it == tagged_.end() ? none : it->second;
}

Object* Engine::FindWithTag(std::string_view tag) const {
    for (Object* o : TaggedObjects(tag))
        if (!o->gone_ && o->ActiveInHierarchy()) return o;
    return nullptr;
}

std::vector<Object*> Engine::FindAllWithTag(std::string_view tag) const {
    std::vector<Object*> found;
    for (Object* o : TaggedObjects(tag))
        if (!o->gone_ && o->ActiveInHierarchy()) found.push_back(o);
    return found;
}

size_t Engine::CountWithTag(std::string_view tag) const {
    size_t count = 0;
    for (const Object* o : TaggedObjects(tag))
        if (!o->gone_ && o->ActiveInHierarchy()) ++count;
    return count;
}

void Engine::OnTagChanged(Object& object, const std::string& oldTag) {
    if (auto it = tagged_.find(oldTag); it != tagged_.end()) std::erase(it->second, &object);
    std::vector<Object*>& list = tagged_[object.tag_];
    // The object's tag is already the new one here. It goes in by serial, not at the end, because
    // SweepGone finds entries by binary search: serial 5 lands between 3 and 9.
    const auto at = std::lower_bound(
        list.begin(), list.end(), &object,
        [](const Object* a, const Object* b) { return a->Serial() < b->Serial(); });
    list.insert(at, &object);
}

Object* Engine::FindByPath(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    path.remove_prefix(1);
    const size_t slash = path.find('/');
    // For "/World/Tree/Leaf" the root name is "World" and "Tree/Leaf" goes to Find; without a
    // second slash the whole rest is the root name.
    const std::string_view rootName = path.substr(0, slash);
    for (const auto& o : objects_) {
        if (o->gone_ || o->parent_ || o->name_ != rootName) continue;
        if (slash == std::string_view::npos) return o.get();
        // Roots may share a name, so a miss below one moves on to the next.
        if (Object* found = o->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// The first match in creation order wins. Only the object's activity is tested, so a switched-off
// component can be returned too.
Component* Engine::FindComponent(Match match) const {
    for (Component* c : components_)
        if (!c->gone_ && c->object_->ActiveInHierarchy() && match(*c)) return c;
    return nullptr;
}

void Engine::FindComponents(Match match, std::vector<Component*>& found) const {
    for (Component* c : components_)
        if (!c->gone_ && c->object_->ActiveInHierarchy() && match(*c)) found.push_back(c);
}

}  // namespace zorvi
