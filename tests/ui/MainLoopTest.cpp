/*
 * Tests what the main loop does on each pass: how long it asks the back end to wait for input,
 * when it draws and presents a frame, and how animations and display links keep it from blocking.
 * The recording back end logs every wait and moves the manual clock by positive ones, so time
 * passes only while the loop waits and a negative wait means blocking. SetUp and TearDown clear
 * display links and pending main-queue blocks around each test so none carries over. A lending
 * back end adds 100 × 100 pixels of its own to check that frames of that size are drawn straight
 * into them.
 */
#include "UiTestSupport.h"

#include "foundation/DispatchQueue.h"
#include "ui/Backend.h"
#include "ui/Canvas.h"
#include "ui/DisplayLink.h"
#include "ui/MainLoop.h"

#include <cmath>
#include <cstdint>
#include <vector>

using namespace ui;

namespace {

// Records how long the loop asks to wait for input; waiting moves the manual clock instead.
class WaitRecorder : public Backend {
public:
    explicit WaitRecorder(foundation::ManualClock& clock) : clock_(clock) {}
    Size size() const override { return {100, 100}; }
    double scale() const override { return 1; }
    // A wait of zero or less does not move the clock.
    void pumpInput(double timeout) override {
        waits.push_back(timeout);
        if (timeout > 0) clock_.advance(timeout);
    }
    void wake() override {}
    void present(const Canvas&, const std::vector<cairo_rectangle_int_t>&) override { ++presented; }
    // 120 Hz: the tests bound animation waits and link durations by this rate.
    double refreshRate() const override { return 120; }

    std::vector<double> waits;
    int presented = 0;

private:
    foundation::ManualClock& clock_;
};

class MainLoopTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Cleared before the loop is made, so links or blocks left by other tests cannot run in
        // it.
        DisplayLink::removeAll();
        foundation::DispatchQueue::main().removeAllPending();
        backend = std::make_unique<WaitRecorder>(*clock);
        loop = std::make_unique<MainLoop>(*backend, window);
    }
    void TearDown() override {
        loop.reset();
        DisplayLink::removeAll();
        foundation::DispatchQueue::main().removeAllPending();
        UiTest::TearDown();
    }
    std::unique_ptr<WaitRecorder> backend;
    std::unique_ptr<MainLoop> loop;
};

} // namespace

TEST_F(MainLoopTest, IdleLoopBlocksUntilInputOrATimer) {
    // The first pass draws and presents the window once.
    loop->runOnce(true); // first frame
    EXPECT_EQ(backend->presented, 1);
    loop->runOnce(true);
    EXPECT_LT(backend->waits.back(), 0) << "nothing to draw and nothing queued: block";

    bool ran = false;
    foundation::DispatchQueue::main().asyncAfter(0.25, [&] { ran = true; });
    loop->runOnce(true);
    // Waiting 0.25 s moves the clock onto the timer, so the timer runs in this same pass.
    EXPECT_NEAR(backend->waits.back(), 0.25, 1e-9) << "sleeps exactly until the timer";
    EXPECT_TRUE(ran);
    EXPECT_EQ(backend->presented, 1) << "no frame without a change";
}

TEST_F(MainLoopTest, LayoutDoneWhileDrawingAsksForNoFurtherFrame) {
    // Places its one subview over its whole bounds at every layout.
    struct Filling : View {
        using View::View;
        std::shared_ptr<View> child = std::make_shared<View>();
        void layoutSubviews() override { child->setFrame(bounds()); }
    };
    loop->runOnce(true);
    auto v = std::make_shared<Filling>(Rect(0, 0, 50, 50));
    v->addSubview(v->child);
    window->addSubview(v);
    // The pass lays the view out before it draws the frame.
    loop->runOnce(true);
    EXPECT_EQ(v->child->frame(), Rect(0, 0, 50, 50)) << "laid out for the frame";
    int presented = backend->presented;
    // The frame size set by layout was drawn already, so the next pass waits without limit and
    // presents nothing.
    loop->runOnce(true);
    EXPECT_LT(backend->waits.back(), 0) << "what the layout changed is already on screen";
    EXPECT_EQ(backend->presented, presented);
}

TEST_F(MainLoopTest, AnimationsAndRunningLinksDrawEveryFrame) {
    loop->runOnce(true);
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->addSubview(v);
    View::animate(1.0, [&] { v->setAlpha(0); });
    int before = backend->presented;
    for (int i = 0; i < 10; ++i)
        loop->runOnce(true);
    EXPECT_GE(backend->presented - before, 5);
    // Each of the last five waits must lie between 0 and one 120 Hz frame, 1/120 ≈ 0.00833 s.
    for (double w : std::vector<double>(backend->waits.end() - 5, backend->waits.end())) {
        EXPECT_GE(w, 0) << "animating: does not block";
        EXPECT_LE(w, 1.0 / backend->refreshRate() + 1e-9) << "animating: waits at most one frame";
    }
    // The clock moves only through waits, so many passes are run to carry it past the 1 s
    // animation.
    for (int i = 0; i < 300; ++i)
        loop->runOnce(true);
    EXPECT_LT(backend->waits.back(), 0) << "the animation is over: block again";

    int ticks = 0;
    auto link = DisplayLink::make([&](DisplayLink&) { ++ticks; });
    link->setPreferredFrameRateRange({60, 120, 120});
    link->addToMainLoop();
    for (int i = 0; i < 12; ++i)
        loop->runOnce(true);
    EXPECT_GE(ticks, 10);
    EXPECT_NEAR(link->duration(), 1.0 / 120, 1e-9) << "the display's highest rate";
    // Lowered to 30 Hz, the link's duration becomes 1/30 s though the display runs at 120.
    link->setPreferredFrameRateRange({30, 30, 30});
    for (int i = 0; i < 3; ++i)
        loop->runOnce(true);
    EXPECT_NEAR(link->duration(), 1.0 / 30, 1e-9) << "a link alone may ask for less";
    // A paused link neither ticks nor keeps the loop from blocking.
    link->setPaused(true);
    int paused = ticks;
    for (int i = 0; i < 5; ++i)
        loop->runOnce(true);
    EXPECT_EQ(ticks, paused);
    EXPECT_LT(backend->waits.back(), 0);
}

TEST_F(MainLoopTest, ARunningLinkTicksEveryFrameButOnlyChangesAreDrawn) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->addSubview(v);
    loop->runOnce(true);
    int ticks = 0;
    bool moveOnTick = false;
    // Ticks move the view only once moveOnTick is set, which separates ticking from drawing.
    auto link = DisplayLink::make([&](DisplayLink&) {
        ++ticks;
        if (moveOnTick) v->setCenter({v->center().x + 1, 5});
    });
    link->addToMainLoop();
    int presented = backend->presented;
    for (int i = 0; i < 10; ++i)
        loop->runOnce(true);
    EXPECT_GE(ticks, 8);
    EXPECT_LE(backend->presented - presented, 1) << "an unchanged screen is not drawn again";
    moveOnTick = true;
    presented = backend->presented;
    int before = ticks;
    for (int i = 0; i < 10; ++i)
        loop->runOnce(true);
    // Once each tick moves the view, every pass that ticks presents a frame.
    EXPECT_EQ(backend->presented - presented, ticks - before) << "every change is drawn in its frame";
    link->invalidate();
}

TEST_F(MainLoopTest, ALinkCanPauseItselfFromItsCallback) {
    // The pattern of a drag link: run until some time after the last wake, then pause.
    double disableTime = clock->now() + 5;
    auto link = DisplayLink::make([&](DisplayLink& l) {
        if (clock->now() > disableTime) l.setPaused(true);
    });
    link->addToMainLoop();
    int frames = 0;
    // The cap of 2000 passes ends the loop if the link never pauses itself.
    while (!link->isPaused() && frames < 2000) {
        loop->runOnce(true);
        ++frames;
    }
    EXPECT_TRUE(link->isPaused());
    EXPECT_GT(clock->now(), disableTime);
    // The pause comes within 0.1 s after disableTime, at the first tick past it.
    EXPECT_LT(clock->now(), disableTime + 0.1);
}

namespace {

// Lends pixels of its own for frames of its size, as a window's framebuffer does.
class LendingBackend : public WaitRecorder {
public:
    using WaitRecorder::WaitRecorder;
    // Pixels are lent only for a 100 × 100 frame; a row of 100 four-byte pixels is 400 bytes. For
    // other sizes it returns null.
    Canvas* frameCanvas(int pixelWidth, int pixelHeight) override {
        if (pixelWidth != 100 || pixelHeight != 100) return nullptr;
        lent.wrap(reinterpret_cast<unsigned char*>(pixels.data()), 100, 100, 400);
        return &lent;
    }
    void present(const Canvas& canvas, const std::vector<cairo_rectangle_int_t>& changed) override {
        WaitRecorder::present(canvas, changed);
        // Compared by address, to tell whether the frame presented is the lent canvas or the
        // loop's own.
        presentedLent = &canvas == &lent;
    }

    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(100 * 100, 0);
    Canvas lent;
    bool presentedLent = false;
};

} // namespace

TEST_F(MainLoopTest, FramesGoStraightIntoPixelsTheBackEndLends) {
    LendingBackend lending(*clock);
    // 100 × 100 at scale 1 matches the lent size, so the frame is drawn into the lent pixels.
    window->setFrame({0, 0, 100, 100});
    window->setBackgroundColor(Color::rgb(1, 0, 0));
    MainLoop frames(lending, window);
    frames.drawFrame();
    EXPECT_TRUE(lending.presentedLent);
    // Pixel (50, 50) is index 50 × 100 + 50; the mask drops the alpha byte, leaving red 0xFF0000.
    EXPECT_EQ(lending.pixels[50 * 100 + 50] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(&frames.canvas(), &lending.lent);

    // A window of another size than the lent pixels is drawn apart and handed over.
    window->setFrame({0, 0, 120, 100});
    window->setBackgroundColor(Color::rgb(0, 0, 1));
    frames.drawFrame();
    EXPECT_FALSE(lending.presentedLent);
    EXPECT_EQ(frames.canvas().pixelWidth(), 120);
    EXPECT_EQ(frames.canvas().pixel(50, 50) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(lending.pixels[50 * 100 + 50] & 0xFFFFFFu, 0xFF0000u) << "the lent pixels are left alone";
}
