// The render scale: the fraction of the screen's pixels the picture is drawn with in each
// direction. The player fixes it on a settings page or leaves it to the back end, which lowers
// it while the display's frames come late and raises it again once they keep time. Only what is
// drawn changes: the simulation's fixed tick never looks at it.
#pragma once

#include <iterator>
#include <optional>
#include <vector>

namespace zorvi {

/// The stored choice (an integer): 0 automatic, else one of the fixed scales below.
inline constexpr const char* kRenderScaleKey = "RenderScale";
inline constexpr int kRenderScaleAuto = 0;
inline constexpr float kFixedRenderScales[] = {1.0f, 0.75f, 0.5f};
inline constexpr int kRenderScaleChoices = 1 + int(std::size(kFixedRenderScales));

/// The fixed scale a stored choice names; none for automatic or anything else.
std::optional<float> RenderScaleOfChoice(int choice);

/// Follows the display's frames and steps the scale down when more than a tenth of the frames
/// over 2 s came late, and up again after 5 s with fewer than one in fifty late, between the
/// limits it is given. A frame is late when it takes half an interval longer than the display's
/// (the browser's clock jitters by less; a missed frame takes two). The display's interval is
/// the median frame of the last 2 s, never taken as longer than a 60 Hz display's, since a
/// screen that shows frames slower than that is a game that cannot keep up.
class AdaptiveRenderScale {
public:
    static constexpr double kDropSeconds = 2.0;
    static constexpr double kDropShare = 0.10;
    static constexpr double kRiseSeconds = 5.0;
    static constexpr double kRiseShare = 0.02;
    static constexpr float kStep = 0.125f;
    static constexpr double kLongestInterval = 1.0 / 60.0;
    /// A frame this long is a stall (a hidden page, a debugger), not a frame that came late.
    static constexpr double kStall = 0.5;

    explicit AdaptiveRenderScale(float highest = 1.0f, float lowest = 0.25f);

    /// New limits (either order, each 0.25 to 1); the scale starts again from the highest.
    void SetLimits(float highest, float lowest);
    /// One display frame that took `seconds`; true when the scale changed.
    bool Frame(double seconds);
    /// Forgets the frames counted so far (after the game was away or held).
    void Restart();

    float Scale() const { return scale_; }
    float Highest() const { return highest_; }
    float Lowest() const { return lowest_; }
    double DisplayInterval() const { return interval_; }

private:
    struct Window {
        double seconds = 0;
        int frames = 0;
        int late = 0;
        void Add(double s, bool isLate) {
            seconds += s;
            ++frames;
            late += isLate ? 1 : 0;
        }
        double LateShare() const { return frames ? double(late) / double(frames) : 0.0; }
    };
    void Step(float by);

    float highest_ = 1, lowest_ = 0.25f, scale_ = 1;
    double interval_ = kLongestInterval;
    Window drop_, rise_;
    std::vector<double> durations_;  // of the drop window, for the median
};

}  // namespace zorvi
