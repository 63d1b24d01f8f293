#pragma once

#include "Screens/InstrumentChooser/InstrumentCell.h"
#include "Screens/InstrumentChooser/InstrumentChooserMenuView.h"
#include "Screens/InstrumentChooser/InstrumentChooserView.h"
#include "Screens/Toast.h"
#include "Sound/InstrumentLibrary.h"
#include "foundation/NotificationCenter.h"
#include "tests/Screens/PanelFixture.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tessaly {

inline void expectNear(const ui::Rect& actual, const ui::Rect& expected) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

// Whoever opened the chooser to change the instrument.
struct ChoosingDelegate : InstrumentChooserViewDelegate {};

// The keyboard screen with its fake controller, instruments of the user's in Documents (beside the
// bundle's grand piano) and the page or a bare chooser on top; the remove-mode notifications are
// written down.
class ChooserFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        makeScreenKeyboard();
        auto& center = foundation::NotificationCenter::defaultCenter();
        for (const auto* name : {&didEnterRemoveModeNotification, &didExitRemoveModeNotification})
            observers.push_back(center.addObserver(*name, nullptr, [this](const foundation::Notification& n) {
                posted.push_back(n.name);
                postedBy.push_back(n.object);
            }));
    }
    void TearDown() override {
        for (auto token : observers)
            foundation::NotificationCenter::defaultCenter().removeObserver(token);
        if (page) page->removeFromSuperview();
        if (chooser) chooser->removeFromSuperview();
        page.reset();
        chooser.reset();
        // Popups and toasts left in the window.
        const auto left = window->subviews();
        for (const auto& view : left)
            if (view != host) view->removeFromSuperview();
        PanelFixture::TearDown();
    }

    std::string documents() const { return root / "home/Documents"; }
    // A folder of samples in Documents titled `title`; `descriptor` adds keys to its descriptor.
    std::string addSamples(const std::string& folder, const std::string& title,
                           const std::string& descriptor = "") {
        root.write("home/Documents/" + folder + "/60.wav");
        root.write("home/Documents/" + folder + "/instrument.json",
                   "{\"title\": \"" + title + "\"" + (descriptor.empty() ? "" : ", " + descriptor) + "}");
        return documents() + "/" + folder;
    }
    // `count` sample instruments titled "Inst 00", "Inst 01", ...
    void addMany(int count) {
        for (int i = 0; i < count; ++i) {
            std::string title = "Inst " + std::string(i < 10 ? "0" : "") + std::to_string(i);
            addSamples(title, title);
        }
    }
    // Makes the instrument at `path` the keyboard's.
    void playInstrument(const std::string& path) {
        mainView->removeFromSuperview();
        mainView = MainView::make(Instrument::fromPath(path), host->bounds());
        host->insertSubview(mainView, 0);
        frames(0.1);
    }

    std::shared_ptr<InstrumentChooserMenuView> openPage() {
        page = MenuScreenView::show<InstrumentChooserMenuView>();
        chooser = page->chooserView();
        frames(0.6);
        return page;
    }
    // A chooser of its own on the keyboard screen, without a page.
    std::shared_ptr<InstrumentChooserView> openChooser(ui::Rect frame) {
        chooser = InstrumentChooserView::make(frame);
        host->addSubview(chooser);
        frames(0.1);
        return chooser;
    }

    // The tile in sight showing the instrument, or null.
    std::shared_ptr<InstrumentCell> tileOf(const std::string& title) const {
        for (auto& cell : chooser->collectionView()->visibleCells()) {
            auto tile = std::dynamic_pointer_cast<InstrumentCell>(cell);
            if (tile && tile->instrument() && tile->instrument()->title == title) return tile;
        }
        return nullptr;
    }
    std::vector<std::string> titlesInSight() const {
        std::vector<std::string> titles;
        for (auto& cell : chooser->collectionView()->visibleCells())
            if (auto tile = std::dynamic_pointer_cast<InstrumentCell>(cell))
                titles.push_back(tile->instrument()->title);
        return titles;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> list;
        for (auto& instrument : chooser->instruments())
            list.push_back(instrument->title);
        return list;
    }
    // The middle of a view, in window coordinates.
    ui::Point middleOf(const ui::View& view) const {
        return view.convertPoint({view.bounds().midX(), view.bounds().midY()}, window.get());
    }
    void tap(ui::Point p) {
        down(1, p);
        frames(0.1);
        up(1, p);
        frames(0.05);
    }
    void longPress(ui::Point p) {
        down(1, p);
        frames(0.6);
        up(1, p);
        frames(0.05);
    }
    // The loads the keyboard asked for complete.
    void completeLoads() {
        frames(0.05);
        for (auto& done : std::exchange(sound->completions, {}))
            if (done) done(std::nullopt);
        frames(0.05);
    }
    // The toast on screen, if any.
    std::shared_ptr<Toast::View> toast() const {
        for (auto& view : window->subviews())
            if (auto found = std::dynamic_pointer_cast<Toast::View>(view)) return found;
        return nullptr;
    }

    std::shared_ptr<InstrumentChooserMenuView> page;
    std::shared_ptr<InstrumentChooserView> chooser;
    std::vector<foundation::NotificationCenter::ObserverToken> observers;
    std::vector<std::string> posted;
    std::vector<const void*> postedBy;
};

} // namespace tessaly
