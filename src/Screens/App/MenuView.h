#pragma once

#include "Screens/BaseMenuView.h"
#include "Screens/InstrumentChooser/InstrumentChooserView.h"

#include <memory>
#include <string>

namespace tessaly {

class MenuButton;

// The side menu: the slide-out panel with the logo and four rows, "Record" (or "Stop" while a take
// is being captured), "Recordings", "Select Instrument" and "Settings". The page rows close the
// panel and leave the overlay to the page they open. It is the delegate of the chooser it opens, so
// that a tile tapped there changes the keyboard's instrument.
class MenuView : public BaseMenuView, public InstrumentChooserViewDelegate {
public:
    static constexpr double rowHeight = 40;
    inline static const std::string recordTitle = "Record";
    inline static const std::string stopTitle = "Stop";
    inline static const std::string recordingsTitle = "Recordings";
    inline static const std::string selectInstrumentTitle = "Select Instrument";
    inline static const std::string settingsTitle = "Settings";

    // Built with its rows' actions (which hold the menu weakly).
    static std::shared_ptr<MenuView> make(ui::Rect frame);

    explicit MenuView(ui::Rect frame);

    std::shared_ptr<MenuButton> recordMenuButton;
    const std::shared_ptr<MenuButton>& recordingsButton() const { return recordingsButton_; }
    const std::shared_ptr<MenuButton>& selectInstrumentButton() const { return selectInstrumentButton_; }
    const std::shared_ptr<MenuButton>& settingsButton() const { return settingsButton_; }

    // "Stop" while a take is being captured, else "Record".
    void updateRecordTitle();
    void didStartDragging() override;

    void recordButtonTouched();
    void recordingsButtonTouched();
    void selectInstrumentButtonTouched();
    void settingsButtonTouched();

private:
    std::shared_ptr<MenuButton> recordingsButton_, selectInstrumentButton_, settingsButton_;
};

} // namespace tessaly
