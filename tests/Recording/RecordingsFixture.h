#pragma once

#include "Recording/RecordingCell.h"
#include "Recording/RecordingsView.h"
#include "Recording/Takes/Recording.h"
#include "Screens/Toast.h"
#include "tests/Recording/Takes/RecordingFixture.h"
#include "tests/Screens/PanelFixture.h"
#include "tests/TestSupport/Wait.h"

#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaly {

// The Recordings page over the keyboard screen's fake controller in the 800 × 600 window, with
// takes written into a private Documents folder, a player that writes down the notes it is told,
// and frames on the manual clock.
class RecordingsFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        Recording::current = nullptr;
        Recording::playing = nullptr;
        player = std::make_shared<ListeningPlayer>();
        Sampler::shared().currentPlayer = player;
        std::filesystem::create_directories(documents());
        // The keyboard under the page: its width bounds the edges the back swipe starts from.
        makeScreenKeyboard();
    }
    void TearDown() override {
        if (Recording::playing) Recording::playing->stopPlayback();
        Recording::playing = nullptr;
        if (page) page->removeFromSuperview();
        page.reset();
        PanelFixture::TearDown();
    }

    std::string documents() const { return root / "home/Documents"; }
    std::string documentsFile(const std::string& name) const { return documents() + "/" + name; }

    // A take file of one note per entry (note, start, end in seconds), modified `hoursAgo` before
    // a fixed moment, so the test decides the order of the dates.
    std::string writeTake(const std::string& name, std::vector<std::tuple<int, double, double>> notes,
                          int hoursAgo = 0) {
        std::vector<RecordingEvent> events;
        for (auto [note, start, end] : notes) {
            events.push_back(RecordingEvent::noteOn(start, note, 0.9));
            events.push_back(RecordingEvent::noteOff(end, note));
        }
        Recording::sortEvents(events);
        auto take = Recording::create();
        take->events = std::move(events);
        take->setName(name);
        EXPECT_TRUE(take->save());
        setAge(take->url, hoursAgo);
        return take->url;
    }
    static void setAge(const std::string& path, int hoursAgo) {
        static const auto base = std::filesystem::file_time_type::clock::now();
        std::error_code ec;
        std::filesystem::last_write_time(path, base - std::chrono::hours(hoursAgo), ec);
    }

    void openPage() {
        page = MenuScreenView::show<RecordingsView>();
        ASSERT_TRUE(page);
        frames(1);
    }
    // Runs the main queue until every row in sight shows a take whose events are in.
    void readRowsInSight() {
        ASSERT_TRUE(test::waitFor([&] {
            foundation::DispatchQueue::main().runDue();
            for (auto& cell : page->tableView()->visibleCells())
                if (!cellAt(cell)->recording()->eventsRead) return false;
            return true;
        }));
        frames(0.1);
    }
    static RecordingCell* cellAt(const std::shared_ptr<ui::TableViewCell>& cell) {
        return static_cast<RecordingCell*>(cell.get());
    }
    std::shared_ptr<RecordingCell> cell(int row) {
        return std::static_pointer_cast<RecordingCell>(
            page->tableView()->cellForRow(ui::IndexPath::forRow(row)));
    }
    std::vector<std::string> titles() {
        std::vector<std::string> names;
        for (auto& take : page->recordings())
            names.push_back(take->name());
        return names;
    }
    ui::Point middleOf(const ui::View& view) {
        return view.convertPoint({view.bounds().midX(), view.bounds().midY()}, nullptr);
    }
    void tap(const ui::View& view) { tapAt(middleOf(view)); }
    void tapAt(ui::Point p) {
        down(1, p);
        step(0.05);
        up(1, p);
        frames(0.5);
    }
    // A leftward swipe across the row (away from the screen's edges, where it would take the page
    // back), and a tap on the action it uncovers.
    void swipeDelete(int row) {
        ui::Rect r = page->tableView()->rectForRow(ui::IndexPath::forRow(row));
        ui::Point start = page->tableView()->convertPoint({r.maxX() - 100, r.midY()}, nullptr);
        swipe(start, {-30, 0}, 10, 0.01);
        frames(0.5);
        ASSERT_TRUE(page->tableView()->rowShowingActions());
        tapAt(page->tableView()->convertPoint({r.maxX() - 20, r.midY()}, nullptr));
    }
    std::shared_ptr<ui::AlertController> shownAlert() {
        return std::dynamic_pointer_cast<ui::AlertController>(controller->presentedViewController());
    }
    void choose(const std::string& title) {
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        for (size_t i = 0; i < alert->actions().size(); ++i)
            if (alert->actions()[i].title == title) return alert->chooseAction(i);
        FAIL() << "no action " << title;
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (auto& view : window->subviews())
            if (auto toast = std::dynamic_pointer_cast<Toast::View>(view)) texts.push_back(toast->text());
        return texts;
    }

    std::shared_ptr<ListeningPlayer> player;
    std::shared_ptr<RecordingsView> page;
};

} // namespace tessaly
