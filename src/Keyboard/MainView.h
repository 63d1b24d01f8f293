#pragma once

#include "Keyboard/KeyboardView.h"
#include "Sound/Sampler/Sampler.h"
#include "ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace tessaly {

class Instrument;

// Posted with the main view as object after every rebuild of the rows.
inline const std::string mainViewChangedNotification = "mainViewChanged";
// User-defaults key of the current instrument's path.
inline const std::string instrumentDefaultsKey = "instrument";

// The playing surface: the keyboard rows stacked top to bottom. It owns the current instrument,
// hands each finger to the row under it and moves the rows together when they are pinned ("lockRows")
// or dragged at once (stack drag).
class MainView : public ui::View, public KeyboardViewDelegate {
public:
    // Makes the main view, which becomes the shared one, with the instrument: the rows are built for
    // it, it is stored as the start instrument and, 0.01 s later, loaded into the sound engine unless
    // the engine already holds it (views built again keep the sound that plays). `loaded` hears how
    // that load went; without it a failure shows the "Error loading instrument" alert.
    static std::shared_ptr<MainView> make(std::shared_ptr<Instrument> instrument, ui::Rect frame,
                                          Sampler::LoadCompletion loaded = {});
    // The latest main view made; null before the first.
    static std::shared_ptr<MainView> shared();
    // Tests start from no main view.
    static void resetShared();

    const std::shared_ptr<Instrument>& instrument() const { return instrument_; }
    // Chooses an instrument (another one, or this one again after its files changed): it is loaded
    // into the sound engine 0.01 s later, and only once it plays does it become the main view's
    // instrument, with its rows built and its path stored. One that fails to load changes nothing;
    // the "Error loading instrument" alert says why.
    void setInstrument(std::shared_ptr<Instrument> instrument);

    std::vector<std::shared_ptr<KeyboardView>> keyboardViews;
    bool stackDragMode = false;
    std::weak_ptr<ui::Touch> activeTouch;
    std::weak_ptr<KeyboardView> firstTouchedKeyboardView;
    double firstTouchTimestamp = 0;
    std::vector<double> scrollPositionsAtTouchBegan;
    const double rowSpacing = 3;
    // Absolute time of the latest touches-began.
    double lastTouchTime = 0;

    void setupKeyboardViews();
    void updateScrollRanges();
    void alignRows(bool animated, bool asGroup, bool independent);
    void keyboardViewDidScrollBy(KeyboardView& row, double dx) override;

    std::shared_ptr<KeyboardView> rowAt(double y) const;
    int touchedRowCount(const ui::Event& event) const;
    void shiftRowsFromTouchBegan(double delta);
    void applyRowPositions(const std::vector<double>& positions);

    void layoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, ui::Event* event) override;

    explicit MainView(ui::Rect frame);

private:
    // Makes the instrument the current one: rows rebuilt, path stored.
    void showInstrument(std::shared_ptr<Instrument> instrument);
    double rowHeight() const;
    // A row's x held within its limits, the way a gesture remembers where it started.
    double clampedIntoLimits(const KeyboardView& row) const;
    bool anyRowBeyondLimits() const;
    // Moves a row by dx, saving and announcing the new position; nothing when it stays put.
    void moveRow(KeyboardView& row, double dx);
    // Springs every row to where the gesture started plus the first touched row's drift.
    void enterStackDrag();
    // The rows travel together far enough to be dragged as one.
    bool rowsTravelTogether() const;
    void moveStack(const ui::Event& event);

    std::shared_ptr<Instrument> instrument_;
};

// Only the touches of the event that the view owns (that began on it): fingers on the pedal or the
// scrollbar take no part in the keyboard's gestures.
ui::Event touchesOwnedBy(const ui::Event& event, const ui::View* view);

} // namespace tessaly
