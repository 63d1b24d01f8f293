#pragma once

#include "Screens/InstrumentChooser/ChooserGeometry.h"

#include "foundation/NotificationCenter.h"
#include "ui/CollectionView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class TapGestureRecognizer;
}

namespace tessaly {

class Instrument;
class PagingCollectionViewLayout;

// Posted with the chooser as object when its remove mode starts and ends; every tile listens.
inline const std::string didEnterRemoveModeNotification = "didEnterRemoveMode";
inline const std::string didExitRemoveModeNotification = "didExitRemoveMode";

// Who opened the chooser to change the keyboard's instrument. The chooser calls nothing on it:
// whether it has one decides whether a tap changes the instrument or only moves the checkmark.
class InstrumentChooserViewDelegate {
public:
    virtual ~InstrumentChooserViewDelegate() = default;
};

// The instruments of the library as a row of square tiles that scrolls sideways, in library order:
// tapping one makes it the keyboard's instrument and closes the page. When two tiles and a gap do
// not fit side by side, the row pages one centred tile at a time and the tile it comes to rest on
// is chosen. A long press on a tile toggles remove mode (see InstrumentCell); a tap anywhere on the
// row ends it.
class InstrumentChooserView : public ui::View,
                              public ui::CollectionViewDataSource,
                              public ui::CollectionViewDelegate {
public:
    // The chooser, set up with the library and scrolled to the keyboard's instrument.
    static std::shared_ptr<InstrumentChooserView> make(ui::Rect frame);
    explicit InstrumentChooserView(ui::Rect frame);
    ~InstrumentChooserView() override;

    std::weak_ptr<InstrumentChooserViewDelegate> delegate;

    const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& exitRemoveModeRecognizer() const {
        return exitRemoveModeRecognizer_;
    }

    const std::vector<std::shared_ptr<Instrument>>& instruments() const { return instruments_; }
    // Sizes the row for them and scrolls to the keyboard's instrument; the caller reloads a row on
    // screen.
    void setInstruments(std::vector<std::shared_ptr<Instrument>> instruments);

    bool isInRemoveMode() const { return isInRemoveMode_; }
    // Tells every tile of a change.
    void setInRemoveMode(bool on);

    // The geometry of the row for the current size and instruments.
    ChooserGeometry geometry() const;
    double cellSize() const { return geometry().cellSize; }
    double spacing() const { return geometry().spacing; }

    // Brings the keyboard's instrument (the first tile of its title) to the middle.
    void scrollToCurrentInstrument(bool animated);
    // A tile was chosen: with a delegate its instrument becomes the keyboard's and the page closes;
    // the checkmark moves to it either way. Choosing the current instrument again does nothing.
    void selectInstrument(ui::CollectionView& collectionView, const ui::IndexPath& indexPath);
    void didTapOnSpace();

    void layoutSubviews() override;

    int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& collectionView,
                                                          const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItemAt(ui::CollectionView& collectionView,
                                          ui::CollectionViewFlowLayout& layout,
                                          const ui::IndexPath& indexPath) override;
    void didSelectItemAt(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    // A paging row chooses the tile it comes to rest on.
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    void setup();
    // Spacing and insets of the layout for the current geometry.
    void applyGeometry(const ChooserGeometry& g);

    std::shared_ptr<PagingCollectionViewLayout> layout_;
    std::shared_ptr<ui::CollectionView> collectionView_;
    std::shared_ptr<ui::TapGestureRecognizer> exitRemoveModeRecognizer_;
    std::vector<std::shared_ptr<Instrument>> instruments_;
    bool isInRemoveMode_ = false;
    foundation::NotificationCenter::ObserverToken mainViewObserver_ = 0;
};

} // namespace tessaly
