/*
 * Keeps a scene object's place in its tree and works out what follows from it: effective active
 * state, world transform, name paths and component lookup. Local values are the stored truth, and
 * world values are derived through the parents and written back as local ones. Changes to
 * position, rotation or parent end in Moved(), which drops kept world matrices below. The engine
 * hears of active, tag and component changes only for objects registered with it.
 */
#include "platform/core/Object.h"

#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"

namespace zorvi {

Object::~Object() = default;

GameContext& Object::Game() const {
    return *engine_;
}

bool Object::ActiveUpwards() const {
    for (const Object* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

// Works from the top down: a child reads its parent's state, so this flag must be set before the
// loop.
void Object::RefreshActiveInHierarchy() {
    activeInHierarchy_ = active_ && (!parent_ || parent_->ActiveInHierarchy());
    for (Object* child : children_) child->RefreshActiveInHierarchy();
}

void Object::SetActive(bool active) {
    if (active_ == active) return;
    const bool parentsActive = !parent_ || parent_->ActiveInHierarchy();
    active_ = active;
    RefreshActiveInHierarchy();
    // Under an inactive parent the effective state stays false either way, so only the own flag
    // changes and the engine is not told.
    if (registered_ && parentsActive) engine_->OnHierarchyActiveChanged(*this, active);
}

void Object::SetTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::exchange(tag_, std::move(tag));
    if (registered_ && !gone_) engine_->OnTagChanged(*this, old);
}

Mat4 Object::LocalToWorld() const {
    if (worldKept_) return world_;
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    // Asking the parent first also makes it keep its matrix, which upholds the rule that a kept
    // matrix has kept ones all the way up.
    world_ = parent_ ? parent_->LocalToWorld() * local : local;
    worldKept_ = true;
    return world_;
}

void Object::ForgetWorld() {
    worldKept_ = false;
    for (Object* child : children_) child->Moved();
}

Vec3 Object::Position() const {
    if (!parent_) return localPosition_;
    return Vec3(parent_->LocalToWorld() * Vec4(localPosition_, 1.0f));
}

// With an unrotated, unscaled parent at (10, 0, 0), world (12, 0, 0) is stored as local (2, 0, 0).
void Object::SetPosition(const Vec3& position) {
    if (!parent_)
        localPosition_ = position;
    else
        localPosition_ = Vec3(glm::inverse(parent_->LocalToWorld()) * Vec4(position, 1.0f));
    Moved();
}

Quat Object::Rotation() const {
    Quat q = localRotation_;
    for (const Object* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
    return glm::normalize(q);
}

void Object::SetRotation(const Quat& rotation) {
    const Quat parentRotation = parent_ ? parent_->Rotation() : Quat(1, 0, 0, 0);
    localRotation_ = glm::normalize(glm::inverse(parentRotation) * rotation);
    Moved();
}

Vec3 Object::LossyScale() const {
    Vec3 s = localScale_;
    for (const Object* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Object::SetParent(Object* parent, bool keepWorld) {
    // Refusing itself and its own descendants keeps the tree free of loops, on which every walk up
    // the parents relies to end.
    if (parent == parent_ || parent == this || (parent && parent->IsDescendantOf(this))) return;
    // The world pose must be read before the links change; afterwards it would be worked out
    // through the new parent.
    const Vec3 position = Position();
    const Quat rotation = Rotation();
    const bool wasActive = ActiveInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    Moved();
    RefreshActiveInHierarchy();
    if (keepWorld) {
        SetPosition(position);
        SetRotation(rotation);
    }
    const bool nowActive = ActiveInHierarchy();
    if (registered_ && wasActive != nowActive) engine_->OnHierarchyActiveChanged(*this, nowActive);
}

Object* Object::Root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

// Empty steps are skipped, so "A//B" equals "A/B" and an empty path gives this object. There is no
// backtracking: if the first "A" lacks "B", a later sibling "A" is not tried.
Object* Object::Find(std::string_view path) const {
    const Object* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (name.empty()) continue;
        const Object* next = nullptr;
        for (const Object* child : current->children_)
            if (!child->gone_ && child->name_ == name) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Object*>(current);
}

std::string Object::Path() const {
    std::string path;
    for (const Object* o = this; o; o = o->parent_) path.insert(0, "/" + o->name_);
    return path;
}

bool Object::IsDescendantOf(const Object* ancestor) const {
    for (const Object* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

bool Object::DestroyRequested() const {
    for (const Object* o = this; o; o = o->parent_)
        if (o->destroyRequested_) return true;
    return false;
}

// Matches the exact type, by the address of its TypeInfo.
Component* Object::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (!c->gone_ && &c->Type() == &type) return c.get();
    return nullptr;
}

bool Object::HasContactSteps() const {
    for (const auto& c : components_)
        if (!c->gone_ && (c->steps_ & kStepContact)) return true;
    return false;
}

void Object::Attach(std::shared_ptr<Component> component) {
    component->object_ = this;
    components_.push_back(component);
    // The back pointer and the list entry are in place before the engine sees the component.
    if (registered_) engine_->AdoptComponent(*component);
}

}  // namespace zorvi
