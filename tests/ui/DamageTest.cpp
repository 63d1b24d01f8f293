#include "PictureSupport.h"
#include "UiTestSupport.h"

#include "ui/DamagePasses.h"
#include "ui/HeadlessBackend.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/MainLoop.h"
#include "ui/PaintRecords.h"

#include <cmath>
#include <functional>
#include <string>

using namespace ui;

namespace {

// Hands the loop a new canvas every frame: each frame is composed whole.
class FreshCanvasBackend : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    Canvas* frameCanvas(int, int) override {
        canvas = std::make_unique<Canvas>();
        return canvas.get();
    }
    std::unique_ptr<Canvas> canvas;
};

class DamageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window->setFrame({0, 0, 200, 120});
        window->setBackgroundColor(Color::rgb255(240, 236, 228));
        backend = std::make_unique<HeadlessBackend>(Size{200, 120}, 2);
        loop = std::make_unique<MainLoop>(*backend, window);
        wholeBackend = std::make_unique<FreshCanvasBackend>(Size{200, 120}, 2);
        whole = std::make_unique<MainLoop>(*wholeBackend, window);
    }
    void TearDown() override {
        loop.reset();
        whole.reset();
        UiTest::TearDown();
    }
    // A frame of the loop under test, and the same frame composed whole by a renderer with the
    // same history.
    void frame() {
        loop->drawFrame();
        whole->drawFrame();
    }
    long composed() const { return loop->lastFrameStages().composedPixels; }

    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<MainLoop> loop;
    std::unique_ptr<FreshCanvasBackend> wholeBackend;
    std::unique_ptr<MainLoop> whole;
};

// Where two frames of one size differ: none, or how many pixels, the first and the largest
// difference.
std::string differences(const Canvas& a, const Canvas& b) {
    auto pa = pixelsOf(a), pb = pixelsOf(b);
    if (pa.size() != pb.size()) return "different sizes";
    size_t count = 0, first = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        if (pa[i] != pb[i] && count++ == 0) first = i;
    if (!count) return {};
    int w = a.pixelWidth();
    return std::to_string(count) + " pixels, first at (" + std::to_string(int(first) % w) + ", " +
           std::to_string(int(first) / w) + "), up to " + std::to_string(largestDifference(pa, pb));
}

std::shared_ptr<View> box(Rect frame, Color color) {
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(color);
    return v;
}

// What clips a scrolling list: the list itself, or, `framed`, a view in its place that holds it,
// not clipping, at `inFrame` (a row whose tiles reach beyond it).
std::shared_ptr<View> clippingHolder(const std::shared_ptr<View>& list, bool framed, Rect inFrame) {
    std::shared_ptr<View> clipping = list;
    if (framed) {
        clipping = std::make_shared<View>(list->frame());
        list->setFrame(inFrame);
        clipping->addSubview(list);
    }
    clipping->setClipsToBounds(true);
    return clipping;
}

} // namespace

// Whatever changes, a frame composed only where it may differ from the last one is the frame
// composed whole.
TEST_F(DamageTest, FramesComposedWhereTheyChangedEqualWholeFrames) {
    auto plain = box({10, 10, 30, 20}, Color::rgb(0.8, 0.1, 0.1));
    window->addSubview(plain);
    // A translucent group: its alpha reaches what its children paint beyond its bounds.
    auto group = box({60, 10, 40, 30}, Color::rgb(0.1, 0.3, 0.9));
    group->setAlpha(0.7);
    auto poking = box({30, 20, 20, 20}, Color::rgb(0.1, 0.8, 0.2));
    group->addSubview(poking);
    window->addSubview(group);
    // A rounded clip around a child.
    auto rounded = box({120, 10, 50, 40}, Color::rgb(0.9, 0.9, 0.2));
    rounded->setClipsToBounds(true);
    rounded->setCornerRadius(6);
    auto inside = box({-5, -5, 30, 30}, Color::rgb(0.5, 0, 0.5));
    rounded->addSubview(inside);
    window->addSubview(rounded);
    auto shadowed = box({20, 60, 30, 30}, Color::whiteColor());
    shadowed->setShadowOpacity(0.5);
    shadowed->setShadowRadius(4);
    window->addSubview(shadowed);
    auto label = std::make_shared<Label>(Rect(70, 60, 60, 20));
    label->setText("0:00");
    window->addSubview(label);
    auto image = std::make_shared<ImageView>(Rect(140, 60, 19.5, 40));
    image->setImage(edgedImage(39, 80));
    window->addSubview(image);
    // Content that scrolls under a clipping view.
    auto scroller = std::make_shared<View>(Rect(60, 90, 70, 25));
    scroller->setClipsToBounds(true);
    for (int i = 0; i < 6; ++i)
        scroller->addSubview(box({double(i * 20), 0, 15, 25}, Color::rgb(0.1 * i, 0.2, 0.6)));
    window->addSubview(scroller);
    frame();
    ASSERT_EQ(differences(loop->canvas(), *wholeBackend->canvas), "");

    const struct {
        const char* change;
        std::function<void()> apply;
    } steps[] = {
        {"nothing", [] {}},
        {"moved by a fraction",
         [&] {
             plain->setCenter({plain->center().x + 3.3, plain->center().y});
         }},
        {"recoloured", [&] { plain->setBackgroundColor(Color::rgb(0.2, 0.2, 0.2)); }},
        {"a group's alpha", [&] { group->setAlpha(0.4); }},
        {"a child of a group moved",
         [&] {
             poking->setCenter({poking->center().x, 45});
         }},
        {"a clip's corners", [&] { rounded->setCornerRadius(14); }},
        {"a clipped child moved",
         [&] {
             inside->setCenter({20, 20});
         }},
        {"a shadow",
         [&] {
             shadowed->setShadowOffset({4, 4});
         }},
        {"a label's text", [&] { label->setText("1:07"); }},
        {"an image's picture", [&] { image->setImage(edgedImage(39, 60)); }},
        // Turns that change every frame: a turn that holds gets a layer, which a frame shows only
        // where it composes the view again.
        {"turned", [&] { image->setTransform(AffineTransform::rotation(0.1)); }},
        {"turned further", [&] { image->setTransform(AffineTransform::rotation(0.2)); }},
        {"straight again", [&] { image->setTransform(AffineTransform::identity()); }},
        {"scrolled",
         [&] {
             scroller->setBounds({{13.5, 0}, scroller->bounds().size});
         }},
        {"brought to the front", [&] { window->bringSubviewToFront(plain.get()); }},
        {"lifted by its z position", [&] { shadowed->setZPosition(5); }},
        {"hidden", [&] { group->setHidden(true); }},
        {"shown again", [&] { group->setHidden(false); }},
        {"removed", [&] { label->removeFromSuperview(); }},
        {"a new view where an old one was",
         [&] {
             Rect f = plain->frame();
             plain->removeFromSuperview();
             plain = box(f, Color::rgb(0.2, 0.2, 0.2));
             window->insertSubview(plain, 0);
         }},
        {"the window's colour", [&] { window->setBackgroundColor(Color::rgb(0.1, 0.1, 0.1)); }},
    };
    for (const auto& step : steps) {
        step.apply();
        frame();
        EXPECT_EQ(differences(loop->canvas(), *wholeBackend->canvas), "") << step.change;
    }
}

// A frame composes no more than its change needs: a small change a little of the canvas, no
// change nothing, and a new canvas all of it.
TEST_F(DamageTest, AFrameComposesWhatItsChangeTouches) {
    auto label = std::make_shared<Label>(Rect(20, 20, 40, 20));
    label->setText("0:00");
    window->addSubview(label);
    auto bar = box({20, 80, 150, 4}, Color::systemPink());
    window->addSubview(bar);
    frame();
    const long all = 400L * 240;
    EXPECT_EQ(composed(), all) << "the first frame";

    frame();
    EXPECT_EQ(composed(), 0) << "nothing changed";
    EXPECT_TRUE(loop->renderer().changed().empty());

    label->setText("0:01");
    frame();
    EXPECT_GT(composed(), 0);
    // What the text paints, then and now.
    const long labelPixels = long(std::ceil(label->contentExtent().width()) * 2 + 4) * (20 * 2 + 4);
    EXPECT_LE(composed(), labelPixels) << "the label's pixels and a margin";

    // Two changes far apart: two small passes, not one box round both.
    label->setText("0:02");
    bar->setFrame({20, 80, 160, 4});
    frame();
    EXPECT_EQ(loop->renderer().changed().size(), 2u);
    EXPECT_LE(composed(), labelPixels + (160 * 2 + 4) * (4 * 2 + 4));
    EXPECT_EQ(differences(loop->canvas(), *wholeBackend->canvas), "");
}

TEST(DamagePassesTest, JoinsWhatLiesCloseAndKeepsApartWhatDoesNot) {
    using Boxes = std::vector<cairo_rectangle_int_t>;
    auto area = [](const Boxes& boxes) {
        long sum = 0;
        for (const auto& b : boxes)
            sum += long(b.width) * b.height;
        return sum;
    };
    const struct {
        const char* name;
        Boxes boxes;
        size_t passes;
        long area;
    } cases[] = {
        {"nothing", {}, 0, 0},
        {"one box", {{10, 10, 20, 20}}, 1, 400},
        {"overlapping boxes", {{10, 10, 20, 20}, {20, 20, 20, 20}}, 1, 900},
        {"neighbours", {{10, 10, 20, 20}, {31, 10, 20, 20}}, 1, 41 * 20},
        {"far apart", {{0, 0, 10, 10}, {500, 300, 10, 10}}, 2, 200},
        {"off the canvas", {{-50, -50, 20, 20}, {900, 10, 20, 20}}, 0, 0},
        {"clipped to the canvas", {{-5, -5, 20, 20}}, 1, 225},
        {"most of the canvas", {{0, 0, 800, 400}}, 1, 800 * 600},
        {"scattered changes",
         {{0, 0, 4, 4},
          {100, 0, 4, 4},
          {200, 0, 4, 4},
          {300, 0, 4, 4},
          {400, 0, 4, 4},
          {500, 0, 4, 4},
          {600, 0, 4, 4},
          {700, 0, 4, 4}},
         6,
         -1},
    };
    for (const auto& c : cases) {
        Boxes passes = damagePasses(c.boxes, 800, 600);
        EXPECT_EQ(passes.size(), c.passes) << c.name;
        if (c.area >= 0) {
            EXPECT_EQ(area(passes), c.area) << c.name;
        }
        for (const auto& p : passes) {
            EXPECT_GE(p.x, 0) << c.name;
            EXPECT_LE(p.x + p.width, 800) << c.name;
        }
    }
}

namespace {

// The keyboard screen under a dimming overlay with a panel and a popup above it; `plain` makes
// the root view clip to its bounds, whole pixels that change nothing of the picture, which keeps
// the renderer from taking the overlay for a veil: the same picture, composed as usual.
struct VeiledScene {
    std::shared_ptr<View> root, key, moving, overlay, panel, popup, upperOverlay, upperPopup;
    std::shared_ptr<Label> label, panelLabel;

    VeiledScene(Window& window, bool plain) {
        window.setBackgroundColor(Color::black());
        root = box(window.bounds(), Color::clear());
        root->setClipsToBounds(plain);
        window.addSubview(root);
        key = std::make_shared<ImageView>(Rect(10, 30, 19.5, 60));
        key->setBackgroundColor(Color::systemGray());
        static_cast<ImageView&>(*key).setImage(edgedImage(39, 120));
        root->addSubview(key);
        moving = box({40, 40, 30, 30}, Color::rgb(0.9, 0.4, 0.1));
        root->addSubview(moving);
        label = std::make_shared<Label>(Rect(80, 40, 60, 20));
        label->setText("C4");
        label->setTextColor(Color::whiteColor());
        root->addSubview(label);
        overlay = box(window.bounds(), Color::white(0, 0.6));
        overlay->setAlpha(0.1);
        panel = box({-20, 0, 70, 120}, Color::whiteColor());
        panelLabel = std::make_shared<Label>(Rect(25, 10, 40, 20));
        panelLabel->setText("Menu");
        panel->addSubview(panelLabel);
        root->addSubview(panel);
        popup = box({120, 30, 60, 50}, Color::rgb(0.95, 0.95, 1));
        popup->setCornerRadius(6);
        popup->setClipsToBounds(true);
        popup->addSubview(box({-10, 20, 80, 10}, Color::systemPink()));
        upperOverlay = box(window.bounds(), Color::white(0, 0.6));
        upperOverlay->setAlpha(0.2);
        upperPopup = box({30, 60, 80, 40}, Color::rgb(1, 1, 0.9));
    }
};

} // namespace

// Frames with a see-through overlay over still content, composed from a backdrop of what lies
// below it, equal the same frames composed whole as usual.
TEST_F(DamageTest, AVeiledFrameIsTheFrameComposedAsUsual) {
    auto plainWindow = std::make_shared<Window>(window->frame());
    VeiledScene veiled(*window, false), plain(*plainWindow, true);
    FreshCanvasBackend plainBackend({200, 120}, 2);
    MainLoop plainLoop(plainBackend, plainWindow);
    auto both = [&](const std::function<void(VeiledScene&)>& change) {
        change(veiled);
        change(plain);
    };
    loop->drawFrame();
    const struct {
        const char* change;
        std::function<void(VeiledScene&)> apply;
    } steps[] = {
        {"the overlay comes, below the panel",
         [](VeiledScene& s) { s.root->insertSubviewBelow(s.overlay, s.panel.get()); }},
        {"it darkens", [](VeiledScene& s) { s.overlay->setAlpha(0.5); }},
        {"the panel moves",
         [](VeiledScene& s) {
             s.panel->setCenter({s.panel->center().x + 12.5, 60});
         }},
        {"a label below changes", [](VeiledScene& s) { s.label->setText("D4"); }},
        {"a view below moves",
         [](VeiledScene& s) {
             s.moving->setCenter({70.5, 70});
         }},
        {"a label above changes", [](VeiledScene& s) { s.panelLabel->setText("Back"); }},
        {"fully dark", [](VeiledScene& s) { s.overlay->setAlpha(1); }},
        {"the panel goes",
         [](VeiledScene& s) {
             s.panel->setCenter({-40, 60});
         }},
        {"a popup comes above", [](VeiledScene& s) { s.root->addSubview(s.popup); }},
        {"a view comes below",
         [](VeiledScene& s) {
             s.root->insertSubview(box({150, 90, 30, 20}, Color::systemGreen()), 1);
         }},
        {"the overlay narrows",
         [](VeiledScene& s) {
             s.overlay->setFrame({0, 0, 100, 120});
         }},
        {"it lightens", [](VeiledScene& s) { s.overlay->setAlpha(0.3); }},
        {"the overlay goes", [](VeiledScene& s) { s.overlay->removeFromSuperview(); }},
        {"and comes back whole",
         [](VeiledScene& s) {
             s.overlay->setFrame(s.root->bounds());
             s.root->insertSubviewBelow(s.overlay, s.popup.get());
         }},
        {"another overlay over the popup, and a popup above it",
         [](VeiledScene& s) {
             s.root->addSubview(s.upperOverlay);
             s.root->addSubview(s.upperPopup);
         }},
        {"the lower overlay goes", [](VeiledScene& s) { s.overlay->removeFromSuperview(); }},
    };
    for (const auto& step : steps) {
        both(step.apply);
        loop->drawFrame();
        plainLoop.drawFrame();
        EXPECT_EQ(differences(loop->canvas(), *plainBackend.canvas), "") << step.change;
    }
}

// Content scrolled inside a clipping view is the last frame's pixels moved where the view lies over
// a plain colour, composed again only where it came into sight, changed besides, or lies under
// views above it; the frame is the frame composed whole whatever else happens in it.
// Over the plain window, and above a veil (a dimming overlay under an opaque page); in a list that
// clips, and in a row that does not, inside a clipping frame (tiles whose shadows reach beyond it).
TEST_F(DamageTest, ScrolledFramesEqualWholeFrames) {
    for (auto [veiled, framed] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(veiled ? "above a veil" : "over the window");
        SCOPED_TRACE(framed ? "a row in a clipping frame" : "a clipping list");
        for (auto& view : std::vector<std::shared_ptr<View>>(window->subviews()))
            view->removeFromSuperview();
        if (veiled) {
            window->addSubview(box({0, 0, 200, 120}, Color::rgb(0.2, 0.6, 0.3)));
            window->addSubview(box({0, 0, 200, 120}, Color::black().withAlpha(0.4)));
        }
        auto page = box({0, 10, 200, 110}, Color::rgb(0.95, 0.95, 0.97));
        window->addSubview(page);
        // A hairline along the list's top edge, outside it: below the list, yet not under it.
        page->addSubview(box({0, 19.5, 200, 0.5}, Color::rgb(0.5, 0.5, 0.5)));
        auto title = std::make_shared<Label>(Rect(10, 0, 100, 20));
        title->setText("Recordings");
        page->addSubview(title);
        auto list = std::make_shared<View>(Rect(10, 20, 150, 90));
        auto clipping = clippingHolder(list, framed, {0, 12, 150, 60});
        std::vector<std::shared_ptr<Label>> rows;
        std::vector<std::shared_ptr<View>> rowViews;
        for (int i = 0; i < 12; ++i) {
            auto row = box({4, i * 22.0, 140, 20}, Color::rgb(0.1 * (i % 5), 0.5, 0.7));
            auto label = std::make_shared<Label>(Rect(6, 2, 80, 16));
            label->setText("Take " + std::to_string(i));
            row->addSubview(label);
            if (i % 3 == 0) {
                row->setShadowOpacity(0.4);
                row->setShadowRadius(6);
                row->setShadowOffset({0, 3});
            }
            rows.push_back(label);
            rowViews.push_back(row);
            list->addSubview(row);
        }
        // An indicator that keeps its place on the screen: moved along with the content's offset.
        auto indicator = box({146, 2, 3, 20}, Color::black().withAlpha(0.4));
        list->addSubview(indicator);
        page->addSubview(clipping);
        // A header above the list's top edge, and a see-through badge over its middle.
        auto header = box({0, 0, 200, 24}, Color::rgb(0.9, 0.9, 0.9));
        page->addSubview(header);
        auto badge = box({60, 50, 30, 20}, Color::rgb(1, 0, 0).withAlpha(0.5));
        page->addSubview(badge);
        frame();
        ASSERT_EQ(differences(loop->canvas(), *wholeBackend->canvas), "");

        auto scrollTo = [&](double x, double y) {
            list->setBounds({{x, y}, list->bounds().size});
            indicator->setCenter({x + 147.5, y + 12 + y / 4});
        };
        const struct {
            const char* change;
            std::function<void()> apply;
        } steps[] = {
            {"down by whole points", [&] { scrollTo(0, 10); }},
            {"down by a fraction", [&] { scrollTo(0, 23.3); }},
            {"up", [&] { scrollTo(0, 7); }},
            {"sideways", [&] { scrollTo(-5, 7); }},
            {"a row's text changing as it scrolls",
             [&] {
                 scrollTo(0, 30);
                 rows[3]->setText("0:01");
             }},
            {"a row pressed in as it scrolls",
             [&] {
                 scrollTo(0, 35);
                 rowViews[2]->setTransform(AffineTransform::scale(0.93, 0.93));
             }},
            {"and let go as it scrolls",
             [&] {
                 scrollTo(0, 38);
                 rowViews[2]->setTransform(AffineTransform::identity());
             }},
            {"a shadowed row brought over the next as it scrolls",
             [&] {
                 scrollTo(0, 45);
                 list->bringSubviewToFront(rowViews[3].get());
             }},
            {"the badge moving as it scrolls",
             [&] {
                 scrollTo(0, 40);
                 badge->setCenter({90, 70});
             }},
            {"a row added as it scrolls",
             [&] {
                 scrollTo(0, 60);
                 list->addSubview(box({4, 12 * 22.0, 140, 20}, Color::rgb(0.9, 0.2, 0.2)));
             }},
            {"a row removed as it scrolls",
             [&] {
                 scrollTo(0, 75);
                 list->subviews()[2]->removeFromSuperview();
             }},
            {"the page's colour changing as it scrolls",
             [&] {
                 scrollTo(0, 90);
                 page->setBackgroundColor(Color::rgb(0.8, 0.85, 0.9));
             }},
            {"further than it shows", [&] { scrollTo(0, 200); }},
            {"over a picture: drawn as usual",
             [&] {
                 auto picture = std::make_shared<ImageView>(Rect(10, 20, 150, 90));
                 picture->setImage(edgedImage(300, 180));
                 page->insertSubview(picture, 0);
                 scrollTo(0, 180);
             }},
            {"over the picture again", [&] { scrollTo(0, 170); }},
        };
        for (const auto& step : steps) {
            step.apply();
            frame();
            EXPECT_EQ(differences(loop->canvas(), *wholeBackend->canvas), "") << step.change;
        }
    }
}

// A scrolled frame composes what came into sight and what lies above the list, not the list (nor
// the row after one that went out of sight): a list that clips, or a row that does not in a
// clipping frame.
TEST_F(DamageTest, AScrolledFrameComposesWhatCameIntoSight) {
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "a row in a clipping frame" : "a clipping list");
        for (auto& view : std::vector<std::shared_ptr<View>>(window->subviews()))
            view->removeFromSuperview();
        auto page = box({0, 0, 200, 120}, Color::rgb(0.95, 0.95, 0.97));
        window->addSubview(page);
        auto list = std::make_shared<View>(Rect(0, 0, 200, 120));
        auto clipping = clippingHolder(list, framed, {0, 20, 200, 80});
        for (int i = 0; i < 20; ++i)
            list->addSubview(box({4, i * 22.0 - 20, 190, 20}, Color::rgb(0.04 * i, 0.5, 0.7)));
        page->addSubview(clipping);
        frame();
        frame();
        list->setBounds({{0, 5}, list->bounds().size});
        frame();
        EXPECT_EQ(differences(loop->canvas(), *wholeBackend->canvas), "");
        EXPECT_LE(composed(), 400L * (5 * 2 + 2 * PaintRecords::margin)) << "the strip that came into sight";
    }
}

// A list of rows of one colour with hairlines between them and text at their ends, scrolled up
// and down: the blank columns between the texts keep their pixels, and only their rows whose
// colours changed (the hairlines' old and new places) are composed and handed to the display; the
// frame is the frame composed whole whatever else happens in it. Over the plain window, and above
// a veil (a dimming overlay under an opaque page).
TEST_F(DamageTest, ScrolledListsKeepTheirBlankColumnsInPlace) {
    for (bool veiled : {false, true}) {
        SCOPED_TRACE(veiled ? "above a veil" : "over the window");
        for (auto& view : std::vector<std::shared_ptr<View>>(window->subviews()))
            view->removeFromSuperview();
        if (veiled) {
            window->addSubview(box({0, 0, 200, 120}, Color::rgb(0.2, 0.6, 0.3)));
            window->addSubview(box({0, 0, 200, 120}, Color::black().withAlpha(0.4)));
        }
        auto page = box({0, 0, 200, 120}, Color::whiteColor());
        window->addSubview(page);
        auto list = std::make_shared<View>(Rect(0, 10, 200, 110));
        list->setClipsToBounds(true);
        std::vector<std::shared_ptr<View>> rows, hairlines;
        std::vector<std::shared_ptr<Label>> titles;
        for (int i = 0; i < 14; ++i) {
            auto row = box({0, i * 15.0, 200, 15}, Color::whiteColor());
            auto title = std::make_shared<Label>(Rect(8, 0, 150, 15));
            title->setText("Take " + std::to_string(i));
            title->setFont(Font::systemFont(9));
            row->addSubview(title);
            auto time = std::make_shared<Label>(Rect(150, 0, 44, 15));
            time->setText("0:0" + std::to_string(i % 10));
            time->setFont(Font::systemFont(9));
            time->setTextAlignment(TextAlignment::right);
            row->addSubview(time);
            // A see-through hairline along the row's foot, from its text's inset.
            auto hairline = box({8, 14.5, 192, 0.5}, Color::rgb255(60, 60, 67, 0.5));
            row->addSubview(hairline);
            rows.push_back(row);
            hairlines.push_back(hairline);
            titles.push_back(title);
            list->addSubview(row);
        }
        page->addSubview(list);
        // A see-through badge above the list's middle.
        auto badge = box({90, 60, 20, 10}, Color::rgb(1, 0, 0).withAlpha(0.5));
        page->addSubview(badge);
        frame();
        ASSERT_EQ(differences(loop->canvas(), *wholeBackend->canvas), "");

        auto scrollTo = [&](double y) { list->setBounds({{0, y}, list->bounds().size}); };
        // What the last frame handed to the display, in pixels.
        auto presented = [&] {
            long pixels = 0;
            for (const auto& r : loop->renderer().changed())
                pixels += long(r.width) * r.height;
            return pixels;
        };
        const struct {
            const char* change;
            std::function<void()> apply;
            bool keepsColumns; // only the texts' columns and the hairlines' rows are handed over
        } steps[] = {
            {"down by whole points", [&] { scrollTo(10); }, true},
            {"down by a fraction", [&] { scrollTo(23.5); }, true},
            {"up", [&] { scrollTo(7); }, true},
            {"a row lit up as it scrolls",
             [&] {
                 scrollTo(12);
                 rows[3]->setBackgroundColor(Color::rgb(0.85, 0.85, 0.9));
             },
             false},
            {"and back as it scrolls",
             [&] {
                 scrollTo(16);
                 rows[3]->setBackgroundColor(Color::whiteColor());
             },
             false},
            {"a hairline's inset changing as it scrolls",
             [&] {
                 scrollTo(20);
                 hairlines[2]->setFrame({40, 14.5, 160, 0.5});
             },
             true},
            {"a row faded as it scrolls",
             [&] {
                 scrollTo(26);
                 rows[4]->setAlpha(0.5);
             },
             false},
            {"a row's title growing into the middle as it scrolls",
             [&] {
                 scrollTo(30);
                 titles[5]->setText("A take with a longer title");
             },
             false},
            {"a row removed as it scrolls",
             [&] {
                 scrollTo(34);
                 rows[6]->removeFromSuperview();
             },
             false},
            {"the badge moving as it scrolls",
             [&] {
                 scrollTo(38);
                 badge->setCenter({60, 40});
             },
             false},
            {"past the last row", [&] { scrollTo(120); }, false},
            {"back among the rows", [&] { scrollTo(100); }, true},
            {"sideways: moved whole",
             [&] {
                 list->setBounds({{-4, 100}, list->bounds().size});
             },
             false},
        };
        for (const auto& step : steps) {
            step.apply();
            frame();
            EXPECT_EQ(differences(loop->canvas(), *wholeBackend->canvas), "") << step.change;
            if (step.keepsColumns) {
                EXPECT_LT(presented(), 400L * 220 * 2 / 3)
                    << step.change << ": the blank middle kept its pixels";
            }
        }
    }
}
