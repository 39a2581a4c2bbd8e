// Copies of templates and scene objects, their references remapped into the copy.
#include "platform/core/Engine.h"

namespace zorvi {

// Builds a copy of an object tree in two passes and brings it into the scene. CloneTree first
// makes the objects and components, recording which copy stands for which source, then copies the
// public fields with that record at hand. CloneAndAdopt links the copied root to its parent and
// sets its pose before Adopt registers the nodes and runs their creation steps. The two
// Instantiate calls differ only in whether they pass a pose.
std::vector<std::shared_ptr<Object>> Engine::CloneTree(const Object& original) {
    std::vector<std::shared_ptr<Object>> nodes;
    CloneContext ctx;
    std::vector<std::pair<const Object*, Object*>> pairs;
    // First the structure, so that references inside the tree can be remapped.
    std::vector<std::pair<const Object*, Object*>> stack{{&original, nullptr}};
    while (!stack.empty()) {
        auto [source, parent] = stack.back();
        stack.pop_back();
        auto copy = std::shared_ptr<Object>(new Object());
        copy->engine_ = this;
        copy->name_ = source->name_;
        copy->tag_ = source->tag_;
        copy->active_ = source->active_;
        copy->static_ = source->static_;
        copy->localPosition_ = source->localPosition_;
        copy->localRotation_ = source->localRotation_;
        copy->localScale_ = source->localScale_;
        if (parent) {
            copy->parent_ = parent;
            parent->children_.push_back(copy.get());
        } else {
            // Only the root records its origin. A copy of a copy takes over the recorded name, so
            // it still leads back to the first template.
            copy->copiedFrom_ = source->template_ ? source->templateName_ : source->copiedFrom_;
        }
        for (const auto& c : source->components_) {
            if (c->gone_) continue;
            auto cc = c->Type().create();
            cc->object_ = copy.get();
            cc->enabled_ = c->enabled_;
            ctx.components[c.get()] = cc.get();
            copy->components_.push_back(std::move(cc));
        }
        ctx.objects[source] = copy.get();
        pairs.emplace_back(source, copy.get());
        nodes.push_back(copy);
        // Pushed in reverse because the stack pops the last entry first: children A, B are visited
        // as A, B. The copy keeps the sibling order, and Adopt numbers the nodes in that order.
        for (auto it = source->children_.rbegin(); it != source->children_.rend(); ++it)
            if (!(*it)->gone_) stack.emplace_back(*it, copy.get());
    }
    // Then the fields, each by its own rule.
    for (auto [source, copy] : pairs) {
        // Counts live components only, as the first pass copied no others: with live, gone, live
        // in the source, the third one pairs with copy index 1.
        size_t k = 0;
        for (const auto& c : source->components_) {
            if (c->gone_) continue;
            Component& cc = *copy->components_[k++];
            const TypeInfo& type = c->Type();
            for (const FieldInfo& f : type.fields)
                if (f.isPublic) f.clone(type.self(cc), type.self(*c), ctx);
        }
    }
    return nodes;
}

Object* Engine::CloneAndAdopt(const Object& original, Object* parent, const Pose* pose) {
    CheckNotDeparted(&original, "Engine::Instantiate");
    CheckNotDeparted(parent, "Engine::Instantiate");
    auto nodes = CloneTree(original);
    Object* root = nodes.front().get();
    if (parent) {
        root->parent_ = parent;
        parent->children_.push_back(root);
    }
    // Before Adopt, so that Awake and OnEnable already see the final place.
    if (pose) {
        root->SetPosition(pose->position);
        root->SetRotation(pose->rotation);
    }
    Adopt(nodes);
    return root;
}

Object* Engine::Instantiate(const Object& original, Object* parent) {
    return CloneAndAdopt(original, parent, nullptr);
}

Object* Engine::Instantiate(const Object& original, const Vec3& position, const Quat& rotation,
                            Object* parent) {
    const Pose pose{position, rotation};
    return CloneAndAdopt(original, parent, &pose);
}

}  // namespace zorvi
