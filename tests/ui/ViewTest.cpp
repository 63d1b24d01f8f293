/*
 * Tests the view layer: frame, bounds, centre and transform geometry, point and rect conversion
 * between views, subview order, autoresizing, layout passes, view controller callbacks, hit
 * testing and tags. Most tests hang views under the fixture's window so that conversions and hit
 * tests run in the window's space. makeView builds plain views. The helper subclasses override one
 * hook each: WideView widens its touch area, and CountingView and LayoutController count how often
 * the framework calls them. The tests can then check both geometry and how many times layout and
 * loading run.
 */
#include "UiTestSupport.h"

#include "ui/ViewController.h"

using namespace ui;

using ViewTest = UiTest;

namespace {

std::shared_ptr<View> makeView(Rect frame) {
    return std::make_shared<View>(frame);
}

// A key-like view whose touch area reaches 20 % of its width beyond each side.
class WideView : public View {
public:
    using View::View;
    // A negative inset grows the rect. Only x changes, by 20 % of the width on each side. For a
    // 35-point-wide key, local x from -7 to 42 counts as inside, while y stays within the bounds.
    bool pointInside(Point p, const Event*) const override {
        Rect b = bounds();
        return b.insetBy(-0.2 * b.width(), 0).contains(p);
    }
};

// Counts layoutSubviews calls, so tests can see when a layout pass actually reaches this view.
class CountingView : public View {
public:
    using View::View;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

// Counts viewDidLoad and viewDidLayoutSubviews calls, to check when the window drives the
// controller.
class LayoutController : public ViewController {
public:
    int loads = 0;
    int didLayouts = 0;
    void viewDidLoad() override { ++loads; }
    void viewDidLayoutSubviews() override { ++didLayouts; }
};

} // namespace

TEST_F(ViewTest, BoundsSizeKeepsOriginAndCentre) {
    auto v = makeView({10, 20, 100, 50});
    v->setBounds({5, 6, 100, 50});
    EXPECT_EQ(v->frame(), Rect(10, 20, 100, 50)) << "the bounds origin scrolls the content, not the frame";
    // Resizing the bounds keeps the centre fixed. The centre (60, 45) stays put, so a 60 × 30 size
    // gives the frame origin (60 - 30, 45 - 15) = (30, 30).
    v->setBounds({v->bounds().origin, {60, 30}});
    EXPECT_EQ(v->bounds(), Rect(5, 6, 60, 30));
    EXPECT_EQ(v->center(), Point(60, 45));
    EXPECT_EQ(v->frame(), Rect(30, 30, 60, 30));
}

TEST_F(ViewTest, FrameFollowsTheTransformAboutTheCentre) {
    auto v = makeView({0, 0, 100, 100});
    // Scaling is about the centre (50, 50), so the 100-point square shrinks to 50 points starting
    // at 25. The bounds keep the untransformed size.
    v->setTransform(AffineTransform::scale(0.5, 0.5));
    EXPECT_EQ(v->frame(), Rect(25, 25, 50, 50));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 100));
}

TEST_F(ViewTest, ConvertsBetweenViews) {
    auto a = makeView({100, 50, 300, 300});
    auto b = makeView({20, 30, 100, 100});
    auto c = makeView({200, 0, 50, 50});
    window->addSubview(a);
    a->addSubview(b);
    window->addSubview(c);
    // Passing nullptr converts to the window. The offsets add up: 1 + 20 + 100 = 121 and 2 + 30 +
    // 50 = 82.
    Point p = b->convertPoint({1, 2}, nullptr);
    EXPECT_EQ(p, Point(121, 82));
    EXPECT_EQ(c->convertPointFrom({1, 2}, b.get()), Point(121 - 200, 82));
    a->setBounds({-10, 0, 300, 300}); // scrolled: content moves right by 10
    // The -10 bounds origin of a pushes b's content right: 100 + 20 + 10 = 130.
    EXPECT_EQ(b->convertPoint({0, 0}, nullptr), Point(130, 80));
    EXPECT_EQ(b->convertRect({0, 0, 10, 10}, c.get()), Rect(-70, 80, 10, 10));
    // b's centre is (70, 80) in a. Local (0, 0) lies 50 points up and left of that centre, and a
    // half turn puts it 50 down and right, at (120, 130). The tolerance absorbs rounding in the
    // rotation.
    b->setTransform(AffineTransform::rotation(M_PI)); // about b's centre
    Point q = b->convertPoint({0, 0}, a.get());
    EXPECT_NEAR(q.x, 120, 1e-9);
    EXPECT_NEAR(q.y, 130, 1e-9);
    Point back = b->convertPointFrom(q, a.get());
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST_F(ViewTest, SubviewOrderOperations) {
    auto parent = makeView({0, 0, 10, 10});
    auto a = makeView({}), b = makeView({}), c = makeView({}), d = makeView({});
    parent->addSubview(a);
    parent->addSubview(b);
    // Index 0 puts c behind everything, and inserting above a puts d directly after a. That gives
    // c, a, d, b.
    parent->insertSubview(c, 0);
    parent->insertSubviewAbove(d, a.get());
    std::vector<View*> order;
    for (auto& v : parent->subviews())
        order.push_back(v.get());
    EXPECT_EQ(order, (std::vector<View*>{c.get(), a.get(), d.get(), b.get()}));
    parent->bringSubviewToFront(c.get());
    // b is already a subview, so this moves it in front of... rather, just below a, without adding
    // a second entry. After a is removed, three views remain, not four.
    parent->insertSubviewBelow(b, a.get());
    order.clear();
    for (auto& v : parent->subviews())
        order.push_back(v.get());
    EXPECT_EQ(order, (std::vector<View*>{b.get(), a.get(), d.get(), c.get()}));
    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(parent->subviews().size(), 3u);
    auto other = makeView({});
    other->addSubview(d);
    EXPECT_EQ(d->superview(), other.get()) << "adding to another superview moves the view";
    EXPECT_EQ(parent->subviews().size(), 2u);
}

TEST_F(ViewTest, AutoresizingFollowsTheSuperview) {
    auto parent = makeView({0, 0, 100, 100});
    auto fill = makeView({0, 0, 100, 100});
    fill->setAutoresizingMask(flexibleWidth | flexibleHeight);
    auto rightPinned = makeView({80, 10, 20, 20});
    rightPinned->setAutoresizingMask(flexibleLeftMargin);
    auto stretchy = makeView({0, 0, 0, 100});
    stretchy->setAutoresizingMask(flexibleHeight | flexibleRightMargin);
    parent->addSubview(fill);
    parent->addSubview(rightPinned);
    parent->addSubview(stretchy);
    // The parent goes from 100 × 100 to 200 × 50. fill takes the new size. rightPinned moves from
    // x 80 to 180, keeping its size and a zero right margin. The zero-width stretchy view follows
    // only the height change.
    parent->setFrame({0, 0, 200, 50});
    EXPECT_EQ(fill->frame(), Rect(0, 0, 200, 50));
    EXPECT_EQ(rightPinned->frame(), Rect(180, 10, 20, 20));
    EXPECT_EQ(stretchy->frame(), Rect(0, 0, 0, 50));
}

TEST_F(ViewTest, LayoutRunsOncePerRequest) {
    auto v = std::make_shared<CountingView>(Rect(0, 0, 10, 10));
    window->addSubview(v);
    window->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    // A second request with nothing changed does no layout.
    window->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    v->setFrame({0, 0, 20, 10});
    window->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2) << "a new size asks for layout";
    v->setFrame({5, 0, 20, 10});
    window->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2) << "moving does not";
}

TEST_F(ViewTest, LayoutReachesDeepViewsAndSubtreesBuiltApart) {
    // The window's layout walks only where something is pending: a request deep in a settled
    // tree, and a subtree assembled off-window and then added, must still be laid out.
    auto outer = std::make_shared<CountingView>(Rect(0, 0, 100, 100));
    auto inner = std::make_shared<CountingView>(Rect(0, 0, 50, 50));
    auto leaf = std::make_shared<CountingView>(Rect(0, 0, 10, 10));
    window->addSubview(outer);
    outer->addSubview(inner);
    inner->addSubview(leaf);
    window->layoutIfNeeded();
    ASSERT_EQ(leaf->layouts, 1);
    leaf->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(leaf->layouts, 2);
    EXPECT_EQ(inner->layouts, 1) << "only the view that asked is laid out again";

    auto built = std::make_shared<CountingView>(Rect(0, 0, 30, 30));
    auto builtChild = std::make_shared<CountingView>(Rect(0, 0, 10, 10));
    built->addSubview(builtChild);
    // The child is laid out once here, off-window. Its fresh request after that must still be
    // honoured once the subtree joins the window, taking the count to 2.
    built->layoutIfNeeded();
    builtChild->setNeedsLayout();
    leaf->addSubview(built);
    window->layoutIfNeeded();
    EXPECT_EQ(builtChild->layouts, 2);
}

TEST_F(ViewTest, ControllerHearsAboutLoadAndBoundsChanges) {
    auto controller = std::make_shared<LayoutController>();
    window->setRootViewController(controller);
    EXPECT_EQ(controller->loads, 1);
    // Setting the root controller loads its view exactly once and sizes that view to the window's
    // bounds.
    EXPECT_EQ(controller->view()->frame(), window->bounds());
    window->layoutIfNeeded();
    int before = controller->didLayouts;
    EXPECT_GE(before, 1);
    window->setFrame({0, 0, 1024, 768});
    EXPECT_EQ(controller->view()->frame(), Rect(0, 0, 1024, 768));
    window->layoutIfNeeded();
    // Exactly one more viewDidLayoutSubviews follows a window resize.
    EXPECT_EQ(controller->didLayouts, before + 1);
    EXPECT_EQ(controller->view()->nextResponder(), controller.get());
}

TEST_F(ViewTest, HitTestingSkipsWhatCannotBeTouched) {
    auto back = makeView({0, 0, 400, 400});
    window->addSubview(back);
    auto front = makeView({100, 100, 100, 100});
    back->addSubview(front);
    // This view lies wholly outside back's 400-point bounds. The hit test at (520, 10) reaches the
    // window instead, because back's own bounds reject the point before its subviews are searched.
    auto outside = makeView({500, 0, 50, 50}); // beyond its superview's bounds
    back->addSubview(outside);

    struct Case {
        const char* name;
        std::function<void()> setUp;
        Point point;
        View* expected;
    } cases[] = {
        {"front-most", [] {}, {150, 150}, front.get()},
        {"background", [] {}, {50, 50}, back.get()},
        {"right edge is outside", [] {}, {200, 150}, back.get()},
        {"hidden", [&] { front->setHidden(true); }, {150, 150}, back.get()},
        {"alpha under 0.01", [&] { front->setAlpha(0.009); }, {150, 150}, back.get()},
        {"alpha 0.01", [&] { front->setAlpha(0.01); }, {150, 150}, front.get()},
        {"no interaction", [&] { front->setUserInteractionEnabled(false); }, {150, 150}, back.get()},
        {"subtree of a non-interactive view",
         [&] { back->setUserInteractionEnabled(false); },
         {150, 150},
         window.get()},
        {"outside the superview", [] {}, {520, 10}, window.get()},
    };
    // Every case mutates the shared views. The state is reset first, so each case starts from all
    // views visible, opaque and interactive.
    for (auto& c : cases) {
        front->setHidden(false);
        front->setAlpha(1);
        front->setUserInteractionEnabled(true);
        back->setUserInteractionEnabled(true);
        c.setUp();
        auto hit = window->hitTest(c.point, nullptr);
        EXPECT_EQ(hit.get(), c.expected) << c.name;
    }
}

TEST_F(ViewTest, OverriddenPointInsideWidensAView) {
    // A narrow key over a wide one: the narrow key answers touches beside it too.
    auto row = makeView({0, 0, 400, 200});
    window->addSubview(row);
    auto white = makeView({0, 0, 60, 200});
    auto black = std::make_shared<WideView>(Rect(50, 0, 35, 114));
    row->addSubview(white);
    row->addSubview(black);
    // black's frame starts at 50 and widens by 7 to each side. So x 45 is inside it, even though
    // white also covers 45 and lies beneath it.
    EXPECT_EQ(window->hitTest({45, 50}, nullptr).get(), black.get()) << "within 20 % of the width";
    // x 42 is 8 points left of black, beyond its 7-point widening.
    EXPECT_EQ(window->hitTest({42, 50}, nullptr).get(), white.get());
    // y 150 is below black's 114-point height, so the widening does not apply there.
    EXPECT_EQ(window->hitTest({45, 150}, nullptr).get(), white.get()) << "below the narrow key";
}

TEST_F(ViewTest, ViewWithTagAndWindow) {
    auto a = makeView({});
    auto b = makeView({});
    b->setTag(12315);
    a->addSubview(b);
    EXPECT_EQ(a->viewWithTag(12315), b.get());
    // window() stays null until some ancestor is attached to a window.
    EXPECT_EQ(b->window(), nullptr);
    window->addSubview(a);
    EXPECT_EQ(b->window(), window.get());
}
