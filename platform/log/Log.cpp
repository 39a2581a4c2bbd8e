#include "platform/log/Log.h"

#include <algorithm>
#include <cstdio>

namespace zorvi {

namespace {
Log*& Installed() {
    static Log* installed = nullptr;
    return installed;
}
// Logs that still exist: a host restoring an outer log that has gone meanwhile must not leave a
// dangling one installed.
std::vector<const Log*>& Living() {
    static std::vector<const Log*> living;
    return living;
}
}  // namespace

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

Log::Log() {
    Living().push_back(this);
}

Log::~Log() {
    std::erase(Living(), this);
    if (Installed() == this) Installed() = nullptr;
}

void Log::Write(LogKind kind, std::string_view source, const std::string& message) {
    LogMessage entry;
    entry.message = message;
    entry.kind = kind;
    entry.stackTrace = context_.Describe();
    entry.source = !source.empty()             ? std::string(source)
                   : !entry.stackTrace.empty() ? entry.stackTrace
                                               : std::string("engine");
    if (echo_)
        std::fprintf(stderr, "[%s] %s: %s\n", ToString(kind), entry.source.c_str(),
                     message.c_str());
    while (history_.size() >= capacity_) {
        history_.pop_front();
        ++dropped_;
    }
    history_.push_back(entry);
    // A listener that logs would recurse without end; its own messages are only kept.
    if (delivering_) return;
    delivering_ = true;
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

Log& Log::Current() {
    if (Log* log = Installed()) return *log;
    static Log fallback;
    return fallback;
}

Log* Log::Install(Log* log) {
    Log* previous = Installed();
    const auto& living = Living();
    Installed() =
        log && std::find(living.begin(), living.end(), log) != living.end() ? log : nullptr;
    return previous;
}

}  // namespace zorvi
