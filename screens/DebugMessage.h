// The log on screen, for devices without a console (F3 shows or hides it). Lives for the
// whole run; later copies remove themselves.
#pragma once

#include <string>

#include "platform/GameApi.h"

namespace zorvi {

class DebugMessage : public Component {
    ZORVI_COMPONENT(DebugMessage)
public:
    /// Only the message is shown; the stack trace and the kind never are.
    void LogMessage(const std::string& message, const std::string& stackTrace, LogKind type);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    ObjectRef debugMessage;
    int listener = 0;
};

}  // namespace zorvi
