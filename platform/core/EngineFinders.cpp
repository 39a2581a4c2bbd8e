// Finding live objects by tag and by path.
#include "platform/core/Engine.h"

namespace zorvi {

Object* Engine::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (!o->gone_ && o->tag_ == tag && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

std::vector<Object*> Engine::FindAllWithTag(std::string_view tag) const {
    std::vector<Object*> found;
    for (const auto& o : objects_)
        if (!o->gone_ && o->tag_ == tag && o->ActiveInHierarchy()) found.push_back(o.get());
    return found;
}

size_t Engine::CountWithTag(std::string_view tag) const {
    size_t count = 0;
    for (const auto& o : objects_)
        if (!o->gone_ && o->tag_ == tag && o->ActiveInHierarchy()) ++count;
    return count;
}

Object* Engine::FindByPath(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (const auto& o : objects_) {
        if (o->gone_ || o->parent_ || o->name_ != rootName) continue;
        if (slash == std::string_view::npos) return o.get();
        if (Object* found = o->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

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
