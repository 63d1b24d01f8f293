/*
 * Builds the full-screen instrument page: the chooser takes the frame below the header height from
 * Settings, grows and shrinks with the page, and sits on the system background color.
 */
#include "Screens/InstrumentChooser/InstrumentChooserMenuView.h"

#include "Screens/InstrumentChooser/InstrumentChooserView.h"
#include "Sound/Settings.h"

namespace tessaly {

InstrumentChooserMenuView::InstrumentChooserMenuView(ui::Rect frame) : MenuScreenView(frame, pageTitle) {
    const double header = Settings::headerHeight();
    chooserView_ = InstrumentChooserView::make({0, header, frame.width(), frame.height() - header});
    chooserView_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    addSubview(chooserView_);
    setBackgroundColor(ui::Color::systemBackground());
}

} // namespace tessaly
