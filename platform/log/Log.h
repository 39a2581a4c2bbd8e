// The log of a run: each engine owns one, and every module of that run writes there, given it by
// its host (physics, rendering, audio and storage know nothing of the engine). Depends on nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvi {

enum class LogKind { Info, Warning, Error };

const char* ToString(LogKind kind);

/// One entry, as the message event delivers it and the overlay shows it.
struct LogMessage {
    std::string message;
    std::string stackTrace;  // the component and step that was running, if any
    LogKind kind = LogKind::Info;
    std::string source;  // a module ("physics") or a component and step ("Spinner.Update")
};

/// Where the engine is. Kept as pointers and described only when a message is written, so that
/// setting it around every component call costs nothing.
struct LogContext {
    const void* subject = nullptr;
    const char* step = nullptr;
    std::string (*describe)(const void* subject, const char* step) = nullptr;

    bool Empty() const { return describe == nullptr; }
    std::string Describe() const { return describe ? describe(subject, step) : std::string(); }
};

/// Bounded history (a ring of recent entries and a count of those dropped), an echo to standard
/// error and the message event.
class Log {
public:
    using Listener = std::function<void(const LogMessage&)>;
    static constexpr std::size_t kDefaultCapacity = 500;

    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    /// Writes a message. An empty source takes the running step, or "engine" outside of one.
    void Write(LogKind kind, std::string_view source, const std::string& message);
    void Write(LogKind kind, const std::string& message) { Write(kind, {}, message); }

    /// Registers a listener of the message event; returns a handle for RemoveListener.
    int AddListener(Listener listener);
    void RemoveListener(int handle);

    /// The most recent entries, oldest first.
    const std::deque<LogMessage>& History() const { return history_; }
    /// Entries that fell out of the history since the run began.
    std::uint64_t Dropped() const { return dropped_; }
    /// How many entries the history keeps (at least one).
    void SetCapacity(std::size_t capacity);
    std::size_t Capacity() const { return capacity_; }

    /// Replaces where the engine is; returns the previous context.
    LogContext SwapContext(LogContext context) {
        LogContext previous = context_;
        context_ = context;
        return previous;
    }
    const LogContext& Context() const { return context_; }

    /// Sets a context for the lifetime of the guard, restoring the outer one after.
    class Scope {
    public:
        Scope(Log& log, LogContext context) : log_(log), outer_(log.SwapContext(context)) {}
        ~Scope() { log_.SwapContext(outer_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Log& log_;
        LogContext outer_;
    };

    /// Whether to echo messages to standard error (tests may turn it off).
    void SetEcho(bool echo) { echo_ = echo; }

    void Info(const std::string& message) { Write(LogKind::Info, message); }
    void Warning(const std::string& message) { Write(LogKind::Warning, message); }
    void Error(const std::string& message) { Write(LogKind::Error, message); }

private:
    std::deque<LogMessage> history_;
    std::vector<std::pair<int, Listener>> listeners_;
    LogContext context_;
    std::size_t capacity_ = kDefaultCapacity;
    std::uint64_t dropped_ = 0;
    int nextHandle_ = 1;
    bool echo_ = true;
    bool delivering_ = false;
};

/// Writes to `log` on behalf of a module, or, for a module that was given no log (used on its
/// own, as in its unit tests), to standard error in the log's own format.
void WriteTo(Log* log, LogKind kind, std::string_view module, const std::string& message);

}  // namespace zorvi
