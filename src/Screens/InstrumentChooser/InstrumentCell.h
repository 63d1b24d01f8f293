#pragma once

#include "Screens/SelectionPopupView.h"

#include "foundation/NotificationCenter.h"
#include "ui/CollectionView.h"
#include "ui/ImageDecoder.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class GestureRecognizer;
class ImageView;
class Label;
} // namespace ui

namespace tessaly {

class Instrument;
class InstrumentChooserView;
class PushableButton;

// The square tile of one instrument in the chooser: its picture over a shadow, its title, and its
// description or, for a sound bank, a button naming the chosen General MIDI program; a checkmark
// marks the keyboard's instrument. It shrinks a little while pressed. A long press toggles the
// chooser's remove mode, in which a user's own instruments carry a delete badge at the top-left
// corner that deletes the instrument at once. The bank button opens the list of the 128 programs.
//
// Pictures are decoded in the background at the size the tile shows them; the tile shows
// "EmptyInstrumentImage" until then, and for a picture that is missing or too large.
class InstrumentCell : public ui::CollectionViewCell, public SelectionPopupViewDelegate {
public:
    inline static const std::string identifier = "InstrumentCell";
    // The width at which the tile's margins and fonts have their nominal sizes.
    static constexpr double nominalWidth = 210;
    static constexpr double pressedScale = 0.95;
    // A touch shorter than this springs nothing back: the tile is whole again at once.
    static constexpr double shortestAnimatedTouch = 17.0 / 300;

    // A tile that listens to the chooser's remove mode (it must be owned to be told).
    static std::shared_ptr<InstrumentCell> make();
    InstrumentCell();
    ~InstrumentCell() override;

    const std::shared_ptr<Instrument>& instrument() const { return instrument_; }
    // Fills the tile for the instrument.
    void setInstrument(std::shared_ptr<Instrument> instrument);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::ImageView>& shadow() const { return shadow_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& detailsLabel() const { return detailsLabel_; }
    const std::shared_ptr<PushableButton>& selectBankButton() const { return selectBankButton_; }
    const std::shared_ptr<ui::ImageView>& selectedInstrumentIcon() const { return selectedInstrumentIcon_; }
    const std::shared_ptr<PushableButton>& deleteButton() const { return deleteButton_; }
    // Why the picture shows what it shows (none: the instrument has no picture, or it is coming).
    std::optional<ui::ImageDecodeFailure> pictureResult() const { return pictureResult_; }

    // The chooser the tiles act on: the one of the page on the keyboard screen, else any on it.
    std::shared_ptr<InstrumentChooserView> chooserView() const;

    void layoutSubviews() override;
    void prepareForReuse() override;
    // The visible delete badge answers first, also where it reaches beyond the tile.
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;
    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, ui::Event* event) override;

    void didLongPress(ui::GestureRecognizer& recognizer);
    void didEnterRemoveMode();
    void didExitRemoveMode();
    void didTouchDeleteInstrumentButton();
    void selectBankButtonTouched();
    // The program chosen in the bank popup becomes the instrument's preset, stored, played, and the
    // page closes.
    void selectionPopupViewDidSelect(SelectionPopupView& popup, const std::string& title) override;

private:
    void setUp();
    void configure();
    bool isUserInstrument() const;
    // Asks for the picture at the size the tile shows it, unless it shows (or awaits) that one.
    void requestPicture();
    void showPicture(ui::DecodedImage decoded);
    void animatePress();
    void animateRelease(const ui::TouchSet& touches);
    void setPressScale(double scale);

    std::shared_ptr<Instrument> instrument_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::ImageView> shadow_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> detailsLabel_;
    std::shared_ptr<PushableButton> selectBankButton_;
    std::shared_ptr<ui::ImageView> selectedInstrumentIcon_;
    std::shared_ptr<PushableButton> deleteButton_;

    // The picture file and the size (in pixels) shown or asked for, and the request under way.
    std::string picturePath_;
    ui::Size pictureSize_;
    std::shared_ptr<ui::ImageDecoder::Request> pictureRequest_;
    std::optional<ui::ImageDecodeFailure> pictureResult_;

    foundation::NotificationCenter::ObserverToken enterObserver_ = 0, exitObserver_ = 0;
};

} // namespace tessaly
