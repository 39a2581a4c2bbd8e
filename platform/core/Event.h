// User-interface events bound by name to component operations in the data files:
//   "onClick": [{"object": "/Canvas/Controls", "component": "UIButtonsManager",
//                "method": "ShootButtonOnPointerDown"}]
#pragma once

#include <string>
#include <vector>

#include "platform/core/Fields.h"

namespace zorvi {

/// One binding: which operation of which component on which object.
struct EventCall {
    ObjectRef object;
    std::string component;
    std::string method;
};

/// An event that calls every bound operation in order.
class Event {
public:
    /// Calls each bound operation; the argument goes to operations that take one.
    void Invoke(const EventArg& arg = {}) const;
    void Add(EventCall call) { calls_.push_back(std::move(call)); }
    const std::vector<EventCall>& Calls() const { return calls_; }
    std::vector<EventCall>& Calls() { return calls_; }

private:
    std::vector<EventCall> calls_;
};

template <>
struct FieldTraits<Event> {
    static void Load(Event& event, const Json& v, LoadContext& ctx);
    static Json Dump(const Event& event, const DumpContext& ctx);
    static void Clone(Event& copy, const Event& original, const CloneContext& ctx);
};

}  // namespace zorvi
