#pragma once

#include <functional>
#include <memory>

namespace ui {

struct FrameRateRange {
    float minimum = 0;
    float maximum = 0;
    float preferred = 0;

    friend bool operator==(const FrameRateRange&, const FrameRateRange&) = default;
};

// A callback run once per drawn frame while the link is added and not paused. While any link
// runs, the main loop draws frames continuously; when none runs and nothing animates, the
// loop sleeps until input or a timer.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    using Callback = std::function<void(DisplayLink&)>;

    // The link keeps its callback, and what the callback holds, alive until invalidated.
    static std::shared_ptr<DisplayLink> make(Callback callback);

    // Joins the main loop; from then on the main loop keeps the link alive.
    void addToMainLoop();
    // Leaves the main loop for good.
    void invalidate();
    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    FrameRateRange preferredFrameRateRange() const { return range_; }
    void setPreferredFrameRateRange(const FrameRateRange& range) { range_ = range; }

    // Up-time of the frame being drawn, and the interval between frames.
    double timestamp() const { return timestamp_; }
    double duration() const { return duration_; }

    // ---- main loop side

    static bool anyRunning();
    // The rate the running links ask for (frames per second); 0 when none asks.
    static double preferredFramesPerSecond();
    // Runs every running link once.
    static void tickAll(double now, double frameInterval);
    // Drops every link (tests that start from a clean state).
    static void removeAll();

private:
    explicit DisplayLink(Callback callback) : callback_(std::move(callback)) {}

    Callback callback_;
    bool paused_ = false;
    bool added_ = false;
    FrameRateRange range_;
    double timestamp_ = 0;
    double duration_ = 1.0 / 60;
};

} // namespace ui
