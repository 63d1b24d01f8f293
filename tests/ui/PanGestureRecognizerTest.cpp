// The pan recognizer: when it begins, what it reports on the way, how it takes the touches from
// the views under it, and how it and other recognizers prevent each other.
#include "ScrollingTestSupport.h"

#include "ui/Button.h"
#include "ui/PanGestureRecognizer.h"

#include <string>
#include <vector>

using namespace ui;

namespace {

using State = GestureRecognizer::State;

std::string name(State s) {
    switch (s) {
    case State::possible:
        return "possible";
    case State::began:
        return "began";
    case State::changed:
        return "changed";
    case State::ended:
        return "ended";
    case State::cancelled:
        return "cancelled";
    case State::failed:
        return "failed";
    }
    return "?";
}

// A subclass as page code writes one: the base's handling first, then its own rule (here: only
// touches that come down in the left 25 points), and it cannot be prevented.
class EdgePan : public PanGestureRecognizer {
public:
    using PanGestureRecognizer::PanGestureRecognizer;
    bool canBePreventedBy(const GestureRecognizer&) const override { return false; }

protected:
    void touchesBegan(const TouchSet& touches, Event* event) override {
        PanGestureRecognizer::touchesBegan(touches, event);
        if (touches.front()->windowLocation().x > 25) fail();
    }
};

class PanGestureRecognizerTest : public ScrollingTest {
protected:
    void SetUp() override {
        ScrollingTest::SetUp();
        page = std::make_shared<View>(Rect(0, 0, 800, 600));
        window->addSubview(page);
        button = std::make_shared<Button>(Rect(0, 100, 300, 50));
        page->addSubview(button);
        button->addAction([this](Control&, Event*) { ++buttonFired; }, touchUpInside);
        owner = std::make_shared<int>(0);
        pan = std::make_shared<PanGestureRecognizer>(owner, [this](GestureRecognizer& r) {
            log.push_back(name(r.state()));
            translations.push_back(static_cast<PanGestureRecognizer&>(r).translation(nullptr));
        });
        page->addGestureRecognizer(pan);
    }
    std::shared_ptr<View> page;
    std::shared_ptr<Button> button;
    std::shared_ptr<int> owner;
    std::shared_ptr<PanGestureRecognizer> pan;
    std::vector<std::string> log;
    std::vector<Point> translations;
    int buttonFired = 0;
};

TEST_F(PanGestureRecognizerTest, BeginsAfterTheHysteresisAndReportsEveryMove) {
    // Steps of 3 points: 9 points do not begin the pan, 12 do.
    drag({100, 300}, {3, 0}, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"began", "changed", "ended"}));
    EXPECT_EQ(translations.front(), (Point{12, 0}));
    EXPECT_EQ(translations[1], (Point{15, 0}));
    EXPECT_EQ(pan->state(), State::ended);
}

TEST_F(PanGestureRecognizerTest, TouchesThatStayCloseFail) {
    drag({100, 300}, {2, 2}, 3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pan->state(), State::failed);
    // The next sequence starts afresh.
    drag({100, 300}, {0, 5}, 4);
    EXPECT_EQ(log.front(), "began");
}

TEST_F(PanGestureRecognizerTest, VelocityFollowsTheLastMomentsOfTheMovement) {
    std::vector<Point> velocities;
    pan->addTarget(owner, [&](GestureRecognizer&) { velocities.push_back(pan->velocity(nullptr)); });
    // 5 points every 10 ms: 500 points per second, to the right and down in window coordinates.
    drag({100, 300}, {5, 0}, 10);
    ASSERT_FALSE(velocities.empty());
    EXPECT_NEAR(velocities[velocities.size() - 2].x, 500, 1);
    // The lift 10 ms after the last move, at the same place, slows it a little.
    EXPECT_NEAR(velocities.back().x, 450, 1);

    // A finger that rests before it lifts has no speed left.
    velocities.clear();
    drag({100, 300}, {0, 5}, 10, 0.31);
    EXPECT_EQ(velocities.back(), (Point{0, 0}));

    // In a view's coordinates: a view turned upside down sees the movement reversed.
    auto turned = std::make_shared<View>(Rect(0, 0, 800, 600));
    turned->setTransform(AffineTransform::scale(-1, -1));
    page->addSubview(turned);
    backend->touchDown(1, {100, 300});
    for (int i = 1; i <= 5; ++i) {
        clock->advance(0.01);
        backend->touchMove(1, {100.0 + 4 * i, 300});
    }
    EXPECT_NEAR(pan->velocity(turned.get()).x, -400, 1);
    EXPECT_EQ(pan->translation(turned.get()), (Point{-20, 0}));
    backend->touchUp(1, {120, 300});
}

TEST_F(PanGestureRecognizerTest, ASecondFingerMovesTheMeanNotTheTranslation) {
    backend->touchDown(1, {100, 300});
    clock->advance(0.01);
    backend->touchMove(1, {120, 300});
    ASSERT_EQ(pan->state(), State::began);
    clock->advance(0.01);
    backend->touchDown(2, {400, 300});
    EXPECT_EQ(pan->numberOfTouches(), 2u);
    EXPECT_EQ(pan->translation(nullptr), (Point{20, 0}));
    // Both fingers move 10 to the right: the pan moves 10.
    clock->advance(0.01);
    backend->touches({{1, TouchPhase::moved, {130, 300}}, {2, TouchPhase::moved, {410, 300}}});
    EXPECT_EQ(pan->translation(nullptr), (Point{30, 0}));
    EXPECT_EQ(pan->location(nullptr), (Point{270, 300}));
    // One lifts: the pan goes on with the other.
    backend->touchUp(2, {410, 300});
    EXPECT_EQ(pan->state(), State::changed);
    backend->touchUp(1, {130, 300});
    EXPECT_EQ(pan->state(), State::ended);
}

TEST_F(PanGestureRecognizerTest, TakesTheTouchesOfAButtonItPansOver) {
    // A tap on the button fires it.
    drag({50, 120}, {0, 0}, 0);
    EXPECT_EQ(buttonFired, 1);
    // A pan that starts on it leaves it unpressed and unfired.
    backend->touchDown(1, {50, 120});
    EXPECT_TRUE(button->isHighlighted());
    clock->advance(0.01);
    backend->touchMove(1, {50, 140});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
    clock->advance(0.01);
    backend->touchMove(1, {50, 125});
    backend->touchUp(1, {50, 125});
    EXPECT_EQ(buttonFired, 1);

    // Without cancelling, the button keeps the touch and fires when it lifts over it.
    pan->setCancelsTouchesInView(false);
    backend->touchDown(1, {50, 120});
    clock->advance(0.01);
    backend->touchMove(1, {50, 140});
    backend->touchUp(1, {50, 125});
    EXPECT_EQ(buttonFired, 2);
}

TEST_F(PanGestureRecognizerTest, CancelledTouchesCancelAPanThatRuns) {
    backend->touchDown(1, {100, 300});
    clock->advance(0.01);
    backend->touchMove(1, {100, 330});
    backend->touches({{1, TouchPhase::cancelled, {100, 330}}});
    EXPECT_EQ(log, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(PanGestureRecognizerTest, ABeginningPanPreventsOthersUnlessOneDeclines) {
    // A swipe on the page would fire on the same drag; the pan began first and prevents it.
    int swipes = 0;
    auto swipe = std::make_shared<SwipeGestureRecognizer>(owner, [&](GestureRecognizer&) { ++swipes; });
    page->addGestureRecognizer(swipe);
    drag({100, 300}, {8, 0}, 6);
    EXPECT_EQ(swipes, 0);
    EXPECT_EQ(swipe->state(), State::failed);

    // An edge pan that cannot be prevented runs beside an inner pan that begins first.
    page->removeGestureRecognizer(swipe.get());
    std::vector<std::string> edge;
    auto edgePan =
        std::make_shared<EdgePan>(owner, [&](GestureRecognizer& r) { edge.push_back(name(r.state())); });
    auto outer = std::make_shared<View>(Rect(0, 0, 800, 600));
    window->addSubview(outer);
    outer->addSubview(page);
    outer->addGestureRecognizer(edgePan);
    log.clear();
    drag({10, 300}, {6, 0}, 4);
    const std::vector<std::string> both{"began", "changed", "changed", "ended"};
    EXPECT_EQ(log, both);
    EXPECT_EQ(edge, both);
    // Away from the edge, the subclass fails it at once and only the inner pan runs.
    edge.clear();
    log.clear();
    drag({100, 300}, {6, 0}, 4);
    EXPECT_TRUE(edge.empty());
    EXPECT_EQ(edgePan->state(), State::failed);
    EXPECT_EQ(log.size(), 4u);
}

} // namespace
