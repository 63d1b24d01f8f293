#pragma once

#include "Screens/MenuScreenView.h"

#include <memory>
#include <string>

namespace tessaly {

class InstrumentChooserView;

// The full-screen page "Select Instrument": the page header over the chooser's row of tiles.
class InstrumentChooserMenuView : public MenuScreenView {
public:
    inline static const std::string pageTitle = "Select Instrument";

    explicit InstrumentChooserMenuView(ui::Rect frame);

    const std::shared_ptr<InstrumentChooserView>& chooserView() const { return chooserView_; }

private:
    std::shared_ptr<InstrumentChooserView> chooserView_;
};

} // namespace tessaly
