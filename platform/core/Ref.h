// Non-owning references to objects and components that read as empty once the target is gone.
#pragma once

#include <memory>

namespace zorvi {

/// A reference that never dangles: it reads as null after its target has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& target) : target_(target) {}
    /// From a raw pointer to an engine-owned target (objects and components are shared-owned).
    Ref(T* target) {
        if (target) target_ = std::static_pointer_cast<T>(target->shared_from_this());
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : target_(other.Weak()) {}

    /// The target, or null once it has been destroyed (or was never set).
    T* Get() const { return target_.lock().get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return !target_.expired(); }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

    const std::weak_ptr<T>& Weak() const { return target_; }
    void Reset() { target_.reset(); }

private:
    std::weak_ptr<T> target_;
};

class Object;
using ObjectRef = Ref<Object>;

}  // namespace zorvi
