// The application object keeps every touch's record current before any view sees the event.
#include "Keyboard/TouchParams.h"
#include "KeyboardTestSupport.h"

#include <vector>

namespace tessaly {
namespace {

using ui::TouchPhase;

// Writes down what the records say when the view receives each call.
class RecordReader : public ui::View {
public:
    using ui::View::View;
    void touchesBegan(const ui::TouchSet& t, ui::Event*) override { read(t); }
    void touchesMoved(const ui::TouchSet& t, ui::Event*) override { read(t); }
    void touchesEnded(const ui::TouchSet& t, ui::Event*) override { read(t); }
    struct Seen {
        int eventIndex;
        ui::Point point;
    };
    std::vector<Seen> seen;

private:
    void read(const ui::TouchSet& touches) {
        for (const auto& touch : touches) {
            auto record = params(*touch);
            seen.push_back({record->eventIndex, record->point});
        }
    }
};

using PianoApplicationTest = KeyboardTest;

TEST_F(PianoApplicationTest, ViewsSeeRecordsThatIncludeTheEventTheyReceive) {
    auto view = std::make_shared<RecordReader>(ui::Rect(0, 0, 800, 600));
    window->addSubview(view);
    touches({{1, TouchPhase::began, {10, 10}}});
    advance(0.016);
    touches({{1, TouchPhase::moved, {40, 10}}});
    advance(0.016);
    touches({{1, TouchPhase::ended, {40, 12}}});
    ASSERT_EQ(view->seen.size(), 3u);
    EXPECT_EQ(view->seen[0].eventIndex, 0);
    EXPECT_EQ(view->seen[1].eventIndex, 1);
    EXPECT_EQ(view->seen[1].point, (ui::Point{40, 10}));
    EXPECT_EQ(view->seen[2].eventIndex, 2);
    EXPECT_EQ(view->seen[2].point, (ui::Point{40, 12}));
}

TEST_F(PianoApplicationTest, RestingFingersAreUpdatedToo) {
    auto view = std::make_shared<RecordReader>(ui::Rect(0, 0, 800, 600));
    window->addSubview(view);
    touches({{1, TouchPhase::began, {10, 10}}});
    touches({{2, TouchPhase::began, {100, 10}}});
    touches({{2, TouchPhase::moved, {120, 10}}});
    // The first finger's record: it was in all three events, moving in none of them after the first.
    view->seen.clear();
    touches({{1, TouchPhase::ended, {10, 10}}});
    ASSERT_EQ(view->seen.size(), 1u);
    EXPECT_EQ(view->seen[0].eventIndex, 3);
}

TEST_F(PianoApplicationTest, EveryWindowIsLandscapeOnly) {
    PianoApplication app;
    EXPECT_EQ(app.supportedInterfaceOrientationsForWindow(window.get()), 24u);
    EXPECT_EQ(app.supportedInterfaceOrientationsForWindow(nullptr), 24u);
}

} // namespace
} // namespace tessaly
