#pragma once

#include "ui/Button.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
}

namespace tessaly {

class SeparatorView;

// The text row of the side menu, the settings page and the list popup: a left-aligned title with
// a hairline below it, an optional checkmark at its right end and a soft highlight while pressed.
// Every touch also goes on to the row's superview, so a drag that starts on a row moves whatever
// holds it (the side panel, a scroll view); once a finger has travelled 10 points sideways the row
// no longer fires.
class MenuButton : public ui::Button {
public:
    // Left inset of the title: 70 on a notched phone in landscape, else 26.
    static double menuInset();
    // The room the notch takes at a row's right end: 44 on a notched phone in landscape, else 0.
    static double notchInset();
    static constexpr double checkmarkRightInset = 26;
    static constexpr double titleFontSize = 16;
    static constexpr double sidewaysTravelThatCancels = 10;
    // The title's colour (the label colour at alpha 0.87), shared with the settings rows' values.
    static ui::Color titleColor();

    MenuButton(const std::string& title, bool indented, ui::Rect frame);

    const std::shared_ptr<SeparatorView>& separator() const { return separator_; }
    const std::shared_ptr<ui::ImageView>& checkmark() const { return checkmark_; }
    bool isChecked() const { return isChecked_; }
    // Shows the checkmark, made on first use, checked or not; the settings switch row shows its
    // switch instead.
    virtual void setChecked(bool checked);
    bool showsCheckmark() const { return showsCheckmark_; }

    // The hairline within 10 points of the row's top (the one above it), found depth first in the
    // row's superview; null when there is none.
    virtual std::shared_ptr<ui::View> hairlineAbove() const;

    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, ui::Event* event) override;

private:
    double inset_;
    bool isChecked_ = false;
    bool showsCheckmark_ = false;
    std::shared_ptr<SeparatorView> separator_;
    std::shared_ptr<ui::ImageView> checkmark_;
    // The hairline above that the highlight hid, to show again.
    std::weak_ptr<ui::View> hiddenHairline_;
};

} // namespace tessaly
