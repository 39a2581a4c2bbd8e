// Turns the wall clock of a window's loop into fixed ticks: how many to run now, at most
// kMaxCatchUp in a row, so that a long stall (a suspended laptop, a phone in a pocket, a
// debugger) slows the game down for a moment instead of replaying minutes of play at once.
#pragma once

namespace zorvi {

class TickPacer {
public:
    /// Ticks run for one display frame at most; time owed beyond them is dropped.
    static constexpr int kMaxCatchUp = 10;

    /// `tickSeconds` of real time per tick; a value that is not positive and finite means 1/60.
    explicit TickPacer(double tickSeconds);

    /// Adds `elapsedSeconds` of wall time and returns the ticks due now, 0 to kMaxCatchUp.
    /// A negative or NaN gap counts as none; an infinite one as a long stall.
    int Advance(double elapsedSeconds);
    /// Time owed to the next tick, always in [0, one tick).
    double Owed() const { return owed_; }
    double TickSeconds() const { return tickSeconds_; }

private:
    double tickSeconds_;
    double owed_ = 0;
};

}  // namespace zorvi
