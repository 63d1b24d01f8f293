#pragma once

#include "foundation/NotificationCenter.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace tessaly {

class KeyboardView;

// The part of a row that is on screen, as fractions of the row's width.
struct Region {
    double start = 0;
    double end = 0;
};

// The strip above the keyboard: the instrument's whole range in miniature, one "Scrollbar" picture per
// octave, with dark region views over what no row shows. Dragging on it moves all rows, faster as the
// finger goes faster; a tap beside the lit windows moves them by an octave.
class Scrollbar : public ui::View {
public:
    explicit Scrollbar(ui::Rect frame);
    ~Scrollbar() override;

    std::shared_ptr<ui::View> background;
    std::vector<std::shared_ptr<ui::View>> regionViews;
    bool isScrolling = false;
    std::shared_ptr<ui::Touch> activeTouch;
    std::optional<double> backgroundStartX;
    std::optional<double> backgroundOctaveWidth;

    const std::vector<std::shared_ptr<KeyboardView>>& keyboardViews() const { return keyboardViews_; }
    // A list of other rows rebuilds the region views, one more than there are rows.
    void setKeyboardViews(const std::vector<std::shared_ptr<KeyboardView>>& rows);

    void updateRegions();
    void drawOctaveStrip();
    std::shared_ptr<ui::Touch> trackedTouch(const ui::TouchSet& touches) const;

    void layoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, ui::Event* event) override;

private:
    // Every row by one octave: -1 shows lower keys, +1 higher ones. The new positions are kept.
    void moveRowsByOctave(int octaves);

    std::vector<std::shared_ptr<KeyboardView>> keyboardViews_;
    foundation::NotificationCenter::ObserverToken observer_ = 0;
};

} // namespace tessaly
