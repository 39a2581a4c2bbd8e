/*
 * Queues finger and key events as they arrive and plays them into a state that game code polls
 * between ticks. Queue checks events and keeps the waiting list short through Compact and, past a
 * cap, Collapse. BeginTick first retires what ended last tick, then sends the waiting events
 * through Apply, and last rebuilds the touch and pointer lists and the axes. A finger or key goes
 * down or up at most once a tick; a second change, and what follows it for the same finger or key,
 * waits in a TickLedger and returns to the queue for the next tick.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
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

// Changes ASCII letters only, so the result does not depend on the locale.
std::string ToLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Real and virtual fingers live apart: a key's finger never takes over a real one.
int64_t FingerKey(const InputEvent& event) {
    // Real finger 3 becomes 6 and virtual finger 3 becomes 7. The 64-bit type keeps the doubling
    // from overflowing.
    return int64_t(event.fingerId) * 2 + (event.keyFinger ? 1 : 0);
}

bool HasUpper(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

// Lives for one BeginTick. The changed sets hold what has gone down or up in this tick; `carried`
// becomes the queue for the next one.
struct Input::TickLedger {
    std::set<int64_t> changedFingers;
    std::set<std::string, std::less<>> changedKeys;
    // Held-back fingers and keys, with the place in `carried` of the latest event of each.
    std::map<int64_t, std::size_t> heldBackFingers;
    std::map<std::string, std::size_t, std::less<>> heldBackKeys;
    std::vector<InputEvent> carried;

    // Keeps the event (and, through the held-back maps, every later one of its finger or key)
    // for the next tick.
    void HoldBack(InputEvent& event) {
        // The place is noted before the push, so it is this event's own. The event is moved from,
        // so callers must return without reading it again.
        if (IsTouchEvent(event.type))
            heldBackFingers[FingerKey(event)] = carried.size();
        else
            heldBackKeys[event.key] = carried.size();
        carried.push_back(std::move(event));
    }
    // Whether the latest event held back for this finger or key already releases it, so that a
    // further release would come to nothing.
    bool EndsReleased(const InputEvent& release) const {
        // Serves focus loss. With a down and an up in one tick, the up is held back while the
        // finger still looks down; a cancel after it would add nothing. Had another down been held
        // back after that up, the cancel would still be needed.
        if (IsTouchEvent(release.type)) {
            auto it = heldBackFingers.find(FingerKey(release));
            if (it == heldBackFingers.end()) return false;
            const InputEventType t = carried[it->second].type;
            return t == InputEventType::TouchUp || t == InputEventType::TouchCancel;
        }
        auto it = heldBackKeys.find(release.key);
        return it != heldBackKeys.end() && carried[it->second].type == InputEventType::KeyUp;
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
    // Reached only by a value outside the enum.
    return "cancelled";
}

void Input::Queue(const InputEvent& event) {
    // The listener hears the event as it came, before the check and the lower-casing, so it also
    // hears those that are dropped.
    if (queueListener) queueListener(event);
    bool valid = true;
    switch (event.type) {
        case InputEventType::TouchDown:
        case InputEventType::TouchMove:
            valid = event.fingerId >= 0 && IsFinite(event.position);
            break;
        case InputEventType::TouchUp:
        case InputEventType::TouchCancel:
            // The position goes unchecked because nothing reads it: a touch ends where it last
            // was.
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
    // Names are stored in lower case, which FindKey counts on.
    if (HasUpper(pending.back().key)) pending.back().key = ToLower(pending.back().key);
    if (pending.size() >= compactAt) Compact();
}

void Input::Compact() {
    // A move is superseded by a later move of its finger unless something else happens to that
    // finger (or a focus loss to all) in between: the tick would apply both, the later last.
    std::unordered_set<int64_t> movedLater;
    std::size_t kept = pending.size();
    // Walks from the back and packs the survivors against the end. For down, move A, move B, up:
    // the up, B and the down stay, A goes, `kept` ends at 1 and that one slot is cut from the
    // front. Their order is unchanged.
    for (std::size_t i = pending.size(); i-- > 0;) {
        const InputEvent& e = pending[i];
        bool keep = true;
        if (e.type == InputEventType::FocusLost)
            movedLater.clear();
        else if (e.type == InputEventType::TouchMove)
            keep = movedLater.insert(FingerKey(e)).second;
        else if (IsTouchEvent(e.type))
            movedLater.erase(FingerKey(e));
        if (keep && --kept != i) pending[kept] = std::move(pending[i]);
    }
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(kept));
    // Too many remain even without superseded moves. The flag makes BeginTick collapse once more,
    // to take in what arrives from now on.
    if (pending.size() > kMaxQueuedEvents) {
        Collapse();
        overflowed = true;
    }
    // Waiting for the queue to double keeps the cost for each event small however long it grows:
    // with 300 left, the next pass comes at 600, or at kCompactEvery if that is more.
    compactAt = std::max(kCompactEvery, 2 * pending.size());
}

bool Input::OverChangeBudget() const {
    // With no more events than the limit, no finger or key can be over it, so the maps are not
    // built.
    if (pending.size() <= kMaxChangesWaiting) return false;
    std::unordered_map<int64_t, std::size_t> fingers;
    // The views point into `pending`, which must not change while they are in use.
    std::unordered_map<std::string_view, std::size_t> keyChanges;
    for (const InputEvent& e : pending) {
        if (e.type == InputEventType::TouchMove || e.type == InputEventType::FocusLost) continue;
        const std::size_t n =
            IsTouchEvent(e.type) ? ++fingers[FingerKey(e)] : ++keyChanges[std::string_view(e.key)];
        if (n > kMaxChangesWaiting) return true;
    }
    return false;
}

// Afterwards the queue's length depends on the fingers and keys involved, not on how many events
// waited: each comes back as at most four events (move, end, down, move), and presses that came
// and went are limited by kMaxPressesKept.
void Input::Collapse() {
    // Plays the waiting events through on a copy of each finger's and key's state, without the
    // once-a-tick rule, and puts back only how each ends.
    struct Entity {
        InputEvent like;  // the finger id and kind, or the key name, of what is put back
        bool initialDown = false;
        bool down = false;
        bool pressed = false;  // went down while waiting
        bool ended = false;    // went up or was cancelled while waiting
        // Two ends are kept because two cases need them: a contact that was down beforehand ends
        // as it first did, while a press that came and went ends as it last did.
        bool firstEndCancel = false;
        bool lastEndCancel = false;
        glm::vec2 initialPos{0.0f};
        glm::vec2 pos{0.0f};
        glm::vec2 downPos{0.0f};
        glm::vec2 firstEndPos{0.0f};
        glm::vec2 lastEndPos{0.0f};
        std::size_t firstChange = SIZE_MAX;  // where its first change waited
        std::size_t lastDown = SIZE_MAX;     // where its latest down waited
        // Where it goes back in the queue: a lasting contact where it began, else where it
        // first changed.
        std::size_t Anchor() const { return down && pressed ? lastDown : firstChange; }
    };
    std::vector<Entity> entities;
    std::unordered_map<int64_t, std::size_t> fingerIndex;
    std::unordered_map<std::string, std::size_t> keyIndex;
    std::vector<std::size_t> downNow;  // at most the caps' worth
    std::size_t realDown = 0, keyFingersDown = 0, keysDown = 0;

    // Real fingers, virtual fingers and keys are counted apart, each against its own cap.
    auto counter = [&](const InputEvent& like) -> std::size_t& {
        if (!IsTouchEvent(like.type)) return keysDown;
        return like.keyFinger ? keyFingersDown : realDown;
    };
    auto cap = [](const InputEvent& like) {
        if (!IsTouchEvent(like.type)) return kMaxKeys;
        return like.keyFinger ? kMaxKeyFingers : kMaxTouches;
    };
    auto find = [&](const InputEvent& e) -> std::size_t {
        if (IsTouchEvent(e.type)) {
            auto it = fingerIndex.find(FingerKey(e));
            return it == fingerIndex.end() ? SIZE_MAX : it->second;
        }
        auto it = keyIndex.find(e.key);
        return it == keyIndex.end() ? SIZE_MAX : it->second;
    };
    // Gives an index, not a reference, because `entities` may move its contents as it grows.
    auto add = [&](const InputEvent& like) {
        const std::size_t index = entities.size();
        if (IsTouchEvent(like.type))
            fingerIndex.emplace(FingerKey(like), index);
        else
            keyIndex.emplace(like.key, index);
        entities.push_back({});
        entities.back().like = like;
        return index;
    };
    auto setDown = [&](std::size_t i) {
        entities[i].down = true;
        downNow.push_back(i);
        ++counter(entities[i].like);
    };
    // Call it only for something that is down: it lowers the count without checking.
    auto release = [&](std::size_t i, bool cancel, std::size_t at) {
        Entity& e = entities[i];
        if (!e.ended) {
            e.firstEndCancel = cancel;
            e.firstEndPos = e.pos;
        }
        e.down = false;
        e.ended = true;
        e.lastEndCancel = cancel;
        e.lastEndPos = e.pos;
        e.firstChange = std::min(e.firstChange, at);
        std::erase(downNow, i);
        --counter(e.like);
    };

    for (const TrackedTouch& t : tracked) {
        // Queue can bring us here between ticks, when touches that ended in the last one are still
        // listed. They are already up.
        if (t.lifted || t.cancelled) continue;
        // The type and position do not matter here, as `put` sets both; the entry serves for its
        // id and kind.
        InputEvent like = InputEvent::TouchMove(t.fingerId, 0, 0);
        like.keyFinger = t.keyFinger;
        const std::size_t i = add(like);
        entities[i].initialDown = true;
        entities[i].initialPos = entities[i].pos = t.position;
        setDown(i);
    }
    for (const auto& [name, state] : keys) {
        if (!state.held) continue;
        const std::size_t i = add(InputEvent::KeyDown(name));
        entities[i].initialDown = true;
        setDown(i);
    }

    for (std::size_t at = 0; at < pending.size(); ++at) {
        const InputEvent& event = pending[at];
        switch (event.type) {
            case InputEventType::TouchDown:
            case InputEventType::KeyDown: {
                std::size_t i = find(event);
                if (i != SIZE_MAX && entities[i].down) break;  // a repeat
                // Counts what is down at this point of the replay, so an earlier release frees a
                // place for a later press.
                if (counter(event) >= cap(event)) {
                    ++droppedEvents;
                    break;
                }
                if (i == SIZE_MAX) i = add(event);
                Entity& e = entities[i];
                e.pressed = true;
                e.downPos = e.pos = event.position;
                e.firstChange = std::min(e.firstChange, at);
                e.lastDown = at;
                setDown(i);
                break;
            }
            case InputEventType::TouchMove:
                if (std::size_t i = find(event); i != SIZE_MAX && entities[i].down)
                    entities[i].pos = event.position;
                break;
            case InputEventType::TouchUp:
            case InputEventType::TouchCancel:
            case InputEventType::KeyUp:
                if (std::size_t i = find(event); i != SIZE_MAX && entities[i].down)
                    release(i, event.type == InputEventType::TouchCancel, at);
                break;
            case InputEventType::FocusLost: {
                // A copy, since `release` takes entries out of downNow.
                const std::vector<std::size_t> down = downNow;
                for (std::size_t i : down) release(i, IsTouchEvent(entities[i].like.type), at);
                break;
            }
        }
    }

    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < entities.size(); ++i)
        if (entities[i].firstChange != SIZE_MAX || entities[i].pos != entities[i].initialPos)
            order.push_back(i);
    // A finger that only moved has no first change, so its anchor is SIZE_MAX and it goes last.
    // Ties, such as several releases by one focus loss, keep the order in which they were found.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entities[a].Anchor() < entities[b].Anchor();
    });
    std::vector<InputEvent> out;
    std::size_t pressesKept = 0;
    for (std::size_t i : order) {
        const Entity& e = entities[i];
        const bool finger = IsTouchEvent(e.like.type);
        auto put = [&](InputEventType type, glm::vec2 at) {
            out.push_back(e.like);
            out.back().type = type;
            out.back().position = at;
        };
        auto down = [&](glm::vec2 at) {
            put(finger ? InputEventType::TouchDown : InputEventType::KeyDown, at);
        };
        auto end = [&](bool cancel) {
            const InputEventType touchEnd =
                cancel ? InputEventType::TouchCancel : InputEventType::TouchUp;
            // An end carries no position, so the place where the finger left has to be sent as a
            // move before it.
            put(finger ? touchEnd : InputEventType::KeyUp, glm::vec2(0.0f));
        };
        auto moveTo = [&](glm::vec2 from, glm::vec2 to) {
            if (finger && to != from) put(InputEventType::TouchMove, to);
        };
        // Example: a finger already down moves to (5, 5), lifts, then lands at (9, 9) and stays.
        // It comes back as a move to (5, 5), an up and a down at (9, 9). Taps made in between are
        // left out.
        if (e.initialDown && !e.ended) {
            moveTo(e.initialPos, e.pos);
        } else if (e.initialDown) {
            // Its contact ends as it first did; a later one is kept only if it lasts.
            moveTo(e.initialPos, e.firstEndPos);
            end(e.firstEndCancel);
            if (e.down) {
                down(e.downPos);
                moveTo(e.downPos, e.pos);
            }
        } else if (e.down) {
            down(e.downPos);
            moveTo(e.downPos, e.pos);
        } else if (e.pressed) {
            // Down and up again: one press of it is kept, so that a tap still taps.
            if (pressesKept == kMaxPressesKept) {
                ++droppedEvents;
                continue;
            }
            ++pressesKept;
            // Five taps of one finger come out as a single one, from where the last began to where
            // the last ended.
            down(e.downPos);
            moveTo(e.downPos, e.lastEndPos);
            end(e.lastEndCancel);
        }
    }
    pending = std::move(out);
}

void Input::BeginTick(double realDeltaSeconds) {
    // Unusable time counts as none, so the smoothed axes do not advance.
    if (!std::isfinite(realDeltaSeconds) || realDeltaSeconds < 0.0) realDeltaSeconds = 0.0;

    // Touches that ended or were cancelled last tick leave the list now.
    std::erase_if(tracked, [](const TrackedTouch& t) { return t.lifted || t.cancelled; });
    for (TrackedTouch& t : tracked) {
        // Set once before the events are applied, so the delta covers the whole tick however many
        // moves it brings.
        t.previousPosition = t.position;
        t.began = false;
    }
    // A released key stays for one tick so that GetKeyUp can see it, and leaves here.
    std::erase_if(keys, [](const auto& entry) { return !entry.second.held; });
    for (auto& entry : keys) entry.second.down = entry.second.up = false;

    // Most ticks bring no input at all; a ledger's containers would allocate even then.
    if (!pending.empty()) {
        // Past the cap, what came after the collapse collapses with it; and a finger or key
        // storming on by itself would take as many ticks to drain as it has changes.
        if (overflowed || OverChangeBudget()) Collapse();
        overflowed = false;
        TickLedger ledger;
        std::vector<InputEvent> events;
        // The events are taken out first, leaving `pending` free to receive what the ledger
        // carries over.
        events.swap(pending);
        for (InputEvent& event : events) Apply(event, ledger);
        pending = std::move(ledger.carried);
        compactAt = std::max(kCompactEvery, 2 * pending.size());
    }

    touches.clear();
    pointers.clear();
    pointers.reserve(tracked.size());
    for (const TrackedTouch& t : tracked) {
        Touch touch;
        touch.fingerId = t.fingerId;
        touch.keyFinger = t.keyFinger;
        touch.position = t.position;
        // A touch cannot begin and end in the same tick, since ApplyTouchEnd holds such an end
        // back, so this case can come first. Its moves in that tick show in the position, while
        // the delta is left alone.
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
        // `pointers` holds both kinds of finger, `touches` the real ones alone.
        if (!touch.keyFinger) touches.push_back(touch);
    }
    // Runs after the events, so the axes answer to a key in the tick that presses it.
    UpdateAxes(realDeltaSeconds);
}

// Forgets the state without announcing it: no touch is reported as ended and no key as up. The
// count of dropped events and the axes' keys stay as they are.
void Input::Reset() {
    pending.clear();
    compactAt = kCompactEvery;
    overflowed = false;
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
                // Once something of this finger waits, its later moves must wait as well, or the
                // new contact's position would land on the old one.
                ledger.HoldBack(event);
            } else if (TrackedTouch* t = FindTracked(event.fingerId, event.keyFinger);
                       t && !t->lifted && !t->cancelled) {
                // A move is not a change in the once-a-tick sense: it applies at once, and the
                // last one wins.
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
            // The releases are gathered before the first is applied, so the loops above see the
            // state as the focus loss found it. Fingers are cancelled, not lifted, which lets the
            // game tell the two apart by phase.
            for (InputEvent& release : releases)
                if (!ledger.EndsReleased(release)) Apply(release, ledger);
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
    // Touches that ended in this tick are still listed and so still take up a place, until the
    // next BeginTick removes them.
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
    // Makes an up later in this tick wait for the next.
    ledger.changedFingers.insert(FingerKey(event));
}

void Input::ApplyTouchEnd(InputEvent& event, TickLedger& ledger) {
    if (ledger.heldBackFingers.count(FingerKey(event))) {
        ledger.HoldBack(event);
        return;
    }
    TrackedTouch* t = FindTracked(event.fingerId, event.keyFinger);
    // Covers a finger whose down was dropped at the cap: its end finds nothing and does nothing.
    if (!t || t->lifted || t->cancelled) return;
    // A tap whose down and up arrive together shows as Began in this tick and Ended in the next;
    // without the wait, the game would miss the press.
    if (ledger.changedFingers.count(FingerKey(event))) {
        ledger.HoldBack(event);
        return;
    }
    // The touch is flagged, not erased, so this tick can still report its last phase.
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
    // Tested after the repeat check, so a second down of a held key is ignored, not carried over.
    // A key tapped within one tick is down now and up in the next.
    if (ledger.changedKeys.count(event.key)) {
        ledger.HoldBack(event);
        return;
    }
    if (press) {
        // Keys released in this tick are still in the map but do not count against the cap.
        std::size_t heldCount = static_cast<std::size_t>(std::count_if(
            keys.begin(), keys.end(), [](const auto& entry) { return entry.second.held; }));
        if (heldCount >= kMaxKeys) {
            ++droppedEvents;
            return;
        }
        KeyState& state = keys[event.key];
        state.held = state.down = true;
    } else {
        // Here `held` was true, so `it` points at an entry.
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
    // A name already in lower case is looked up as it is, without making a copy.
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
    // An index out of range gives a shared default touch, not an error. A reference to a real one
    // holds until the next BeginTick or Reset rebuilds the list.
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

// True for the tick in which the press was applied, which can be later than the one in which it
// arrived.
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
    // Reads `touches`, not `pointers`, so virtual fingers do not count here.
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
    // An unknown axis reads as 0, the same as one at rest.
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
        // Opposite keys held together cancel out to 0.
        axis.raw = static_cast<float>(positive) - static_cast<float>(negative);
        double target = axis.raw;
        // On a reversal the value drops to 0 at once and starts the other way in the next tick: at
        // 0.8 with the opposite key now held, it reads 0, not 0.8 less a step.
        if (target * axis.value < 0.0) {
            axis.value = 0.0;
            continue;
        }
        double step = kAxisSpeed * realDeltaSeconds;
        double gap = target - axis.value;
        // The last step lands on the target instead of passing it: from 0.98 with a step of 0.05
        // the value becomes 1, not 1.03.
        if (std::abs(gap) <= step + kArrival)
            axis.value = target;
        else
            axis.value += gap > 0.0 ? step : -step;
    }
}

}  // namespace zorvi
