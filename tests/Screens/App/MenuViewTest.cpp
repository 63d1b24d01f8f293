/*
 * Tests the side menu: its layout of logo, hairline and four rows, how the Record row starts or
 * stops a take through the controller and shuts the panel, how the other three rows each open
 * their page over the overlay the open menu put up, and how ViewController builds and rebuilds the
 * menu for the window's size. PanelFixture supplies the host view, the recording controller, the
 * clock, touches and frame stepping used throughout. Recording::current is static and shared by
 * every test, so both fixtures' setup and teardown paths leave it null.
 */
#include "Screens/App/MenuView.h"
#include "Recording/RecordingsView.h"
#include "Recording/Takes/Recording.h"
#include "Screens/App/ViewController.h"
#include "Screens/DarknessView.h"
#include "Screens/InstrumentChooser/InstrumentChooserMenuView.h"
#include "Screens/MenuButton.h"
#include "Screens/SeparatorView.h"
#include "Screens/Settings/SettingsView.h"
#include "tests/Screens/PanelFixture.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <typeinfo>

namespace tessaly {
namespace {

// The side menu over the keyboard of the 800 × 600 view, 216 wide, opened by a tap on its handle.
class MenuViewTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        makeScreenKeyboard();
        // Closed means fully off the left edge: origin x is minus the width, so x + width = 0.
        menu = MenuView::make({-216, 0, 216, 600});
        host->addSubview(menu);
        Recording::current = nullptr;
    }
    void TearDown() override {
        Recording::current = nullptr;
        PanelFixture::TearDown();
    }
    // A failing ASSERT inside this helper only returns from open(); the calling test goes on with
    // the failure recorded.
    void open() {
        tapHandle(*menu);
        frames(1);
        ASSERT_EQ(menu->frame().origin.x, 0);
    }
    // (100, 20) lies inside every row, which is 216 wide and 40 high.
    void tap(const std::shared_ptr<MenuButton>& row) { PanelFixture::tap(*row, {100, 20}); }
    // The page on top of the view, if one is.
    std::shared_ptr<MenuScreenView> page() const {
        // Null when the last subview is not a MenuScreenView, so this relies on a shown page being
        // added last to the host.
        return std::dynamic_pointer_cast<MenuScreenView>(host->subviews().back());
    }

    std::shared_ptr<MenuView> menu;
};

TEST_F(MenuViewTest, LogoHairlineAndFourRowsUnderIt) {
    // Logo height min(600 - 200, 216) (a narrow panel), its width round(min(108, 75.6)).
    std::vector<std::string> titles;
    std::vector<ui::Rect> frames;
    // Only MenuButton subviews are gathered, in subview order, so the expected lists also check
    // the order the rows were added in.
    for (auto& view : menu->subviews())
        if (auto* row = dynamic_cast<MenuButton*>(view.get())) {
            titles.push_back(row->currentTitle());
            frames.push_back(row->frame());
        }
    EXPECT_EQ(titles, (std::vector<std::string>{"Record", "Recordings", "Select Instrument", "Settings"}));
    // Rows start at the logo's height, 216, and step by 40: 216, 256, 296, 336.
    EXPECT_EQ(frames, (std::vector<ui::Rect>{
                          {0, 216, 216, 40}, {0, 256, 216, 40}, {0, 296, 216, 40}, {0, 336, 216, 40}}));
    bool logo = false, curls = false, hairline = false;
    for (auto& view : menu->subviews()) {
        if (auto* image = dynamic_cast<ui::ImageView*>(view.get())) {
            if (image->image() == ui::Image::named("LogoBlack"))
                logo = image->frame() == ui::Rect(26, 0, 76, 216);
            // x = -0.4 × 216 - 222 = -308.4, so the curls lie wholly left of the menu; y = 600 -
            // 333 = 267 puts their bottom on the menu's bottom.
            if (image->image() == ui::Image::named("Curls"))
                curls = image->frame() == ui::Rect(-0.4 * 216 - 222, 600 - 333, 222, 333);
        }
        // One point high on the logo's last row (y 215), from the logo's x of 26 to the right
        // edge: 216 - 26 = 190 wide.
        if (dynamic_cast<SeparatorView*>(view.get())) hairline = view->frame() == ui::Rect(26, 215, 190, 1);
    }
    EXPECT_TRUE(logo);
    EXPECT_TRUE(curls);
    EXPECT_TRUE(hairline);
}

TEST_F(MenuViewTest, RecordStartsOrStopsByTheTakeAndShutsThePanel) {
    open();
    tap(menu->recordMenuButton);
    // The later check expects only stopRecording, so each take() yields just the calls made since
    // it was last read.
    EXPECT_EQ(controller->take(), std::vector<std::string>{"startRecording"});
    frames(1);
    EXPECT_EQ(menu->frame().origin.x, -216);
    EXPECT_FALSE(darknessView(*host));

    // A take being captured: a drag of the panel retitles the row, which then stops it.
    Recording::current = Recording::create();
    // The handle's centre in window coordinates, since convertPoint to nullptr is what
    // down/move/up take.
    ui::Rect h = menu->dragView->frame();
    ui::Point p = menu->convertPoint({h.midX(), h.midY()}, nullptr);
    down(1, p);
    // Four moves of 6 points, 0.04 s apart, drag the panel 24 points right; with a take in
    // Recording::current the row already reads Stop during the drag.
    for (int i = 0; i < 4; ++i) {
        clock->advance(0.04);
        p.x += 6;
        move(1, p);
    }
    EXPECT_EQ(menu->recordMenuButton->currentTitle(), "Stop");
    // Releasing after the rightward drag leaves the panel open at x 0, which the row tap below
    // needs.
    up(1, p);
    frames(1);
    ASSERT_EQ(menu->frame().origin.x, 0);
    tap(menu->recordMenuButton);
    EXPECT_EQ(controller->take(), std::vector<std::string>{"stopRecording"});
}

TEST_F(MenuViewTest, TheRowsOpenTheirPagesOverTheMenusOverlay) {
    struct Case {
        // A plain function pointer, so each case's lambda must capture nothing.
        std::shared_ptr<MenuButton> (*row)(MenuView&);
        const char* title;
        const std::type_info& page;
    };
    const Case cases[] = {
        {[](MenuView& m) { return m.recordingsButton(); }, "Recordings", typeid(RecordingsView)},
        {[](MenuView& m) { return m.selectInstrumentButton(); }, "Select Instrument",
         typeid(InstrumentChooserMenuView)},
        {[](MenuView& m) { return m.settingsButton(); }, "Settings", typeid(SettingsView)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        open();
        // Taken while the menu is open; the page must reuse this same overlay, fully opaque,
        // rather than make its own.
        auto overlay = darknessView(*host);
        tap(c.row(*menu));
        frames(1);
        EXPECT_EQ(menu->frame().origin.x, -216);
        auto shown = page();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title(), c.title);
        EXPECT_EQ(shown->frame().origin.x, 0);
        EXPECT_EQ(darknessView(*host), overlay);
        EXPECT_EQ(overlay->alpha(), 1);
        // typeid on the dereferenced polymorphic page gives its dynamic type, so a subclass of the
        // expected page would fail.
        EXPECT_EQ(typeid(*shown), c.page);
        // The menu opened the chooser to change the instrument.
        if (auto* chooserPage = dynamic_cast<InstrumentChooserMenuView*>(shown.get())) {
            // The delegate is weak, hence lock(); menu is cast to the delegate base because that
            // subobject's address can differ from menu.get().
            EXPECT_EQ(chooserPage->chooserView()->delegate.lock().get(),
                      static_cast<InstrumentChooserViewDelegate*>(menu.get()));
        }
        // Hiding the page must take the overlay away, so the next case's open() starts from a bare
        // host.
        shown->hide();
        frames(1);
        EXPECT_FALSE(darknessView(*host));
    }
}

} // namespace
} // namespace tessaly

namespace tessaly {
namespace {

// The shell's controller in the window, its screen built but nothing of the main queue run.
class ControllerMenuTest : public KeyboardFixture {
protected:
    void SetUp() override {
        KeyboardFixture::SetUp();
        resetCurrentViewController();
    }
    void TearDown() override {
        // The root controller is detached before the fixture tears down so its view tree is
        // released first.
        window->setRootViewController(nullptr);
        resetCurrentViewController();
        KeyboardFixture::TearDown();
    }
};

TEST_F(ControllerMenuTest, TheControllerBuildsAClosedMenuOfItsWidthAtTheLeftEdge) {
    struct Case {
        double w, h, menuWidth;
    };
    // Expected menu widths per window size; each menu is as tall as the window and starts fully
    // left of x 0.
    for (auto c : {Case{667, 375, 200}, Case{1024, 768, 276}, Case{2560, 1440, 691}}) {
        SCOPED_TRACE(c.w);
        window->setFrame({0, 0, c.w, c.h});
        auto controller = std::make_shared<ViewController>();
        window->setRootViewController(controller);
        // Layout runs first so the controller's view has the window's size when the menu is built
        // from it.
        window->layoutIfNeeded();
        controller->setupMenuView();
        auto menu = controller->menuView;
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->frame(), ui::Rect(-c.menuWidth, 0, c.menuWidth, c.h));
        EXPECT_EQ(menu->superview(), controller->view().get());
        EXPECT_FALSE(menu->dragView->isHidden());
        // A rebuild puts the new menu where the old one was, below a page shown meanwhile.
        auto page = MenuScreenView::show<MenuScreenView>();
        controller->setupMenuView();
        EXPECT_NE(controller->menuView, menu);
        EXPECT_FALSE(menu->superview());
        EXPECT_EQ(controller->view()->subviews().back(), page);
        // Detaching and resetting at the end of each case makes the next window size build a
        // controller from scratch.
        window->setRootViewController(nullptr);
        resetCurrentViewController();
    }
}

} // namespace
} // namespace tessaly
