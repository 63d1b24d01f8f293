/*
 * The main screen's controller builds its view tree: an optional scrollbar along the top, the
 * keyboard below it, a sustain pedal and record indicator over it, and a side menu. It also
 * chooses the instrument played at launch. After the view loads, MIDI starts a moment later, and
 * application notifications reach their handlers only while the controller still exists. Every
 * layout pass goes through buildViews: the first build happens at once, later size changes wait in
 * pendingBounds_ until they settle, and layedOutFrame holds the bounds last built for. Each build
 * then queues the menu, whose setup queues the record indicator, so the three are set up in that
 * order.
 */
#include "Screens/App/ViewController.h"

#include "Keyboard/MainView.h"
#include "Keyboard/Scrollbar.h"
#include "Keyboard/SustainPedalView.h"
#include "Recording/RecordIndicator.h"
#include "Recording/Takes/Recording.h"
#include "Screens/App/MenuView.h"
#include "Screens/Toast.h"
#include "Sound/Instrument.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"

#include "foundation/Bundle.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Path.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// The scrollbar is 17% of the view's height, at most 90 points: 400 tall gives 68, and 800 tall
// gives 136, capped at 90.
constexpr double scrollbarHeightShare = 0.17;
constexpr double scrollbarMaxHeight = 90;
// The gap above the keyboard is 1% of the height, at most 7 points: 400 tall gives 4, and 1000
// tall gives 7.
constexpr double keyboardGapShare = 0.01;
constexpr double keyboardMaxGap = 7;
constexpr double indicatorMargin = 12;
constexpr double notchInset = 44;
// The indicator's x on a notched phone in landscape when no pedal is shown.
constexpr double notchedIndicatorX = 56;
constexpr double indicatorSize = 24;
constexpr double indicatorZPosition = 10;
constexpr double midiStartDelay = 0.1;

// The grand piano is the bundle resource "instrument.json" in this folder.
const std::string startInstrumentFolder = "Instruments/Grand Piano";
const std::string instrumentNotFoundReason = "not found";
const std::string startInstrumentFallbackText = ". The grand piano plays instead.";
const std::string startInstrumentResource = "instrument";
const std::string startInstrumentType = "json";

// Halves away from zero.
double rounded(double x) {
    return std::round(x);
}

} // namespace

ViewController::ViewController() : MainViewController(Settings::showScrollbar()) {}

void ViewController::viewDidLoad() {
    MainViewController::viewDidLoad();
    // The weak reference keeps the delayed MIDI start and the observers from holding the
    // controller; once it is gone they do nothing.
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    delay(midiStartDelay, foundation::DispatchQueue::main(), [weak] {
        if (auto self = weak.lock()) self->startMIDIListener();
    });
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Each observer calls the given member handler through the weak reference; the handler pointer
    // is captured by value.
    auto observe = [&](const std::string& name, void (ViewController::*handler)()) {
        center.addObserver(name, nullptr, [weak, handler](const foundation::Notification&) {
            if (auto self = weak.lock()) ((*self).*handler)();
        });
    };
    observe(ui::applicationDidBecomeActiveNotification, &ViewController::handleDidBecomeActive);
    observe(ui::applicationDidEnterBackgroundNotification, &ViewController::handleDidEnterBackground);
    observe(ui::applicationWillEnterForegroundNotification, &ViewController::handleWillEnterForeground);
    observe(ui::applicationWillResignActiveNotification, &ViewController::handleWillResignActive);
    observe(mainViewChangedNotification, &ViewController::mainViewChanged);
}

void ViewController::viewWillLayoutSubviews() {
    ui::ViewController::viewWillLayoutSubviews();
    buildViews();
}

void ViewController::mainViewChanged() {
    layoutControls();
}

// The first build happens at once; a later change of size waits until the size has stayed
// the same for a moment, so dragging a window edge does not rebuild at every pixel (the
// keyboard follows the size meanwhile through its autoresizing).
void ViewController::buildViews() {
    ui::Rect bounds = view()->bounds();
    // Bounds back to the built size also drop a waiting rebuild, so a window dragged and returned
    // to its size is not rebuilt.
    if (bounds == layedOutFrame) {
        pendingBounds_.reset();
        return;
    }
    // A zero frame means no build yet, or one forced by rebuildIfSettled. Otherwise only one check
    // is scheduled at a time, and later sizes just update pendingBounds_.
    if (!layedOutFrame.isZero()) {
        bool scheduled = pendingBounds_.has_value();
        pendingBounds_ = bounds;
        if (!scheduled) scheduleRebuildCheck(bounds);
        return;
    }
    // The bounds are recorded before building, so any layout pass the build sets off finds them
    // equal and returns.
    layedOutFrame = bounds;
    // The scrollbar is remade while the old keyboard is still in the view, so it goes in below it.
    updateScrollbar();
    auto& subviews = view()->subviews();
    size_t index = subviews.size();
    if (mainView) {
        // The new keyboard takes the old one's place, so a page open above it stays above.
        auto at = std::find(subviews.begin(), subviews.end(), mainView);
        if (at != subviews.end()) index = size_t(at - subviews.begin());
        mainView->removeFromSuperview();
    }
    // A rebuild keeps the instrument that plays (the engine then loads nothing); the first build
    // takes the start instrument.
    if (mainView)
        mainView = MainView::make(mainView->instrument(), mainViewFrame());
    else
        mainView = MainView::make(startInstrument(), mainViewFrame(), startInstrumentLoaded());
    mainView->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    // The min keeps the saved index within the current count of subviews.
    view()->insertSubview(mainView, std::min(index, view()->subviews().size()));
    layoutControls();
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    // The menu is built on a later turn of the main queue, after this layout pass.
    foundation::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock()) self->setupMenuView();
    });
}

void ViewController::scheduleRebuildCheck(ui::Rect seen) {
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    delay(rebuildDebounce, foundation::DispatchQueue::main(), [weak, seen] {
        if (auto self = weak.lock()) self->rebuildIfSettled(seen);
    });
}

// The rebuild happens only when the size seen at the last check still holds. For example, 500 wide
// becomes 520 before the check, so 520 is checked again after the next delay, and if it is still
// 520 the views are rebuilt.
void ViewController::rebuildIfSettled(ui::Rect seen) {
    // A waiting rebuild cleared meanwhile by buildViews ends the chain of checks.
    if (!pendingBounds_) return;
    ui::Rect now = view()->bounds();
    if (now != seen) {
        scheduleRebuildCheck(now);
        return;
    }
    pendingBounds_.reset();
    // A cleared frame makes buildViews build at once, but mainView is kept, so the instrument that
    // plays stays.
    layedOutFrame = ui::Rect();
    buildViews();
}

// Gives the stored instrument or the piano, with no caching and no toast.
std::shared_ptr<Instrument> ViewController::initialInstrument() {
    if (auto stored = storedInstrument()) return stored;
    return grandPiano();
}

std::shared_ptr<Instrument> ViewController::storedInstrument() {
    // The stored path is read from user defaults; a null from fromPath counts as not found.
    auto stored = foundation::UserDefaults::standard().stringForKey(instrumentDefaultsKey);
    return stored ? Instrument::fromPath(*stored) : nullptr;
}

std::shared_ptr<Instrument> ViewController::grandPiano() {
    auto descriptor = foundation::Bundle::pathForResource(startInstrumentResource, startInstrumentType,
                                                          startInstrumentFolder);
    // Null when the bundle has no descriptor.
    return descriptor ? Instrument::fromPath(*descriptor) : nullptr;
}

// The start instrument, read once at launch. A stored one that can no longer be found gives way
// to the grand piano, and the user is told.
std::shared_ptr<Instrument> ViewController::startInstrument() {
    if (startInstrument_) return startInstrument_;
    // The stored path is read here too, so the toast can name what was lost. With no stored path
    // the piano is used silently.
    auto stored = foundation::UserDefaults::standard().stringForKey(instrumentDefaultsKey);
    startInstrument_ = storedInstrument();
    if (!startInstrument_) {
        startInstrument_ = grandPiano();
        if (stored)
            showStartInstrumentToast(
                {foundation::path::lastPathComponent(*stored), instrumentNotFoundReason});
    }
    return startInstrument_;
}

Sampler::LoadCompletion ViewController::startInstrumentLoaded() {
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    // The completion acts only on a failure, and only while the controller still exists.
    return [weak](const std::optional<InstrumentLoadFailure>& failure) {
        if (auto self = weak.lock(); self && failure) self->startInstrumentFailed(*failure);
    };
}

// The start instrument did not load: the grand piano takes its place, once, and stays the start
// instrument from now on.
void ViewController::startInstrumentFailed(const InstrumentLoadFailure& failure) {
    auto piano = grandPiano();
    // With no piano, or a start instrument that already sounds as the piano, the failure is shown
    // as it is. This also ends the chain when the piano itself fails.
    if (!piano || (startInstrument_ && sameSound(*startInstrument_, *piano))) {
        showLoadFailure(failure);
        return;
    }
    showStartInstrumentToast(failure);
    startInstrument_ = piano;
    // A shown keyboard takes the piano. Before one exists, the sampler loads it with the same
    // completion, so a piano failure comes back here and stops at showLoadFailure.
    if (auto keyboard = MainView::shared())
        keyboard->setInstrument(piano);
    else
        Sampler::shared().loadInstrument(piano, startInstrumentLoaded());
}

void ViewController::showStartInstrumentToast(const InstrumentLoadFailure& failure) {
    Toast::show(failure.message() + startInstrumentFallbackText);
}

ui::Rect ViewController::scrollbarFrame() const {
    ui::Rect b = const_cast<ViewController*>(this)->view()->bounds();
    return {0, 0, b.width(), std::min(rounded(scrollbarHeightShare * b.height()), scrollbarMaxHeight)};
}

ui::Rect ViewController::mainViewFrame() const {
    ui::Rect b = const_cast<ViewController*>(this)->view()->bounds();
    if (!scrollbarVisible) return {0, 0, b.width(), b.height()};
    ui::Rect bar = scrollbarFrame();
    // The scrollbar's actual height is used when it exists. For example, at 400 tall: bar 68 plus
    // gap 4 puts the top at 72, leaving a keyboard 328 high.
    double top = bar.origin.y + (scrollbar ? scrollbar->bounds().height() : bar.height()) +
                 std::min(rounded(keyboardGapShare * b.height()), keyboardMaxGap);
    return {0, top, b.width(), b.height() - top};
}

void ViewController::updateScrollbar() {
    if (scrollbar) scrollbar->removeFromSuperview();
    if (!scrollbarVisible) {
        scrollbar = nullptr;
        return;
    }
    scrollbar = std::make_shared<Scrollbar>(scrollbarFrame());
    scrollbar->setAutoresizingMask(ui::flexibleWidth | ui::flexibleBottomMargin);
    // The scrollbar goes below the keyboard when the keyboard is in this view, so the keyboard
    // stays above it.
    if (mainView && mainView->superview() == view().get())
        view()->insertSubviewBelow(scrollbar, mainView.get());
    else
        view()->addSubview(scrollbar);
}

void ViewController::layoutControls() {
    if (!mainView) return;
    if (scrollbar) {
        scrollbar->setKeyboardViews(mainView->keyboardViews);
        scrollbar->setFrame(scrollbarFrame());
    }
    mainView->setFrame(mainViewFrame());
    // The pedal is made anew on each layout, and the old one is removed first.
    if (sustainPedalView) sustainPedalView->removeFromSuperview();
    double width = view()->bounds().width();
    bool notched = Settings::isNotchedPhone() && Settings::isLandscape();
    // By default the indicator sits 12 points from the left, or 56 on a notched phone in
    // landscape.
    double indicatorX = notched ? notchedIndicatorX : indicatorMargin;
    if (Settings::showSustainPedal()) {
        sustainPedalView = SustainPedalView::make();
        std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
        sustainPedalView->addTarget(
            sharedAs<ViewController>(),
            [weak](ui::Control&, ui::Event*) {
                if (auto self = weak.lock()) self->releaseUnheldNotes();
            },
            ui::valueChanged);
        view()->insertSubviewAbove(sustainPedalView, mainView.get());
        double indicatorWidth = recordIndicator ? recordIndicator->bounds().width() : indicatorSize;
        // With the pedal shown, the indicator moves to the right edge: width 800 and a 24-point
        // indicator give 764, or 720 on a notched phone in landscape.
        indicatorX = width - indicatorWidth - indicatorMargin - (notched ? notchInset : 0);
    }
    if (recordIndicator) {
        ui::Rect f = recordIndicator->frame();
        recordIndicator->setFrame({indicatorX, f.origin.y, f.width(), f.height()});
    }
    // The menu's drag handle is shown again after every layout.
    if (menuView) menuView->dragView->setHidden(false);
}

void ViewController::setupRecordIndicator() {
    if (recordIndicator) recordIndicator->removeFromSuperview();
    // The indicator starts at 12,12 and is 24 points square; layoutControls then sets its x.
    recordIndicator = std::make_shared<RecordIndicatorView>(
        ui::Rect(indicatorMargin, indicatorMargin, indicatorSize, indicatorSize));
    recordIndicator->addAction(
        [](ui::Control&, ui::Event*) {
            // A tap stops recording on whatever currentViewController returns; nothing of this
            // controller is captured.
            if (auto* controller = currentViewController()) controller->stopRecording();
        },
        ui::touchUpInside);
    // A z position of 10 draws it above siblings with a lower one.
    recordIndicator->setZPosition(indicatorZPosition);
    view()->addSubview(recordIndicator);
    layoutControls();
    // A take still running keeps its indicator blinking across the rebuild.
    if (Recording::current) recordIndicator->startBlinking();
}

} // namespace tessaly
