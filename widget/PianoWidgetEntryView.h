#pragma once

#include "Sound/InstrumentRange/InstrumentRange.h"
#include "ui/View.h"
#include "widget/Key.h"

#include <memory>

namespace widgetkit {
class IntentButton;
}

namespace tessaly::widget {

// The widget's keyboard: the notes of its range as keys, each a button bound to the
// play-note intent of its note. The keys follow the view's size.
class PianoWidgetEntryView : public ui::View {
public:
    explicit PianoWidgetEntryView(InstrumentRange range);

    const InstrumentRange& range() const { return range_; }

    void layoutSubviews() override;

    // The key buttons for a keyboard of this size, back to front; none for a zero width.
    std::vector<std::shared_ptr<widgetkit::IntentButton>> keyboard(ui::Size size) const;
    // The button of one key, with its frame, for white keys whiteKeyWidth wide.
    std::shared_ptr<widgetkit::IntentButton> keyButton(const std::shared_ptr<Key>& key, ui::Size size,
                                                       double whiteKeyWidth) const;

private:
    InstrumentRange range_;
    ui::Size builtFor_{-1, -1};
};

} // namespace tessaly::widget
