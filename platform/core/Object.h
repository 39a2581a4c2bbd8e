// A scene object: name, tag, active flag, transform hierarchy and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace zorvi {

class Engine;
class GameContext;

/// A node of a scene or template tree. Owned by the engine; hold it through ObjectRef.
class Object : public std::enable_shared_from_this<Object> {
public:
    ~Object();

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    /// The object's own active flag.
    bool ActiveSelf() const { return active_; }
    /// Active itself and all its parents.
    bool ActiveInHierarchy() const { return registered_ ? activeInHierarchy_ : ActiveUpwards(); }
    /// Switches the object on or off, running the enable or disable steps below it.
    void SetActive(bool active);

    /// Static objects (ground, walls) never make contacts with each other.
    bool IsStatic() const { return static_; }
    void SetStatic(bool isStatic) { static_ = isStatic; }

    // Transform. Local values are relative to the parent; world values go through the parents.
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p) {
        localPosition_ = p;
        Moved();
    }
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        Moved();
    }
    Vec3 LocalEulerAngles() const { return math::ToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vec3& e) {
        localRotation_ = math::Euler(e);
        Moved();
    }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s) {
        localScale_ = s;
        Moved();
    }

    Vec3 Position() const;
    void SetPosition(const Vec3& position);
    Quat Rotation() const;
    void SetRotation(const Quat& rotation);
    /// World rotation as Euler angles, each in [0, 360).
    Vec3 EulerAngles() const { return math::ToEuler(Rotation()); }
    void SetEulerAngles(const Vec3& e) { SetRotation(math::Euler(e)); }
    /// Scale through the parents, ignoring their rotations.
    Vec3 LossyScale() const;
    Mat4 LocalToWorld() const;
    Vec3 Forward() const { return math::Forward(Rotation()); }
    Vec3 Right() const { return math::Right(Rotation()); }
    Vec3 Up() const { return math::Up(Rotation()); }
    /// Moves by `delta` in world space.
    void Translate(const Vec3& delta) { SetPosition(Position() + delta); }

    // Hierarchy.
    Object* Parent() const { return parent_; }
    /// Re-parents; with `keepWorld` the world position and rotation stay as they are.
    void SetParent(Object* parent, bool keepWorld = true);
    const std::vector<Object*>& Children() const { return children_; }
    Object* Root();
    /// The child at a slash-separated path of names below this object ("Fill Area/Fill"),
    /// first match at each step, inactive children included; null if there is none.
    Object* Find(std::string_view path) const;
    /// "/Parent/Child", from the root of its tree.
    std::string Path() const;
    bool IsDescendantOf(const Object* ancestor) const;

    // Components.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->gone_)
                if (auto* t = c->Type().template Cast<T>(*c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_)
            if (!c->gone_)
                if (auto* t = c->Type().template Cast<T>(*c)) found.push_back(t);
        return found;
    }
    /// The first component of type T on this object or below it (active ones unless asked).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Object* child : children_)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    Component* GetComponent(const TypeInfo& type) const;
    /// Whether a component here has a contact step (OnCollisionBegin or OnCollisionEnd).
    bool HasContactSteps() const;
    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

    /// Adds a component at run time; it is created (and enabled) at once if the object is active.
    template <class T>
    T* AddComponent() {
        auto c = std::make_shared<T>();
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    void Attach(std::shared_ptr<Component> component);

    /// True for the trees of templates, kept out of play.
    bool IsTemplate() const { return template_; }
    /// The template's name, on a template's root.
    const std::string& TemplateName() const { return templateName_; }
    /// On the root of a copy of a template (placed in a scene or made at run time), the
    /// template's name; empty elsewhere. Only what is drawn reads it: it is not in a state dump.
    const std::string& CopiedFrom() const { return copiedFrom_; }
    /// Whether a destroy request for it (or a parent) is waiting for the end of the frame.
    bool DestroyRequested() const;
    /// Kept alive across scene loads (set on the root).
    bool KeepAlive() const { return keepAlive_; }
    /// Creation order across the run, shared with components.
    uint64_t Serial() const { return serial_; }
    /// The object's own creation number (1, 2, ...): unique and stable from run to run, where
    /// paths repeat once templates are copied. 0 until the object is in play or a template.
    uint64_t Id() const { return id_; }

    /// The engine that owns it, as game code sees it.
    GameContext& Game() const;
    /// The engine that owns it (hosts and engine modules).
    Engine& GetEngine() const { return *engine_; }

private:
    friend class Engine;
    friend class SceneBuilder;
    friend class Component;
    Object() = default;

    void SetActiveInHierarchyRecursive(bool nowActive);
    // Forgets the kept world matrix here and below, after a local transform or the parent
    // changed.
    void Moved() {
        if (worldKept_) ForgetWorld();
    }
    void ForgetWorld();
    // The walk up the parents, for objects not yet in play.
    bool ActiveUpwards() const;
    // Sets the kept flag of this object and everything below it from their own flags.
    void RefreshActiveInHierarchy();

    Engine* engine_ = nullptr;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool static_ = false;
    bool template_ = false;
    bool keepAlive_ = false;
    bool destroyRequested_ = false;
    bool gone_ = false;
    bool registered_ = false;  // in the engine's live lists (not a template, not being built)
    // ActiveInHierarchy of a registered object, kept as SetActive and SetParent change it: the
    // frame asks it of every component it walks.
    bool activeInHierarchy_ = false;
    std::string templateName_;
    std::string copiedFrom_;
    uint64_t serial_ = 0;
    uint64_t id_ = 0;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    // LocalToWorld as last worked out, until this object or a parent moves: the parents'
    // matrices were multiplied out on every call, and every child's Position() asks for its
    // parent's. Worked out from the parent's kept matrix, which is the same arithmetic in the
    // same order. Where it is kept, every parent's is too, so a forget stops where one is not.
    mutable Mat4 world_{1.0f};
    mutable bool worldKept_ = false;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

inline bool Component::IsActiveAndEnabled() const {
    return enabled_ && !gone_ && object_ && object_->ActiveInHierarchy();
}

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace zorvi
