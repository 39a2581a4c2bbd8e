#include "platform/core/Log.h"

#include <cstdio>

#include "platform/core/Engine.h"

namespace zorvi {

const char* ToString(LogKind kind) {
    switch (kind) {
        case LogKind::Info:
            return "Log";
        case LogKind::Warning:
            return "Warning";
        case LogKind::Error:
            return "Error";
    }
    return "Log";
}

void Log::Write(LogKind kind, const std::string& message) {
    LogMessage entry{message, context_, kind};
    if (echo_) std::fprintf(stderr, "[%s] %s\n", ToString(kind), message.c_str());
    history_.push_back(entry);
    // A listener that logs would recurse without end; its own messages go to stderr only.
    if (delivering_) return;
    delivering_ = true;
    const auto listeners = listeners_;  // a listener may add or remove listeners
    for (const auto& [handle, listener] : listeners) listener(entry);
    delivering_ = false;
}

int Log::AddListener(Listener listener) {
    listeners_.emplace_back(nextHandle_, std::move(listener));
    return nextHandle_++;
}

void Log::RemoveListener(int handle) {
    std::erase_if(listeners_, [handle](const auto& entry) { return entry.first == handle; });
}

Log& Log::Current() {
    if (Engine* engine = Engine::TryCurrent()) return engine->log();
    static Log fallback;
    return fallback;
}

}  // namespace zorvi
