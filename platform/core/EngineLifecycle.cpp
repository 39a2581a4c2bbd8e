// Objects' and components' lives: creation and activation, the enable and disable steps, and
// destruction, delayed or at the end of the frame.
#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/EngineInternal.h"

namespace zorvi {

// ---------------------------------------------------------------------------------------------
// Creation and activation

void Engine::Adopt(const std::vector<std::shared_ptr<Object>>& nodes) {
    for (const auto& node : nodes) {
        node->engine_ = this;
        node->registered_ = true;
        node->serial_ = nextSerial_++;
        node->id_ = nextObjectId_++;
        node->activeInHierarchy_ = node->ActiveUpwards();
        objects_.push_back(node);
        tagged_[node->tag_].push_back(node.get());
        for (const auto& c : node->components_) {
            c->object_ = node.get();
            Enlist(*c);
        }
    }
    // Creation steps in tree order, inside the call that made the objects.
    for (const auto& node : nodes) {
        if (!node->ActiveInHierarchy()) continue;
        const auto components = node->components_;
        for (const auto& c : components) ActivateComponent(*c);
    }
}

void Engine::Enlist(Component& c) {
    c.serial_ = nextSerial_++;
    c.steps_ = c.Type().StepsOf(c);
    components_.push_back(&c);
    if (c.steps_ & kStepUpdate) updaters_.push_back(&c);
    toStart_.push_back(&c);
}

void Engine::AdoptComponent(Component& component) {
    Enlist(component);
    // Added by a destroy step to an object that has gone already: it goes with it, unwoken, or
    // the lists would keep it past its object.
    if (component.object_->gone_) {
        component.gone_ = true;
        firstGoneComponent_ = std::min(firstGoneComponent_, component.serial_);
        return;
    }
    if (component.object_->ActiveInHierarchy()) ActivateComponent(component);
}

void Engine::ActivateComponent(Component& c) {
    if (c.gone_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        Call(c, "Awake", [&c] { c.Awake(); });
    }
    if (c.enabled_ && !c.gone_ && c.object_->ActiveInHierarchy())
        Call(c, "OnEnable", [&c] { c.OnEnable(); });
}

void Engine::OnHierarchyActiveChanged(Object& object, bool nowActive) {
    // Walks the subtree that just changed; children switched off themselves stay as they are.
    std::vector<Object*> stack{&object};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (o != &object && !o->active_) continue;
        const auto components = o->components_;
        for (const auto& c : components) {
            if (nowActive) {
                ActivateComponent(*c);
            } else if (c->awoken_ && c->enabled_ && !c->gone_) {
                Call(*c, "OnDisable", [&c] { c->OnDisable(); });
            }
        }
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
}

void Engine::OnComponentEnabledChanged(Component& c, bool enabled) {
    if (c.gone_ || !c.object_->ActiveInHierarchy()) return;
    if (enabled) {
        ActivateComponent(c);
    } else if (c.awoken_) {
        Call(c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

Object* Engine::CreateObject(std::string name, Object* parent) {
    CheckNotDeparted(parent, "Engine::CreateObject");
    auto node = std::shared_ptr<Object>(new Object());
    node->engine_ = this;
    node->name_ = std::move(name);
    if (parent) {
        node->parent_ = parent;
        parent->children_.push_back(node.get());
    }
    Adopt({node});
    return node.get();
}

// ---------------------------------------------------------------------------------------------
// Destruction

void Engine::Destroy(Object* object, double delay) {
    CheckNotDeparted(object, "Engine::Destroy");
    if (!object || object->gone_ || !object->registered_) return;
    if (delay > 0) {
        delayedDestroys_.push_back({object, {}, clock_.gameTime + delay});
        return;
    }
    if (object->destroyRequested_) return;
    object->destroyRequested_ = true;
    pendingDestroys_.push_back(object);
}

void Engine::Destroy(Component* component, double delay) {
    CheckNotDeparted(component, "Engine::Destroy");
    if (!component || component->gone_ || component->destroyRequested_) return;
    if (delay > 0) {
        delayedDestroys_.push_back({{}, component->weak_from_this(), clock_.gameTime + delay});
        return;
    }
    component->destroyRequested_ = true;
    pendingComponentDestroys_.push_back(component->weak_from_this());
}

void Engine::RequestDueDestroys() {
    // Kept in place: every bullet and effect waits here, and a copy of the list on every tick
    // cost an allocation and two reference counts per entry. Requests made below are immediate
    // ones, which never add to this list.
    size_t kept = 0;
    for (size_t i = 0; i < delayedDestroys_.size(); ++i) {
        DelayedDestroy& d = delayedDestroys_[i];
        const bool ofComponent = !d.component.expired();
        if (!d.object && !ofComponent) continue;  // gone already
        if (clock_.gameTime < d.due - detail::kWaitTolerance) {
            if (kept != i) delayedDestroys_[kept] = std::move(d);
            ++kept;
        } else if (ofComponent) {
            Destroy(d.component.lock().get());
        } else {
            Destroy(d.object.Get());
        }
    }
    delayedDestroys_.erase(delayedDestroys_.begin() + std::ptrdiff_t(kept), delayedDestroys_.end());
}

void Engine::DestroyTree(Object* root) {
    // Lists kept from call to call: a bullet expires on most frames. Only the deferred destroys
    // call this, never a destroy step, so one pair of lists serves.
    std::vector<Object*>& tree = treeWalk_;
    std::vector<Object*>& stack = treeStack_;
    tree.clear();
    stack.assign(1, root);
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (o->gone_) continue;
        tree.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    for (Object* o : tree) {
        const bool active = o->ActiveInHierarchy();
        // By index and by a kept owner: a destroy step may add components to its own object.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            const std::shared_ptr<Component> c = o->components_[i];
            if (c->gone_) continue;
            if (c->awoken_ && active && c->enabled_)
                Call(*c, "OnDisable", [&c] { c->OnDisable(); });
            if (c->awoken_) Call(*c, "OnDestroy", [&c] { c->OnDestroy(); });
        }
    }
    for (Object* o : tree) {
        for (Subsystem* s : subsystems_) s->ObjectDestroyed(*o);
        o->gone_ = true;
        goneObjects_.push_back(o);
        firstGoneObject_ = std::min(firstGoneObject_, o->serial_);
        for (const auto& c : o->components_) {
            c->gone_ = true;
            firstGoneComponent_ = std::min(firstGoneComponent_, c->serial_);
        }
    }
    if (root->parent_) std::erase(root->parent_->children_, root);
    root->parent_ = nullptr;
    root->Moved();
    root->RefreshActiveInHierarchy();
}

void Engine::RunDeferredDestroys() {
    bool any = false;
    // A destroy step may ask for more destroys; those go in this same frame.
    while (!pendingDestroys_.empty() || !pendingComponentDestroys_.empty()) {
        any = true;
        // Swapped with lists kept from frame to frame, so that a steady flow of expiring bullets
        // allocates nothing here; requests made meanwhile go to the emptied ones.
        destroyWalk_.swap(pendingDestroys_);
        for (ObjectRef& ref : destroyWalk_)
            if (Object* o = ref.Get()) DestroyTree(o);
        destroyWalk_.clear();
        componentDestroyWalk_.swap(pendingComponentDestroys_);
        for (auto& weak : componentDestroyWalk_) {
            auto c = weak.lock();
            if (!c || c->gone_) continue;
            if (c->awoken_ && c->object_->ActiveInHierarchy() && c->enabled_)
                Call(*c, "OnDisable", [&c] { c->OnDisable(); });
            if (c->awoken_) Call(*c, "OnDestroy", [&c] { c->OnDestroy(); });
            c->gone_ = true;
            firstGoneComponent_ = std::min(firstGoneComponent_, c->serial_);
            lostComponents_.push_back(c->object_);
        }
        componentDestroyWalk_.clear();
    }
    if (!any) return;
    // End the sequences of what went, then let the last owners go.
    for (RunningSequence& s : sequences_) {
        auto owner = s.owner.lock();
        if (s.handle && (!owner || owner->gone_)) {
            s.handle.destroy();
            s.handle = {};
        }
    }
    std::erase_if(sequences_, [](const RunningSequence& s) { return !s.handle; });
    if (config_.checkDeparted)
        for (const auto& o : objects_) {
            if (o->gone_) NoteDeparted(o.get(), *o, nullptr);
            for (const auto& c : o->components_)
                if (c->gone_) NoteDeparted(c.get(), *o, c.get());
        }
    SweepGone();
}

void Engine::SweepGone() {
    // Every list is in creation order, so what went lies at or after the first serial that went,
    // and nothing before it is looked at: a bullet that expires is near the end of each.
    const auto from = [](auto& list, uint64_t serial) {
        return std::lower_bound(list.begin(), list.end(), serial,
                                [](const auto& entry, uint64_t s) { return entry->Serial() < s; });
    };
    const auto eraseGoneFrom = [&from](auto& list, uint64_t serial) {
        const auto begin = from(list, serial);
        list.erase(std::remove_if(begin, list.end(), [](const auto& e) { return e->gone_; }),
                   list.end());
    };
    eraseGoneFrom(components_, firstGoneComponent_);
    if (walkingLists_) {
        for (std::vector<Component*>* list : {&updaters_, &toStart_})
            for (Component*& c : *list)
                if (c && c->gone_) c = nullptr;
        listsHoldNulls_ = true;
    } else if (listsHoldNulls_) {
        const auto goneOrNull = [](Component* c) { return !c || c->gone_; };
        std::erase_if(updaters_, goneOrNull);
        std::erase_if(toStart_, goneOrNull);
        listsHoldNulls_ = false;
    } else {
        eraseGoneFrom(updaters_, firstGoneComponent_);
        eraseGoneFrom(toStart_, firstGoneComponent_);
    }
    // A component of a template that went stays in its list, as it always has.
    std::sort(lostComponents_.begin(), lostComponents_.end());
    lostComponents_.erase(std::unique(lostComponents_.begin(), lostComponents_.end()),
                          lostComponents_.end());
    for (Object* o : lostComponents_)
        if (o->registered_ && !o->gone_)
            std::erase_if(o->components_, [](const auto& c) { return c->gone_; });
    // Each object that went, from its tag's list at its own place; one retagged after it went
    // is no longer where its tag says, and then every list is swept.
    bool stray = false;
    for (Object* o : goneObjects_) {
        const auto list = tagged_.find(o->tag_);
        if (list == tagged_.end()) {
            stray = true;
            continue;
        }
        const auto at = from(list->second, o->serial_);
        if (at != list->second.end() && *at == o)
            list->second.erase(at);
        else
            stray = true;
    }
    if (stray)
        for (auto& [tag, list] : tagged_) std::erase_if(list, [](Object* o) { return o->gone_; });
    // The components of what went are let go before the objects, in the objects' order.
    const auto firstObject = from(objects_, firstGoneObject_);
    for (auto it = firstObject; it != objects_.end(); ++it)
        if ((*it)->gone_) (*it)->components_.clear();
    objects_.erase(
        std::remove_if(firstObject, objects_.end(), [](const auto& o) { return o->gone_; }),
        objects_.end());
    goneObjects_.clear();
    lostComponents_.clear();
    firstGoneObject_ = firstGoneComponent_ = UINT64_MAX;
}

void Engine::DontDestroyOnLoad(Object* object) {
    CheckNotDeparted(object, "Engine::DontDestroyOnLoad");
    if (object) object->Root()->keepAlive_ = true;
}

}  // namespace zorvi
