/*
 * Tests the recording flow driven through the app's controller: starting and stopping a take, the
 * save-or-delete alert, the length under which Delete asks nothing, a full round on screen from
 * the menu's Record row through hardware keys to playback on the Recordings page, and takes that
 * cannot be saved because Documents is read-only. AppTest launches the app and supplies stepping,
 * shown alerts and touch and key delivery; Recording::current holds the take in progress and is
 * null once it is saved or dropped.
 */
#include "tests/Screens/App/AppFixture.h"

#include "Keyboard/KeyView.h"
#include "Recording/RecordingsView.h"
#include "Screens/App/MenuView.h"
#include "Screens/MenuButton.h"

#include "ui/Label.h"
#include "ui/Time.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {
namespace {

class RecordFlowTest : public AppTest {
protected:
    // The take lasts span seconds of simulated time with note 60 held throughout.
    void record(double span) {
        controller->startRecording();
        ASSERT_TRUE(Recording::current);
        Sampler::shared().playNote(60, 0.9);
        advance(span);
        Sampler::shared().stopNote(60);
    }
    // Chooses the first action whose title matches on the alert shown; with no match the test
    // fails.
    void choose(const std::string& title) {
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        for (size_t i = 0; i < alert->actions().size(); ++i)
            if (alert->actions()[i].title == title) return alert->chooseAction(i);
        FAIL() << "no action " << title;
    }
    // A take file of one note, modified `hoursAgo`.
    void writeTakeFile(const std::string& name, int hoursAgo) {
        auto take = Recording::create();
        take->events = {RecordingEvent::noteOn(0, 60, 1), RecordingEvent::noteOff(1, 60)};
        take->setName(name);
        ASSERT_TRUE(take->save());
        std::error_code ec;
        // Backdating the modification time makes this take sort as older than any recorded during
        // the test; a failure to set it is ignored.
        std::filesystem::last_write_time(
            take->url, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo), ec);
    }
    // Only top-level .mid files in Documents count as takes.
    std::vector<std::string> takes() {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(documents()))
            if (entry.path().extension() == ".mid") names.push_back(entry.path().filename().string());
        return names;
    }
};

// A take with no notes is dropped without any alert.
TEST_F(RecordFlowTest, StopWithoutNotesAsksNothing) {
    launch();
    controller->startRecording();
    controller->stopRecording();
    EXPECT_FALSE(shownAlert());
    EXPECT_FALSE(Recording::current);
}

TEST_F(RecordFlowTest, SaveNamesTheTakeFromTheField) {
    launch();
    record(1.0);
    controller->stopRecording();
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    auto field = alert->textFields().at(0);
    EXPECT_EQ(field->placeholder(), "Recording title");
    EXPECT_EQ(field->clearButtonMode(), ui::TextFieldViewMode::always);
    EXPECT_FALSE(controller->recordIndicator->isBlinking);
    field->setText("Evening");
    choose("Save");
    EXPECT_FALSE(Recording::current);
    EXPECT_EQ(takes(), std::vector<std::string>{"Evening.mid"});
}

// At exactly 4.0 s Delete drops the take unasked; 4.1 s, below, is saved first and a confirmation
// sheet follows.
TEST_F(RecordFlowTest, DeletingATakeOfFourSecondsOrLessDropsItWithoutAsking) {
    launch();
    record(4.0);
    controller->stopRecording();
    choose("Delete");
    EXPECT_FALSE(shownAlert());
    EXPECT_FALSE(Recording::current);
    EXPECT_TRUE(takes().empty());
}

TEST_F(RecordFlowTest, DeletingALongerTakeSavesItAndAsksForConfirmation) {
    launch();
    record(4.1);
    controller->stopRecording();
    choose("Delete");
    ASSERT_EQ(takes().size(), 1u);
    auto sheet = shownAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Delete recording?");
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::actionSheet);

    // Cancel on the sheet reopens the naming alert prefilled with the saved take's name.
    std::string saved = std::filesystem::path(takes()[0]).stem().string();
    choose("Cancel");
    auto again = shownAlert();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->textFields().at(0)->text(), saved);
    // The first Delete is on the naming alert, the second confirms on the sheet; only then is the
    // saved file gone.
    choose("Delete");
    choose("Delete");
    EXPECT_TRUE(takes().empty());
    EXPECT_FALSE(Recording::current);
}

// The whole round on the screen: the menu's Record row starts a take (the indicator blinks), the
// hardware keys play into it, a tap on the indicator stops it and the take is named, and the menu's
// Recordings row lists it first; its row plays it back.
TEST_F(RecordFlowTest, TheMenuRecordsTheIndicatorStopsAndThePageListsAndPlaysTheTake) {
    launch();
    auto tapAt = [&](ui::Point p) {
        app().deliverTouches({{1, ui::TouchPhase::began, p}}, ui::uptime());
        step(0.05);
        app().deliverTouches({{1, ui::TouchPhase::ended, p}}, ui::uptime());
        step(1.0);
    };
    auto middle = [](const ui::View& view) {
        return view.convertPoint({view.bounds().midX(), view.bounds().midY()}, nullptr);
    };
    auto openMenu = [&] {
        KeyView::lastPressTime = 0;
        tapAt(middle(*controller->menuView->dragView));
        ASSERT_EQ(controller->menuView->frame().origin.x, 0);
    };
    writeTakeFile("Older", 2);
    openMenu();
    tapAt(middle(*controller->menuView->recordMenuButton));
    ASSERT_TRUE(Recording::current);
    auto indicator = controller->recordIndicator;
    EXPECT_TRUE(indicator->isBlinking);
    EXPECT_TRUE(indicator->isEnabled());

    const struct { int code, note; } chord[] = {{4, 48}, {7, 52}, {10, 55}}; // A, D, G: C, E and G
    for (const auto& key : chord) {
        // this-> is needed because the loop variable key hides the fixture's key member.
        this->key(ui::PressPhase::began, key.code);
        step(0.25);
        this->key(ui::PressPhase::ended, key.code);
    }
    tapAt(middle(*indicator));
    EXPECT_FALSE(indicator->isBlinking);
    EXPECT_FALSE(indicator->isEnabled());
    // A stopped indicator is both disabled and fully transparent.
    EXPECT_EQ(indicator->backgroundColor().alpha, 0);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    alert->textFields().at(0)->setText("Chord");
    choose("Save");
    EXPECT_FALSE(Recording::current);

    openMenu();
    tapAt(middle(*controller->menuView->recordingsButton()));
    std::shared_ptr<RecordingsView> page;
    for (auto& view : controller->view()->subviews())
        if (auto found = std::dynamic_pointer_cast<RecordingsView>(view)) page = found;
    ASSERT_TRUE(page);
    // Chord comes first ahead of Older, whose file was backdated two hours.
    ASSERT_EQ(page->recordings().size(), 2u);
    EXPECT_EQ(page->recordings()[0]->name(), "Chord");
    auto row =
        std::static_pointer_cast<RecordingCell>(page->tableView()->cellForRow(ui::IndexPath::forRow(0)));
    ASSERT_TRUE(row);
    // The main queue is run while polling because the row's events are read asynchronously.
    ASSERT_TRUE(waitFor([&] {
        foundation::DispatchQueue::main().runDue();
        return row->recording()->eventsRead;
    }));
    tapAt(middle(*row->playButton()));
    EXPECT_FALSE(row->recording()->isPlaying) << "the take of 0.75 s has ended";
    // Three notes, each an on and an off, give 6 events; their 0.75 s shows as 0:01.
    EXPECT_EQ(row->recording()->events.size(), 6u);
    EXPECT_EQ(row->durationLabel()->text(), "0:01");
}

// Documents made unwritable for as long as it lives.
class UnwritableDocuments {
public:
    // The permission error is kept rather than thrown; the destructor restores owner_all and
    // ignores any error.
    explicit UnwritableDocuments(std::string path) : path_(std::move(path)) {
        std::filesystem::permissions(
            path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec, error_);
    }
    ~UnwritableDocuments() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    }

private:
    std::string path_;
    std::error_code error_;
};

class UnsavableTakeTest : public RecordFlowTest {
protected:
    void SetUp() override {
        RecordFlowTest::SetUp();
        // GTEST_SKIP in SetUp skips the test body as well, since root is not stopped by
        // permissions.
        if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    }
    // The alerts shown, from the controller's up.
    std::vector<std::shared_ptr<ui::AlertController>> alerts() {
        std::vector<std::shared_ptr<ui::AlertController>> shown;
        // Walks the chain of presented controllers upward, so index 0 is the save-or-delete
        // question and index 1 the failure shown on top of it.
        for (auto c = controller->presentedViewController(); c; c = c->presentedViewController())
            if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(c)) shown.push_back(alert);
        return shown;
    }
    // The failure alert on top of the question, answered with OK; the question stays.
    void expectSaveFailureNaming(const std::string& take) {
        step(0.1);
        auto shown = alerts();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0]->textFields().size(), 1u) << "the save-or-delete question";
        EXPECT_EQ(shown[1]->message(),
                  "Error saving recording: \"" + take + "\": the Documents folder is not writable");
        // Action 0 is the failure's OK; afterwards only the question remains.
        shown[1]->chooseAction(0);
        step(0.5);
        EXPECT_EQ(alerts().size(), 1u);
    }
};

// While Documents is read-only the take stays current; once the scope restores permissions, the
// same Save succeeds.
TEST_F(UnsavableTakeTest, StopKeepsATakeThatCannotBeSavedAndAsksAgain) {
    launch();
    record(1.0);
    auto take = Recording::current;
    {
        UnwritableDocuments readOnly(documents());
        controller->stopRecording();
        shownAlert()->textFields().at(0)->setText("Evening");
        choose("Save");
        EXPECT_EQ(Recording::current, take);
        expectSaveFailureNaming("Evening");
    }
    choose("Save");
    EXPECT_FALSE(Recording::current);
    EXPECT_EQ(takes(), std::vector<std::string>{"Evening.mid"});
}

// Starting anew first tries to save the pending take under "Recording 1"; on failure it keeps that
// take and starts nothing until the question is answered, then saves it and begins an empty,
// blinking take.
TEST_F(UnsavableTakeTest, StartKeepsATakeThatCannotBeSavedAndStartsTheNextOnceItIsAnswered) {
    launch();
    record(1.0);
    auto take = Recording::current;
    {
        UnwritableDocuments readOnly(documents());
        controller->startRecording();
        EXPECT_EQ(Recording::current, take) << "not dropped";
        expectSaveFailureNaming("Recording 1");
        EXPECT_EQ(Recording::current, take) << "no new take before the question is answered";
    }
    choose("Save");
    EXPECT_EQ(takes(), std::vector<std::string>{"Recording 1.mid"});
    ASSERT_TRUE(Recording::current);
    EXPECT_NE(Recording::current, take);
    EXPECT_TRUE(Recording::current->events.empty());
    EXPECT_TRUE(controller->recordIndicator->isBlinking);
}

} // namespace
} // namespace tessaly
