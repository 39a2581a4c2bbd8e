/*
 * Records log messages in a bounded history, optionally echoes them to stderr, and passes them to
 * registered listeners. A message is stored before delivery, so one written from inside a listener
 * still reaches the history though no listener receives it.
 */
#include "platform/log/Log.h"

#include <algorithm>
#include <cstdio>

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

Log::Log() = default;
Log::~Log() = default;

void Log::Write(LogKind kind, std::string_view source, const std::string& message) {
    LogMessage entry;
    entry.message = message;
    entry.kind = kind;
    entry.stackTrace = context_.Describe();
    // The caller's source wins, then the context description, then "engine".
    entry.source = !source.empty()             ? std::string(source)
                   : !entry.stackTrace.empty() ? entry.stackTrace
                                               : std::string("engine");
    if (echo_)
        std::fprintf(stderr, "[%s] %s: %s\n", ToString(kind), entry.source.c_str(),
                     message.c_str());
    // Makes room before the push: with capacity 3 and three entries, one goes and the size ends at
    // 3. This needs a capacity of at least 1, or the loop would pop an empty history.
    while (history_.size() >= capacity_) {
        history_.pop_front();
        ++dropped_;
    }
    history_.push_back(entry);
    // A listener that logs would recurse without end; its own messages are only kept.
    if (delivering_) return;
    delivering_ = true;
    // Iterating the copy means a listener removed during delivery still gets this message, and one
    // added waits for the next.
    const auto listeners = listeners_;  // a listener may add or remove listeners
    for (const auto& [handle, listener] : listeners) listener(entry);
    delivering_ = false;
}

void Log::SetCapacity(std::size_t capacity) {
    capacity_ = capacity == 0 ? 1 : capacity;
    while (history_.size() > capacity_) {
        history_.pop_front();
        ++dropped_;
    }
}

int Log::AddListener(Listener listener) {
    listeners_.emplace_back(nextHandle_, std::move(listener));
    return nextHandle_++;
}

void Log::RemoveListener(int handle) {
    std::erase_if(listeners_, [handle](const auto& entry) { return entry.first == handle; });
}

void WriteTo(Log* log, LogKind kind, std::string_view module, const std::string& message) {
    // Without a log the message goes straight to stderr; the explicit length is needed because a
    // string_view may lack a terminator.
    if (log)
        log->Write(kind, module, message);
    else
        std::fprintf(stderr, "[%s] %.*s: %s\n", ToString(kind), int(module.size()), module.data(),
                     message.c_str());
}

}  // namespace zorvi
