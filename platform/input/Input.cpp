#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace zorvi {

namespace {

bool IsFinite(const glm::vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool IsTouchEvent(InputEventType type) {
    return type == InputEventType::TouchDown || type == InputEventType::TouchMove ||
           type == InputEventType::TouchUp || type == InputEventType::TouchCancel;
}

std::string ToLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Real and virtual fingers live apart: a key's finger never takes over a real one.
int64_t FingerKey(const InputEvent& event) {
    return int64_t(event.fingerId) * 2 + (event.keyFinger ? 1 : 0);
}

bool HasUpper(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

struct Input::TickLedger {
    std::set<int64_t> changedFingers;
    std::set<int64_t> heldBackFingers;
    std::set<std::string, std::less<>> changedKeys;
    std::set<std::string, std::less<>> heldBackKeys;
    std::deque<InputEvent> carried;

    // Keeps the event (and, through the held-back sets, every later one of its finger or key)
    // for the next tick.
    void HoldBack(InputEvent& event) {
        if (IsTouchEvent(event.type))
            heldBackFingers.insert(FingerKey(event));
        else
            heldBackKeys.insert(event.key);
        carried.push_back(std::move(event));
    }
};

const char* TouchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Stationary:
            return "stationary";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "cancelled";
}

void Input::Queue(const InputEvent& event) {
    if (queueListener) queueListener(event);
    if (pending.size() >= kMaxQueuedEvents) {
        ++droppedEvents;
        return;
    }
    bool valid = true;
    switch (event.type) {
        case InputEventType::TouchDown:
        case InputEventType::TouchMove:
            valid = event.fingerId >= 0 && IsFinite(event.position);
            break;
        case InputEventType::TouchUp:
        case InputEventType::TouchCancel:
            valid = event.fingerId >= 0;
            break;
        case InputEventType::KeyDown:
        case InputEventType::KeyUp:
            valid = IsValidKeyName(event.key);
            break;
        case InputEventType::FocusLost:
            break;
    }
    if (!valid) {
        ++droppedEvents;
        return;
    }
    pending.push_back(event);
    if (HasUpper(pending.back().key)) pending.back().key = ToLower(pending.back().key);
}

void Input::BeginTick(double realDeltaSeconds) {
    if (!std::isfinite(realDeltaSeconds) || realDeltaSeconds < 0.0) realDeltaSeconds = 0.0;

    // Touches that ended or were cancelled last tick leave the list now.
    std::erase_if(tracked, [](const TrackedTouch& t) { return t.lifted || t.cancelled; });
    for (TrackedTouch& t : tracked) {
        t.previousPosition = t.position;
        t.began = false;
    }
    std::erase_if(keys, [](const auto& entry) { return !entry.second.held; });
    for (auto& entry : keys) entry.second.down = entry.second.up = false;

    // Most ticks bring no input at all; a ledger's containers would allocate even then.
    if (!pending.empty()) {
        TickLedger ledger;
        std::deque<InputEvent> events;
        events.swap(pending);
        for (InputEvent& event : events) Apply(event, ledger);
        pending = std::move(ledger.carried);
    }

    touches.clear();
    pointers.clear();
    pointers.reserve(tracked.size());
    for (const TrackedTouch& t : tracked) {
        Touch touch;
        touch.fingerId = t.fingerId;
        touch.keyFinger = t.keyFinger;
        touch.position = t.position;
        if (t.began) {
            touch.phase = TouchPhase::Began;
        } else {
            touch.deltaPosition = t.position - t.previousPosition;
            if (t.cancelled)
                touch.phase = TouchPhase::Cancelled;
            else if (t.lifted)
                touch.phase = TouchPhase::Ended;
            else if (t.position != t.previousPosition)
                touch.phase = TouchPhase::Moved;
            else
                touch.phase = TouchPhase::Stationary;
        }
        pointers.push_back(touch);
        if (!touch.keyFinger) touches.push_back(touch);
    }
    UpdateAxes(realDeltaSeconds);
}

void Input::Reset() {
    pending.clear();
    tracked.clear();
    touches.clear();
    pointers.clear();
    keys.clear();
    for (Axis& axis : axes) {
        axis.raw = 0.0f;
        axis.value = 0.0;
    }
}

void Input::Apply(InputEvent& event, TickLedger& ledger) {
    switch (event.type) {
        case InputEventType::TouchDown:
            ApplyTouchDown(event, ledger);
            break;
        case InputEventType::TouchMove:
            if (ledger.heldBackFingers.count(FingerKey(event))) {
                ledger.HoldBack(event);
            } else if (TrackedTouch* t = FindTracked(event.fingerId, event.keyFinger);
                       t && !t->lifted && !t->cancelled) {
                t->position = event.position;
            }
            break;
        case InputEventType::TouchUp:
        case InputEventType::TouchCancel:
            ApplyTouchEnd(event, ledger);
            break;
        case InputEventType::KeyDown:
        case InputEventType::KeyUp:
            ApplyKey(event, ledger);
            break;
        case InputEventType::FocusLost: {
            // Expanded into single releases so that each follows the once-per-tick rule.
            std::vector<InputEvent> releases;
            for (const TrackedTouch& t : tracked)
                if (!t.lifted && !t.cancelled) {
                    InputEvent cancel = InputEvent::TouchCancel(t.fingerId);
                    cancel.keyFinger = t.keyFinger;
                    releases.push_back(cancel);
                }
            for (const auto& [name, state] : keys)
                if (state.held) releases.push_back(InputEvent::KeyUp(name));
            for (InputEvent& release : releases) Apply(release, ledger);
            break;
        }
    }
}

void Input::ApplyTouchDown(InputEvent& event, TickLedger& ledger) {
    if (ledger.heldBackFingers.count(FingerKey(event))) {
        ledger.HoldBack(event);
        return;
    }
    if (TrackedTouch* t = FindTracked(event.fingerId, event.keyFinger)) {
        // Lifted earlier in this tick: the new contact waits for the next one. Still down: a
        // repeated down means nothing.
        if (t->lifted || t->cancelled) ledger.HoldBack(event);
        return;
    }
    const std::size_t ofItsKind = static_cast<std::size_t>(
        std::count_if(tracked.begin(), tracked.end(),
                      [&](const TrackedTouch& t) { return t.keyFinger == event.keyFinger; }));
    if (ofItsKind >= (event.keyFinger ? kMaxKeyFingers : kMaxTouches)) {
        ++droppedEvents;
        return;
    }
    TrackedTouch t;
    t.fingerId = event.fingerId;
    t.keyFinger = event.keyFinger;
    t.position = t.previousPosition = event.position;
    t.began = true;
    tracked.push_back(t);
    ledger.changedFingers.insert(FingerKey(event));
}

void Input::ApplyTouchEnd(InputEvent& event, TickLedger& ledger) {
    if (ledger.heldBackFingers.count(FingerKey(event))) {
        ledger.HoldBack(event);
        return;
    }
    TrackedTouch* t = FindTracked(event.fingerId, event.keyFinger);
    if (!t || t->lifted || t->cancelled) return;
    if (ledger.changedFingers.count(FingerKey(event))) {
        ledger.HoldBack(event);
        return;
    }
    if (event.type == InputEventType::TouchCancel)
        t->cancelled = true;
    else
        t->lifted = true;
    ledger.changedFingers.insert(FingerKey(event));
}

void Input::ApplyKey(InputEvent& event, TickLedger& ledger) {
    if (ledger.heldBackKeys.count(event.key)) {
        ledger.HoldBack(event);
        return;
    }
    bool press = event.type == InputEventType::KeyDown;
    auto it = keys.find(event.key);
    bool held = it != keys.end() && it->second.held;
    if (held == press) return;  // a repeat of a held key, or a release of a key that is up
    if (ledger.changedKeys.count(event.key)) {
        ledger.HoldBack(event);
        return;
    }
    if (press) {
        std::size_t heldCount = static_cast<std::size_t>(std::count_if(
            keys.begin(), keys.end(), [](const auto& entry) { return entry.second.held; }));
        if (heldCount >= kMaxKeys) {
            ++droppedEvents;
            return;
        }
        KeyState& state = keys[event.key];
        state.held = state.down = true;
    } else {
        it->second.held = false;
        it->second.up = true;
    }
    ledger.changedKeys.insert(event.key);
}

Input::TrackedTouch* Input::FindTracked(int fingerId, bool keyFinger) {
    for (TrackedTouch& t : tracked)
        if (t.fingerId == fingerId && t.keyFinger == keyFinger) return &t;
    return nullptr;
}

const Input::KeyState* Input::FindKey(std::string_view name) const {
    auto it = HasUpper(name) ? keys.find(ToLower(name)) : keys.find(name);
    return it == keys.end() ? nullptr : &it->second;
}

const Input::Axis* Input::FindAxis(std::string_view axis) const {
    for (const Axis& a : axes)
        if (axis == a.name) return &a;
    return nullptr;
}

const Touch& Input::GetTouch(int index) const {
    static const Touch kNoTouch{};
    if (index < 0 || index >= TouchCount()) return kNoTouch;
    return touches[static_cast<std::size_t>(index)];
}

const Touch& Input::GetPointer(int index) const {
    static const Touch kNoTouch{};
    if (index < 0 || index >= PointerCount()) return kNoTouch;
    return pointers[static_cast<std::size_t>(index)];
}

bool Input::GetKey(std::string_view name) const {
    const KeyState* state = FindKey(name);
    return state && state->held;
}

bool Input::GetKeyDown(std::string_view name) const {
    const KeyState* state = FindKey(name);
    return state && state->down;
}

bool Input::GetKeyUp(std::string_view name) const {
    const KeyState* state = FindKey(name);
    return state && state->up;
}

bool Input::AnyKey() const {
    for (const auto& entry : keys)
        if (entry.second.held) return true;
    for (const Touch& t : touches)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) return true;
    return false;
}

bool Input::AnyKeyDown() const {
    for (const auto& entry : keys)
        if (entry.second.down) return true;
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Began) return true;
    return false;
}

float Input::GetAxisRaw(std::string_view axis) const {
    const Axis* a = FindAxis(axis);
    return a ? a->raw : 0.0f;
}

float Input::GetAxis(std::string_view axis) const {
    const Axis* a = FindAxis(axis);
    return a ? static_cast<float>(a->value) : 0.0f;
}

void Input::UpdateAxes(double realDeltaSeconds) {
    // Absorbs rounding so that 20 ticks of 1/60 s at 3 per second reach exactly 1.
    constexpr double kArrival = 1e-9;
    for (Axis& axis : axes) {
        bool negative = GetKey(axis.negativeKeys[0]) || GetKey(axis.negativeKeys[1]);
        bool positive = GetKey(axis.positiveKeys[0]) || GetKey(axis.positiveKeys[1]);
        axis.raw = static_cast<float>(positive) - static_cast<float>(negative);
        double target = axis.raw;
        if (target * axis.value < 0.0) {
            axis.value = 0.0;
            continue;
        }
        double step = kAxisSpeed * realDeltaSeconds;
        double gap = target - axis.value;
        if (std::abs(gap) <= step + kArrival)
            axis.value = target;
        else
            axis.value += gap > 0.0 ? step : -step;
    }
}

}  // namespace zorvi
