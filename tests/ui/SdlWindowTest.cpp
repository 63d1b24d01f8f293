/*
 * Tests the SDL back-end against an off-screen or real X window: finger, mouse, key, drop, window
 * and display events must become touches, presses, opened files, application states and
 * orientation calls, and its pictures must match the headless back-end and what the X server
 * shows. openWindow picks the video driver, opens the backend, attaches the test's window and
 * builds a MainLoop over both. Tests then queue SDL events with push and deliver them with
 * pumpInput, or render with drawFrame. The tests that read a real screen skip when DISPLAY is
 * unset or empty.
 */
#include "PictureSupport.h"
#include "ServerPixels.h"
#include "UiTestSupport.h"

#include "ui/ApplicationMain.h"
#include "ui/Button.h"
#include "ui/HeadlessBackend.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/MainLoop.h"
#include "ui/Screen.h"
#include "ui/SdlBackend.h"
#include "ui/ViewController.h"

#include <SDL.h>
#include <cstdlib>

using namespace ui;

namespace {

class SdlWindowTest : public UiTest {
protected:
    // A real X window when `real` and a display exists; otherwise the off-screen driver, whose
    // window no other program can take the focus from.
    bool openWindow(bool real) {
        const char* display = std::getenv("DISPLAY");
        // A set but empty DISPLAY counts as none, so the off-screen driver is chosen.
        bool x11 = real && display && *display;
        ::setenv("SDL_VIDEODRIVER", x11 ? "x11" : "offscreen", 1);
        // Must come after setenv, since SDL reads SDL_VIDEODRIVER when its video subsystem starts;
        // a null backend returns false so callers can assert and print SDL_GetError.
        backend = SdlBackend::open("Tessaly toolkit", {320, 200});
        if (!backend) return false;
        backend->attach(window);
        // The loop is built on a reference to the backend, which is why TearDown destroys the loop
        // first.
        loop = std::make_unique<MainLoop>(*backend, window);
        return true;
    }
    void TearDown() override {
        loop.reset();
        backend.reset();
        UiTest::TearDown();
    }
    void push(SDL_Event e) { SDL_PushEvent(&e); }
    // SDL finger coordinates are fractions of the window (0 to 1), so 0.25 across a 320-point
    // window is x 80; the touch device id is always 1.
    SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // Motion and button events sit in different members of the SDL_Event union, so the type picks
    // which to fill; which set to SDL_TOUCH_MOUSEID marks a mouse event SDL made from a finger.
    SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }

    std::unique_ptr<SdlBackend> backend;
    std::unique_ptr<MainLoop> loop;
};

// Counts touch events and the touches in each.
class Pad : public View {
public:
    using View::View;
    std::vector<size_t> moved;
    std::vector<Point> beganAt, movedTo;
    int began = 0, cancelled = 0;
    void touchesBegan(const TouchSet& t, Event*) override {
        began += int(t.size());
        // Only the first touch's location is kept, enough for the tests, which begin one finger
        // per event or read only counts.
        beganAt.push_back(t[0]->windowLocation());
    }
    void touchesMoved(const TouchSet& t, Event*) override {
        moved.push_back(t.size());
        movedTo.push_back(t[0]->windowLocation());
    }
    void touchesCancelled(const TouchSet& t, Event*) override { cancelled += int(t.size()); }
};

} // namespace

TEST_F(SdlWindowTest, ShowsTheDemoInARealWindow) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(openWindow(true)) << SDL_GetError();
    window->setBackgroundColor(Color::rgb255(20, 40, 60));
    auto box = std::make_shared<View>(Rect(20, 20, 100, 60));
    box->setBackgroundColor(Color::rgb(1, 0, 0));
    box->setCornerRadius(8);
    window->addSubview(box);
    auto label = std::make_shared<Label>(Rect(140, 20, 160, 60));
    label->setText("Tessaly");
    label->setFont(Font::systemFont(28, FontWeight::bold));
    label->setTextColor(Color::whiteColor());
    window->addSubview(label);
    for (int i = 0; i < 3; ++i)
        loop->drawFrame();

    int w = 0, h = 0;
    auto pixels = backend->screenshot(w, h);
    ASSERT_EQ(w, int(backend->size().width * backend->scale()));
    double s = backend->scale();
    auto at = [&](double x, double y) {
        // Points map to pixels through the backend scale, and the mask drops the alpha byte; rows
        // are w pixels long.
        return pixels[size_t(int(y * s)) * size_t(w) + size_t(int(x * s))] & 0xFFFFFF;
    };
    // (70, 50) lies inside the red box spanning 20 to 120 across and 20 to 80 down, and (10, 150)
    // lies under no view, so it shows the window colour 20, 40, 60, which is 0x14283C.
    EXPECT_EQ(at(70, 50), 0xFF0000u);
    EXPECT_EQ(at(10, 150), 0x14283Cu);
    int bright = 0;
    for (int y = int(20 * s); y < int(80 * s); ++y)
        for (int x = int(140 * s); x < int(300 * s); ++x)
            if ((pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFF) > 200) ++bright;
    EXPECT_GT(bright, 100) << "the label's white text is on screen";
}

TEST_F(SdlWindowTest, FingersAndMouseBecomeTouches) {
    ASSERT_TRUE(openWindow(false)) << SDL_GetError();
    auto pad = std::make_shared<Pad>(window->bounds());
    window->addSubview(pad);
    push(finger(SDL_FINGERDOWN, 1, 0.1f, 0.5f));
    push(finger(SDL_FINGERDOWN, 2, 0.6f, 0.5f));
    backend->pumpInput(0);
    EXPECT_EQ(pad->began, 2);
    push(finger(SDL_FINGERMOTION, 1, 0.12f, 0.5f));
    push(finger(SDL_FINGERMOTION, 2, 0.62f, 0.5f));
    push(finger(SDL_FINGERMOTION, 1, 0.14f, 0.5f));
    backend->pumpInput(0);
    // Three motions queued before one pump are coalesced: a single moved event carrying both
    // fingers, each at its latest place.
    ASSERT_EQ(pad->moved.size(), 1u) << "queued moves of both fingers make one event";
    EXPECT_EQ(pad->moved[0], 2u);

    // The window's own set-up events leave the application where it is.
    Application::shared().setApplicationState(ApplicationState::active);
    SDL_Event shown{};
    shown.type = SDL_WINDOWEVENT;
    // Shown and hidden arrive while the window is set up, before any focus gain, so an active
    // application must stay active and keep its two touches.
    for (Uint8 ev : {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}) {
        shown.window.event = ev;
        push(shown);
    }
    backend->pumpInput(0);
    EXPECT_EQ(Application::shared().applicationState(), ApplicationState::active);
    EXPECT_EQ(Application::shared().activeTouchCount(), 2u);

    // Focus loss cancels the fingers.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(focus);
    backend->pumpInput(0);
    // Losing focus cancels both held fingers, clears the touch count and makes the application
    // inactive; minimising then sends it to the background.
    EXPECT_EQ(pad->cancelled, 2);
    EXPECT_EQ(Application::shared().activeTouchCount(), 0u);
    EXPECT_EQ(Application::shared().applicationState(), ApplicationState::inactive);
    SDL_Event minimised{};
    minimised.type = SDL_WINDOWEVENT;
    minimised.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(minimised);
    backend->pumpInput(0);
    EXPECT_EQ(Application::shared().applicationState(), ApplicationState::background);

    push(mouse(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_TOUCH_MOUSEID)); // a copy made from a finger
    backend->pumpInput(0);
    // The first finger's touch was cancelled, so a mouse event from SDL_TOUCH_MOUSEID would make
    // it 3; it stays 2 because such copies are dropped.
    EXPECT_EQ(pad->began, 2) << "synthetic mouse events from touches are dropped";
    push(mouse(SDL_MOUSEBUTTONDOWN, 50, 50));
    push(mouse(SDL_MOUSEMOTION, 60, 50));
    backend->pumpInput(0);
    // A real left-button press begins one touch that the motion moves, and the release ends it,
    // bringing the count back to 0.
    EXPECT_EQ(pad->began, 3);
    EXPECT_EQ(Application::shared().activeTouchCount(), 1u);
    push(mouse(SDL_MOUSEBUTTONUP, 60, 50));
    backend->pumpInput(0);
    EXPECT_EQ(Application::shared().activeTouchCount(), 0u);
}

TEST_F(SdlWindowTest, AWindowHiddenAfterItHadTheFocusGoesToTheBackground) {
    ASSERT_TRUE(openWindow(false)) << SDL_GetError();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    auto send = [&](Uint8 event) {
        e.window.event = event;
        push(e);
        backend->pumpInput(0);
        return Application::shared().applicationState();
    };
    // A hide before focus was ever gained leaves the state inactive; only a hide after focus
    // gained counts as going to the background, and showing the window again leaves it.
    EXPECT_EQ(send(SDL_WINDOWEVENT_HIDDEN), ApplicationState::inactive)
        << "set-up unmaps come before the focus";
    EXPECT_EQ(send(SDL_WINDOWEVENT_FOCUS_GAINED), ApplicationState::active);
    EXPECT_EQ(send(SDL_WINDOWEVENT_HIDDEN), ApplicationState::background);
    EXPECT_NE(send(SDL_WINDOWEVENT_SHOWN), ApplicationState::background);
}

TEST_F(SdlWindowTest, ATurnedDisplayIsAnnouncedBeforeAndAfterTheChange) {
    ASSERT_TRUE(openWindow(false)) << SDL_GetError();
    struct Delegate : ApplicationDelegate {
        std::vector<std::string> calls;
        // Reads the application's orientation while the call is made, so the recorded string shows
        // whether the change has happened yet.
        void willChangeStatusBarOrientation(InterfaceOrientation to, double) override {
            calls.push_back("will " + std::to_string(int(to)) + " from " +
                            std::to_string(int(Application::shared().statusBarOrientation())));
        }
        void didChangeStatusBarOrientation(InterfaceOrientation from) override {
            calls.push_back("did " + std::to_string(int(Application::shared().statusBarOrientation())) +
                            " from " + std::to_string(int(from)));
        }
    };
    auto delegate = std::make_shared<Delegate>();
    Application::shared().setDelegate(delegate);
    auto turn = [&](int displayIndex, SDL_DisplayOrientation to) {
        SDL_Event e{};
        e.type = SDL_DISPLAYEVENT;
        e.display.display = Uint32(displayIndex);
        e.display.event = SDL_DISPLAYEVENT_ORIENTATION;
        e.display.data1 = to;
        push(e);
        backend->pumpInput(0);
    };
    ASSERT_EQ(SDL_GetNumVideoDisplays(), 1);
    const int display = 0;
    // The first orientation only sets the state, with no delegate calls; SDL_ORIENTATION_LANDSCAPE
    // becomes landscapeRight.
    turn(display, SDL_ORIENTATION_LANDSCAPE); // the first orientation known is only taken
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::landscapeRight);
    EXPECT_TRUE(delegate->calls.empty());
    turn(display, SDL_ORIENTATION_LANDSCAPE_FLIPPED);
    turn(display, SDL_ORIENTATION_LANDSCAPE_FLIPPED); // no change
    // Of the next four events only the first is announced: a repeat of the same orientation, an
    // unknown one and one from display 1 change nothing.
    turn(display, SDL_ORIENTATION_UNKNOWN);
    turn(display + 1, SDL_ORIENTATION_PORTRAIT); // another display
    int left = int(InterfaceOrientation::landscapeLeft), right = int(InterfaceOrientation::landscapeRight);
    // The will call sees the old right orientation still set and the did call the new left one,
    // which proves the order around the change.
    std::vector<std::string> expected{"will " + std::to_string(left) + " from " + std::to_string(right),
                                      "did " + std::to_string(left) + " from " + std::to_string(right)};
    EXPECT_EQ(delegate->calls, expected);
}

TEST_F(SdlWindowTest, AFingerThatMovesRightAfterComingDownBeginsWhereItCameDown) {
    ASSERT_TRUE(openWindow(false)) << SDL_GetError();
    auto pad = std::make_shared<Pad>(window->bounds());
    window->addSubview(pad);
    push(finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f));
    push(finger(SDL_FINGERMOTION, 1, 0.5f, 0.5f));
    push(finger(SDL_FINGERMOTION, 1, 0.75f, 0.5f));
    backend->pumpInput(0);
    ASSERT_EQ(pad->beganAt.size(), 1u);
    // The begin uses the finger-down place, 0.25 × 320 = 80 and 0.5 × 200 = 100, not the later
    // ones; the two moves merge into one at 0.75 × 320 = 240.
    EXPECT_EQ(pad->beganAt[0], Point(80, 100));
    ASSERT_EQ(pad->movedTo.size(), 1u) << "the two moves are one";
    EXPECT_EQ(pad->movedTo[0], Point(240, 100));
}

TEST_F(SdlWindowTest, KeysAndDroppedFilesReachTheApplication) {
    ASSERT_TRUE(openWindow(false)) << SDL_GetError();
    struct Delegate : ApplicationDelegate {
        std::string opened;
        bool openFile(const std::string& path) override {
            opened = path;
            return true;
        }
    };
    struct Keys : ViewController {
        std::vector<int> codes;
        void pressesBegan(const PressSet& p, Event*) override { codes.push_back(p[0].keyCode); }
    };
    auto delegate = std::make_shared<Delegate>();
    Application::shared().setDelegate(delegate);
    auto keys = std::make_shared<Keys>();
    window->setRootViewController(keys);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_K;
    key.key.keysym.sym = SDLK_k;
    push(key);
    // The same key pushed again with the repeat flag set; the press list must still hold one code.
    key.key.repeat = 1;
    push(key);
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    // SDL_strdup gives the heap string SDL drop events carry.
    drop.drop.file = SDL_strdup("/tmp/Piano.sf2");
    push(drop);
    backend->pumpInput(0);
    EXPECT_EQ(keys->codes, std::vector<int>{SDL_SCANCODE_K}) << "auto-repeat is not a new press";
    EXPECT_EQ(delegate->opened, "/tmp/Piano.sf2");
}

TEST_F(SdlWindowTest, ApplicationMainRunsTheLifeCycle) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    struct Delegate : ApplicationDelegate {
        std::vector<std::string> log;
        // Pushes SDL_QUIT during launch so the run loop stops after the first round of events,
        // letting applicationMain return.
        bool didFinishLaunching() override {
            log.push_back("launch");
            auto w = std::make_shared<Window>(Screen::main().bounds());
            w->makeKeyAndVisible();
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return true;
        }
        bool openFile(const std::string& path) override {
            log.push_back("open " + path);
            return true;
        }
        void didBecomeActive() override { log.push_back("active"); }
        void didEnterBackground() override { log.push_back("background"); }
        void willTerminate() override { log.push_back("terminate"); }
    };
    auto delegate = std::make_shared<Delegate>();
    std::string program = "Tessaly", file = "/tmp/take.mid";
    // argv[1] is the file the expected log shows opened right after launch; std::string::data
    // gives writable char pointers.
    char* argv[] = {program.data(), file.data()};
    EXPECT_EQ(applicationMain(2, argv, std::make_shared<Application>(), delegate), 0);
    // The log order is launch, the file from the command line, becoming active, then background
    // and terminate as the quit is handled; applicationMain must return 0.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"launch", "open /tmp/take.mid", "active", "background",
                                                       "terminate"}));
    // Screen::main reports 1280 by 720 under the off-screen driver.
    EXPECT_EQ(Screen::main().bounds().size, Size(1280, 720));
}

namespace {

// Moved, faded, turned and see-through views over images with see-through edges, with the
// changes of a few frames.
struct CompositeScene {
    std::shared_ptr<View> moved, faded, turned, glass;
    std::shared_ptr<CountingView> mover;

    explicit CompositeScene(Window& window) {
        window.setBackgroundColor(Color::rgb255(20, 40, 60));
        moved = std::make_shared<ImageView>(Rect(10, 10, 40, 80));
        moved->setBackgroundColor(Color::systemGray());
        // The image is 80 by 160 pixels for a 40 by 80 point view, twice the view's size.
        static_cast<ImageView&>(*moved).setImage(edgedImage(80, 160));
        window.addSubview(moved);
        mover = std::make_shared<CountingView>(Rect(10, 120, 30, 30));
        mover->color = Color::rgb(1, 0.5, 0);
        window.addSubview(mover);
        faded = std::make_shared<View>(Rect(70, 20, 60, 60));
        faded->setBackgroundColor(Color::rgb(0, 1, 0));
        auto inner = std::make_shared<View>(Rect(10, 10, 30, 30));
        inner->setBackgroundColor(Color::rgb(0, 0, 1));
        faded->addSubview(inner);
        window.addSubview(faded);
        turned = std::make_shared<View>(Rect(160, 20, 50, 120));
        turned->setBackgroundColor(Color::black());
        auto face = std::make_shared<ImageView>(Rect(0, 0, 50, 70));
        face->setBackgroundColor(Color::systemGray());
        static_cast<ImageView&>(*face).setImage(edgedImage(100, 140));
        turned->addSubview(face);
        auto label = std::make_shared<Label>(Rect(0, 80, 50, 30));
        label->setText("C4");
        label->setTextAlignment(TextAlignment::center);
        label->setTextColor(Color::whiteColor());
        turned->addSubview(label);
        window.addSubview(turned);
        glass = std::make_shared<View>(Rect(120, 100, 150, 60));
        glass->setBackgroundColor(Color::rgb(1, 1, 1).withAlpha(0.35));
        window.addSubview(glass);
    }
    void change(int frame) {
        // Each frame moves moved by 7.3 points and mover by 11.6 across and 0.5 down, so at frame
        // 3 mover is at x 44.8, y 121.5; faded's alpha goes 0.8, 0.6, 0.4, 0.2.
        moved->setFrame({10 + 7.3 * frame, 10, 40, 80});
        mover->setFrame({10 + 11.6 * frame, 120 + 0.5 * frame, 30, 30});
        faded->setAlpha(0.8 - 0.2 * frame);
        // The rotation angle stops at 0.06 from frame 2 on, so turned does not change in frame 3;
        // the 0.95 scale is the same every frame.
        turned->setTransform(AffineTransform::rotation(0.03 * (frame > 1 ? 2 : frame)).scaledBy(0.95, 0.95));
    }
};

} // namespace

TEST_F(SdlWindowTest, ComposesTheSamePictureAsTheHeadlessBackEnd) {
    const Size size{320, 200};
    // Builds the scene in the given window, plays four frames and returns mover's draws, which the
    // test expects to be 1 because mover is only moved.
    auto play = [&](Window& target, MainLoop& frames) {
        CompositeScene scene(target);
        for (int frame = 0; frame < 4; ++frame) {
            scene.change(frame);
            frames.drawFrame();
        }
        return scene.mover->draws;
    };

    auto offscreen = std::make_shared<Window>(Rect({0, 0}, size));
    // Scale 1 here, and the SDL window is asserted to have scale 1 and the same size, so pixels
    // compare one for one.
    HeadlessBackend headless(size, 1);
    MainLoop headlessLoop(headless, offscreen);
    EXPECT_EQ(play(*offscreen, headlessLoop), 1) << "a view that only moves is drawn once";
    auto expected = pixelsOf(headlessLoop.canvas());

    ASSERT_TRUE(openWindow(true)) << SDL_GetError();
    ASSERT_EQ(backend->scale(), 1);
    ASSERT_EQ(backend->size(), size);
    EXPECT_EQ(play(*window, *loop), 1);
    int w = 0, h = 0;
    auto shown = backend->screenshot(w, h);
    ASSERT_EQ(w, int(size.width));
    ASSERT_EQ(h, int(size.height));
    // Forces every alpha byte to opaque so only the colour channels are compared; each may differ
    // from the headless picture by at most 2.
    for (auto& p : shown)
        p |= 0xFF000000u;
    EXPECT_LE(largestDifference(shown, expected), 2);
}

// Frames that change a few views hand the display only those pixels: what the server shows is
// still every frame whole.
TEST_F(SdlWindowTest, TheServerShowsEveryFrameOfWhichOnlyTheChangesWereHandedOver) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(openWindow(true)) << SDL_GetError();
    ASSERT_EQ(backend->scale(), 1);
    // Mapping the window clears it, and windows of tests running beside may come over it: frames
    // are drawn once it is shown and its pixels are kept.
    for (int wait = 0; wait < 400 && !shownOnServer(); ++wait)
        backend->pumpInput(0.005);
    ASSERT_TRUE(shownOnServer());
    backend->pumpInput(0);
    CompositeScene scene(*window);
    for (int frame = 0; frame < 4; ++frame) {
        scene.change(frame);
        loop->drawFrame();
        int w = 0, h = 0;
        auto shown = shownByServer(w, h);
        ASSERT_EQ(w, loop->canvas().pixelWidth());
        ASSERT_EQ(h, loop->canvas().pixelHeight());
        // Each whole frame read back from the server must equal the loop's canvas exactly.
        EXPECT_EQ(shown, pixelsOf(loop->canvas())) << "frame " << frame;
        if (frame > 0) {
            // From frame 1 on, fewer pixels than the whole window, w × h, may be handed to the
            // display.
            EXPECT_LT(loop->lastFrameStages().presentedPixels, long(w) * h) << "frame " << frame;
        }
    }
}
