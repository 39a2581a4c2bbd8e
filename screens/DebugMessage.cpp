#include "screens/DebugMessage.h"

#include "platform/GameApi.h"
#include "screens/TextUnits.h"

namespace zorvi {

namespace {
// The engine's first overlay, which stays for the run.
struct FirstOverlay {
    Ref<DebugMessage> first;
};
}  // namespace

ZORVI_DEFINE_COMPONENT(DebugMessage)
void DebugMessage::Describe(TypeBuilder<DebugMessage>& t) {
    t.Private(ZF(debugMessage));
}

void DebugMessage::Awake() {
    debugMessage = GetObject().Find("DebugMessage");
}

void DebugMessage::OnEnable() {
    // The log holds this component only by a weak reference, so a message that arrives while
    // the object is going finds nothing and is dropped.
    std::weak_ptr<Component> self = weak_from_this();
    listener = Game().Log().AddListener([self](const zorvi::LogMessage& m) {
        if (auto c = self.lock())
            static_cast<DebugMessage*>(c.get())->LogMessage(m.message, m.stackTrace, m.kind);
    });
}

void DebugMessage::OnDisable() {
    if (listener) Game().Log().RemoveListener(listener);
    listener = 0;
}

void DebugMessage::Start() {
    Ref<DebugMessage>& live = Game().Local<FirstOverlay>().first;
    if (DebugMessage* first = live.Get(); first && first != this) {
        Destroy(&GetObject());
        return;
    }
    live = this;
    Game().DontDestroyOnLoad(&GetObject());
}

void DebugMessage::Update() {
    if (Game().Input().GetKeyDown("f3"))
        if (Object* o = debugMessage.Get()) o->SetActive(!o->ActiveSelf());
}

void DebugMessage::LogMessage(const std::string& message, const std::string&, LogKind) {
    Object* o = debugMessage.Get();
    Text* shown = o ? o->GetComponent<Text>() : nullptr;
    if (!shown) return;
    // A fresh page once the text is past 300 units, so it stays short.
    if (text::Utf16Length(shown->text) <= 300)
        shown->text += message + "\n";
    else
        shown->text = message + "\n";
}

}  // namespace zorvi
