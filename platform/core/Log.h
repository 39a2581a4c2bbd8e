// The game's log: every message goes to standard error and to the message event.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zorvi {

enum class LogKind { Info, Warning, Error };

/// One message as the message event delivers it.
struct LogMessage {
    std::string message;
    std::string stackTrace;
    LogKind kind = LogKind::Info;
};

/// Collects messages, echoes them to stderr and hands them to listeners.
class Log {
public:
    using Listener = std::function<void(const LogMessage&)>;

    /// Writes a message of the given kind.
    void Write(LogKind kind, const std::string& message);

    /// Registers a listener of the message event; returns a handle for RemoveListener.
    int AddListener(Listener listener);
    void RemoveListener(int handle);

    /// Every message of the run, oldest first.
    const std::vector<LogMessage>& History() const { return history_; }

    /// Where the engine is, used as the stack trace of the next messages.
    void SetContext(std::string context) { context_ = std::move(context); }
    const std::string& Context() const { return context_; }

    /// Whether to echo messages to standard error (tests may turn it off).
    void SetEcho(bool echo) { echo_ = echo; }

    /// Log of the running engine, or a process-wide fallback before one exists.
    static Log& Current();
    static void Info(const std::string& message) { Current().Write(LogKind::Info, message); }
    static void Warning(const std::string& message) { Current().Write(LogKind::Warning, message); }
    static void Error(const std::string& message) { Current().Write(LogKind::Error, message); }

private:
    std::vector<LogMessage> history_;
    std::vector<std::pair<int, Listener>> listeners_;
    std::string context_;
    int nextHandle_ = 1;
    bool echo_ = true;
    bool delivering_ = false;
};

const char* ToString(LogKind kind);

}  // namespace zorvi
