// The switch: taps and drags of the thumb, what it sends, and what code does to it.
#include "UiTestSupport.h"

#include "ui/HeadlessBackend.h"
#include "ui/Switch.h"

using namespace ui;

namespace {

class SwitchTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        backend = std::make_unique<HeadlessBackend>(Size{800, 600});
        control = std::make_shared<Switch>(Rect(100, 100, 200, 200));
        window->addSubview(control);
        control->addAction([this](Control& c, Event*) { sent.push_back(static_cast<Switch&>(c).isOn()); },
                           valueChanged);
    }
    void touch(std::vector<Point> path) {
        backend->touchDown(1, path.front());
        for (size_t i = 1; i < path.size(); ++i) {
            clock->advance(0.02);
            backend->touchMove(1, path[i]);
        }
        clock->advance(0.02);
        backend->touchUp(1, path.back());
    }

    std::unique_ptr<HeadlessBackend> backend;
    std::shared_ptr<Switch> control;
    std::vector<bool> sent;
};

TEST_F(SwitchTest, HasItsOwnSizeAndShowsItsValue) {
    EXPECT_EQ(control->frame(), Rect(100, 100, 51, 31));
    EXPECT_EQ(control->thumb()->frame(), Rect(2, 2, 27, 27));
    EXPECT_EQ(control->track()->backgroundColor(), control->offTintColor());
    control->setOnTintColor(Color::systemPink());
    control->setOn(true);
    EXPECT_EQ(control->thumb()->frame(), Rect(22, 2, 27, 27));
    EXPECT_EQ(control->track()->backgroundColor(), Color::systemPink());
    // Code sends nothing.
    EXPECT_TRUE(sent.empty());
}

TEST_F(SwitchTest, ATapTurnsItOverWithAGlide) {
    touch({{110, 115}});
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(sent, std::vector<bool>{true});
    // The thumb glides from its old end to the new one.
    EXPECT_LT(control->thumb()->presentationCenter().x, 20);
    advance(0.15);
    EXPECT_GT(control->thumb()->presentationCenter().x, 20);
    advance(0.3);
    EXPECT_EQ(control->thumb()->presentationCenter().x, 22 + 13.5);
    touch({{140, 115}});
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(sent, (std::vector<bool>{true, false}));
    // Lifted outside, a tap changes nothing.
    touch({{110, 115}, {110, 170}});
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(SwitchTest, DraggingTheThumbDecidesBySideNotByTap) {
    struct Case {
        std::vector<Point> path;
        bool on;
    };
    const Case cases[] = {
        // Across past the middle: on; the finger follows the thumb.
        {{{110, 115}, {120, 115}, {135, 115}}, true},
        // Out a little and back: it stays where the thumb is.
        {{{110, 115}, {122, 115}, {108, 115}}, false},
        // Dragged beyond the end and far outside, still decided by the thumb.
        {{{110, 115}, {200, 115}, {300, 300}}, true},
    };
    for (const auto& c : cases) {
        control->setOn(false);
        sent.clear();
        touch(c.path);
        EXPECT_EQ(control->isOn(), c.on);
        EXPECT_EQ(sent.size(), c.on ? 1u : 0u);
    }
}

TEST_F(SwitchTest, ACancelledTouchPutsTheThumbBack) {
    backend->touchDown(1, {110, 115});
    clock->advance(0.02);
    backend->touchMove(1, {130, 115});
    EXPECT_GT(control->thumb()->frame().minX(), 2);
    backend->touches({{1, TouchPhase::cancelled, {130, 115}}});
    advance(0.5);
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(control->thumb()->frame(), Rect(2, 2, 27, 27));
    EXPECT_TRUE(sent.empty());
}

} // namespace
