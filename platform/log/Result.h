// What a reader of outside data gives back: the thing read, or the fault that stopped it. Every
// reader (scenes, templates, meshes, clip sets, sounds, pictures, fonts, scripts, the store,
// replays) returns a Result; a reader may throw inside itself, but nothing it throws leaves it.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zorvi {

/// Why something read from outside was refused: the file, the place in it and what was expected
/// there, and the whole message in the reader's own wording, which is what users are shown.
struct Fault {
    std::string file;      ///< the file read, or the name given to bytes in memory
    std::string place;     ///< where in it ("/objects/0/name", "line 12", "byte 40"); "" for all
    std::string expected;  ///< what was expected there
    std::string message;   ///< the whole text, as the log and the tests see it

    /// The wording of data files (scenes, templates, meshes): "FILE: at PLACE: expected WHAT".
    static Fault Expected(std::string file, std::string place, std::string expected) {
        std::string message =
            file + ": at " + (place.empty() ? "/" : place) + ": expected " + expected;
        return {std::move(file), std::move(place), std::move(expected), std::move(message)};
    }
    /// A fault that only has its message (a reader that words its faults as a whole).
    static Fault Because(std::string file, std::string message) {
        return {std::move(file), {}, {}, std::move(message)};
    }
};

/// A value of T, or a fault of F (a Fault, or a reader's own kind of one derived from it).
template <class T, class F = Fault>
class [[nodiscard]] Result {
    static_assert(std::is_base_of_v<Fault, F>, "a result's fault is a Fault");

public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(F fault) : state_(std::in_place_index<1>, std::move(fault)) {}

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    /// The value; only when Ok().
    T& Value() & {
        assert(Ok());
        return std::get<0>(state_);
    }
    const T& Value() const& {
        assert(Ok());
        return std::get<0>(state_);
    }
    /// Moved out of a result that is going (by value, so that it outlives the result).
    T Value() && {
        assert(Ok());
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T operator*() && { return std::move(*this).Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    /// The fault; only when !Ok().
    const F& Error() const {
        assert(!Ok());
        return std::get<1>(state_);
    }

private:
    std::variant<T, F> state_;
};

/// Nothing to give back but whether it worked.
struct Done {};

}  // namespace zorvi
