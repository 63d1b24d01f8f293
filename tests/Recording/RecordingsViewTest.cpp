/*
 * Drives the Recordings page through RecordingsFixture: it writes takes with chosen ages, opens
 * the page, taps, swipes and steps frames, then checks the table, the files in Documents, the
 * player's calls and the toasts. Events are read lazily: a row asks for its take's events when it
 * shows, and they arrive through the main queue, which readRowsInSight runs. The expanded row,
 * playback and the rename and delete alerts are all reached through taps on a cell's controls.
 */
#include "tests/Recording/RecordingsFixture.h"

#include "Screens/DarknessView.h"
#include "tests/Recording/Takes/Unprivileged.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/TextField.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

using RecordingsViewTest = RecordingsFixture;

// Three notes ending at 2 s. Their six note-on and note-off events give the "0:02" lengths and the
// six player calls checked below.
const std::vector<std::tuple<int, double, double>> chord = {{60, 0.0, 1.0}, {64, 0.5, 1.5}, {67, 1.0, 2.0}};

TEST_F(RecordingsViewTest, ListsTheMidFilesNewestFirstAndEqualDatesInListingOrder) {
    writeTake("a", chord, 5);
    // Only "a", "e", "f" and "g" are listed. A copy named b.MID, a copy named c.midi and a folder
    // named d.mid all stay out of the list.
    fs::copy_file(documentsFile("a.mid"), documentsFile("b.MID"));
    fs::copy_file(documentsFile("a.mid"), documentsFile("c.midi"));
    fs::create_directory(documentsFile("d.mid"));
    // The ages make the order newest first: e at 1 hour, f and g at 3, and a at 5.
    writeTake("e", chord, 1);
    writeTake("g", chord, 3);
    writeTake("f", chord, 3);
    openPage();
    // f and g share a date: the listing's order (by name) decides.
    EXPECT_EQ(titles(), (std::vector<std::string>{"e", "f", "g", "a"}));
    EXPECT_TRUE(page->emptyLabel()->isHidden());
    EXPECT_EQ(page->title(), "Recordings");
    EXPECT_EQ(page->tableView()->numberOfRows(), 4);
    EXPECT_EQ(cell(0)->titleLabel()->text(), "e");
    // The table fills the 800 × 600 window below the 40-point bar at the top: y 40 plus height 560
    // reaches 600.
    EXPECT_EQ(page->tableView()->frame(), ui::Rect(0, 40, 800, 560));
}

TEST_F(RecordingsViewTest, AnEmptyFolderAndTheLastDeletedTakeShowTheHint) {
    openPage();
    EXPECT_FALSE(page->emptyLabel()->isHidden());
    EXPECT_EQ(page->emptyLabel()->text(),
              "To start a new recording press \u201CRecord\u201D from the side menu.");
    // The page is hidden before it is opened again, so the second openPage lists the take written
    // in between.
    page->hide();
    frames(1);

    const std::string only = writeTake("Only", chord);
    openPage();
    EXPECT_TRUE(page->emptyLabel()->isHidden());
    // Deleting the only row removes its file and brings the hint back.
    swipeDelete(0);
    EXPECT_TRUE(page->recordings().empty());
    EXPECT_FALSE(fs::exists(only));
    EXPECT_FALSE(page->emptyLabel()->isHidden());
    EXPECT_EQ(page->tableView()->numberOfRows(), 0);
}

TEST_F(RecordingsViewTest, OpeningReadsNoEventsAndEachRowReadsItsOwnWhenItShows) {
    for (int i = 0; i < 30; ++i)
        writeTake("Take " + std::to_string(i + 1), chord, i);
    // Take 30 is replaced by text that is not MIDI, and its age is set back to 29 hours so it
    // stays in the last row.
    fs::remove(documentsFile("Take 30.mid"));
    std::ofstream(documentsFile("Take 30.mid")) << "not a MIDI file";
    setAge(documentsFile("Take 30.mid"), 29);

    page = MenuScreenView::show<RecordingsView>();
    // Listing reads names and dates only, so not one of the 30 takes has its events yet.
    ASSERT_EQ(page->recordings().size(), 30u);
    for (auto& take : page->recordings())
        EXPECT_FALSE(take->eventsRead) << take->name();
    // The rows show; their events come through the main queue, not run yet.
    window->layoutIfNeeded();
    // Before its events are in, a row shows its name and date but no length.
    EXPECT_EQ(cell(0)->durationLabel()->text(), "");
    EXPECT_FALSE(cell(0)->dateLabel()->text().empty());
    readRowsInSight();
    const size_t inSight = page->tableView()->visibleCells().size();
    ASSERT_LT(inSight, 30u);
    // Take 1 is the chord, so its length is 0:02 and it has 6 events.
    EXPECT_EQ(cell(0)->durationLabel()->text(), "0:02");
    EXPECT_EQ(page->recordings()[0]->events.size(), 6u);
    // The rows never shown read nothing.
    EXPECT_FALSE(page->recordings()[29]->eventsRead);

    page->tableView()->setContentOffset({0, page->tableView()->maximumContentOffset().y});
    frames(0.1);
    readRowsInSight();
    EXPECT_TRUE(page->recordings()[29]->eventsRead);
    // The unreadable file still counts as read; it yields no events and shows a length of 0:00.
    EXPECT_TRUE(page->recordings()[29]->events.empty());
    EXPECT_EQ(cell(29)->durationLabel()->text(), "0:00");
}

TEST_F(RecordingsViewTest, ATapExpandsOneRowAtATimeAndATapOnItCollapsesIt) {
    for (int i = 0; i < 4; ++i)
        writeTake("Take " + std::to_string(i + 1), chord, i);
    openPage();
    readRowsInSight();
    auto table = page->tableView();
    // Checks that a row at rest has one whole look, expanded or collapsed, with heights of 140 or
    // 60, and returns whether it is expanded.
    auto expanded = [&](int row) {
        auto c = cell(row);
        const bool looks = c->playButton()->alpha() == 0 && c->durationLabel()->alpha() == 0 &&
                           c->smallPlayButton()->isEnabled() && c->titleLabel()->isUserInteractionEnabled();
        const bool collapsedLook = c->playButton()->alpha() == 1 && c->durationLabel()->alpha() == 1 &&
                                   !c->smallPlayButton()->isEnabled() &&
                                   !c->titleLabel()->isUserInteractionEnabled();
        EXPECT_TRUE(looks || collapsedLook) << "row " << row << " is between looks";
        EXPECT_EQ(table->rectForRow(ui::IndexPath::forRow(row)).height(), looks ? 140 : 60);
        // At rest nothing reaches past the row: a collapsed one hides the expanded controls.
        EXPECT_EQ(c->timeline()->isHidden(), !looks);
        EXPECT_EQ(c->shareButton()->isHidden(), !looks);
        EXPECT_FALSE(c->clipsToBounds());
        return looks;
    };
    tap(*cell(0)->dateLabel());
    EXPECT_EQ(page->expandedRow(), 0);
    EXPECT_TRUE(expanded(0));
    // The expanded row takes no swipe to delete, while the others still do.
    EXPECT_FALSE(page->canEditRowAt(*table, ui::IndexPath::forRow(0)));
    EXPECT_TRUE(page->canEditRowAt(*table, ui::IndexPath::forRow(1)));
    // The expanded row 0 (140) plus row 1 (60) puts row 2 at 200.
    EXPECT_EQ(table->rectForRow(ui::IndexPath::forRow(2)).minY(), 200);

    // Expanding another row collapses the first.
    tap(*cell(2)->dateLabel());
    EXPECT_EQ(page->expandedRow(), 2);
    EXPECT_FALSE(expanded(0));
    EXPECT_TRUE(expanded(2));

    tap(*cell(2)->dateLabel());
    EXPECT_EQ(page->expandedRow(), std::nullopt);
    EXPECT_FALSE(expanded(2));

    // Deleting a row above the expanded one clears the expansion.
    tap(*cell(2)->dateLabel());
    ASSERT_EQ(page->expandedRow(), 2);
    swipeDelete(0);
    EXPECT_EQ(page->expandedRow(), std::nullopt);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(expanded(row)) << row;
    EXPECT_EQ(titles(), (std::vector<std::string>{"Take 2", "Take 3", "Take 4"}));
}

TEST_F(RecordingsViewTest, DeletingATakeThatIsNoLongerListedDoesNothing) {
    writeTake("One", chord, 1);
    writeTake("Two", chord, 2);
    openPage();
    auto one = page->recordings()[0];
    page->deleteRecording(one);
    // The second call finds the take gone from the list and changes nothing.
    page->deleteRecording(one); // the action fired twice
    // The stranger is a separate object loaded from Two.mid and then pointed at a file that does
    // not exist. Deleting it leaves the listed "Two" row alone.
    auto stranger = Recording::load(documentsFile("Two.mid"));
    fs::rename(documentsFile("Two.mid"), documentsFile("Moved.mid"));
    stranger->url = documentsFile("Elsewhere.mid");
    page->deleteRecording(stranger);
    frames(0.5);
    EXPECT_EQ(titles(), std::vector<std::string>{"Two"});
    EXPECT_EQ(page->tableView()->numberOfRows(), 1);
}

TEST_F(RecordingsViewTest, TheDeleteButtonAsksFirst) {
    const std::string path = writeTake("Evening", chord);
    openPage();
    tap(*cell(0)->dateLabel());
    tap(*cell(0)->deleteButton());
    auto sheet = shownAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Delete recording?");
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::actionSheet);
    // Cancel keeps the file, and only Delete removes it.
    choose("Cancel");
    frames(0.5);
    EXPECT_TRUE(fs::exists(path));
    tap(*cell(0)->deleteButton());
    choose("Delete");
    frames(0.5);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(page->recordings().empty());
}

TEST_F(RecordingsViewTest, RenamingThroughTheAlertFollowsTheNamingRules) {
    const std::string path = writeTake("Evening", chord, 1);
    writeTake("Morning", chord, 2);
    openPage();
    tap(*cell(0)->dateLabel());
    // Opens the rename alert from the title, checks how its field is set up, types `typed` and
    // answers `answer`.
    auto rename = [&](const std::string& typed, const std::string& answer) {
        tap(*cell(0)->titleLabel());
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        auto field = alert->textFields().at(0);
        EXPECT_EQ(field->text(), cell(0)->recording()->name());
        EXPECT_EQ(field->placeholder(), "Recording title");
        EXPECT_EQ(field->clearButtonMode(), ui::TextFieldViewMode::always);
        EXPECT_EQ(field->autocapitalizationType(), ui::TextAutocapitalization::sentences);
        field->setText(typed);
        choose(answer);
        frames(0.3);
    };
    rename("Night", "Cancel");
    EXPECT_EQ(cell(0)->titleLabel()->text(), "Evening");
    EXPECT_TRUE(fs::exists(path));

    const struct {
        std::string typed, name;
    } cases[] = {
        {"Night", "Night"}, {"Morning", "Morning 2"}, {"Left/Right", "Left-Right"}, {"", "Recording 1"}};
    for (const auto& c : cases) {
        rename(c.typed, "Save");
        EXPECT_EQ(cell(0)->titleLabel()->text(), c.name) << c.typed;
        EXPECT_TRUE(fs::exists(documentsFile(c.name + ".mid"))) << c.typed;
    }
    // The rename button asks the same; the row keeps its place.
    tap(*cell(0)->renameButton());
    ASSERT_TRUE(shownAlert());
    choose("Cancel");
    // After all the renames, the renamed take keeps the first row.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Recording 1", "Morning"}));
    EXPECT_TRUE(fs::exists(documentsFile("Morning.mid")));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(RecordingsViewTest, TheTakePlayingStandsForItsFileAndItsRowStopsIt) {
    const std::string path = writeTake("Evening", chord);
    auto playing = Recording::load(path);
    playing->startPlayback();
    openPage();
    ASSERT_EQ(page->recordings().size(), 1u);
    // The page lists the object already playing rather than a fresh one loaded from the same file,
    // so its row shows the pause image.
    EXPECT_EQ(page->recordings()[0], playing);
    EXPECT_EQ(cell(0)->playButton()->currentImage(), ui::Image::named("PauseBigButton"));
    tap(*cell(0)->playButton());
    EXPECT_FALSE(playing->isPlaying);
    EXPECT_EQ(cell(0)->playButton()->currentImage(), ui::Image::named("PlayBigButton"));
}

TEST_F(RecordingsViewTest, APlayingRowRefreshesEverySixtiethUntilItsTakeEnds) {
    writeTake("Evening", chord);
    openPage();
    readRowsInSight();
    tap(*cell(0)->dateLabel());
    auto row = cell(0);
    // Clearing the calls first leaves only this take's notes in the check at the end.
    player->calls.clear();
    tap(*row->smallPlayButton());
    EXPECT_TRUE(row->recording()->isPlaying);
    EXPECT_EQ(row->smallPlayButton()->currentImage(), ui::Image::named("PauseButton"));
    EXPECT_EQ(row->playButton()->currentImage(), ui::Image::named("PauseBigButton"));
    // The knob moves with every frame while the take plays.
    double last = row->timeline()->offset();
    for (int frame = 0; frame < 10; ++frame) {
        frames(1.0 / 60);
        EXPECT_GT(row->timeline()->offset(), last) << frame;
        last = row->timeline()->offset();
    }
    // Two more seconds take playback past the chord's end at 2 s. The knob goes back to 0 and the
    // remaining time shows the full 0:02.
    frames(2.0);
    EXPECT_FALSE(row->recording()->isPlaying);
    EXPECT_EQ(row->smallPlayButton()->currentImage(), ui::Image::named("PlayButton"));
    EXPECT_EQ(row->timeline()->offset(), 0);
    EXPECT_EQ(row->timeline()->timeRemainingLabel()->text(), "0:02");
    // Nothing is left to refresh once it stopped.
    EXPECT_FALSE(foundation::DispatchQueue::main().nextDeadline());
    std::vector<std::string> notes;
    for (auto& call : player->calls)
        notes.push_back(call.substr(call.find(' ') + 1));
    EXPECT_EQ(notes, (std::vector<std::string>{"play 60 0.897638", "play 64 0.897638", "play 67 0.897638",
                                               "stop 60", "stop 64", "stop 67"}));
}

TEST_F(RecordingsViewTest, ATakeWhoseFirstNoteComesLateShowsAndSeeksFromThatNote) {
    writeTake("Late", {{60, 10.0, 11.0}, {62, 12.0, 13.0}});
    openPage();
    readRowsInSight();
    tap(*cell(0)->dateLabel());
    auto row = cell(0);
    // The duration runs from the first note at 10 s to the last note's end at 13 s, giving 3 s.
    EXPECT_EQ(row->timeline()->duration(), 3);
    tap(*row->smallPlayButton()); // and half a second
    frames(1.0);
    // 1.5 s into the take, not 11.5 s: the knob is halfway, never past the end.
    EXPECT_NEAR(row->timeline()->offset(), 1.5, 0.05);
    // The knob sits at the share of its travel that the offset is of the 3 s duration.
    EXPECT_NEAR(row->timeline()->knob()->frame().origin.x,
                row->timeline()->knobTravel() * row->timeline()->offset() / 3, 1e-9);
    // Seeking to 2 s of the take plays from its note at 12 s of the file.
    player->calls.clear();
    row->timelineDidSeek(2.0);
    ASSERT_FALSE(player->calls.empty());
    EXPECT_NE(player->calls.back().find("play 62"), std::string::npos);
}

TEST_F(RecordingsViewTest, PlayingARowBeforeItsEventsAreInStartsOnceTheyAre) {
    writeTake("Evening", chord);
    page = MenuScreenView::show<RecordingsView>();
    // The row shows and asks for its events; they arrive through the main queue, not run yet.
    window->layoutIfNeeded();
    auto take = page->recordings()[0];
    ASSERT_FALSE(take->eventsRead);
    // The touch comes before the events have arrived. It does not start playback then, and
    // playback starts once the main queue delivers them.
    cell(0)->playButtonTouched();
    EXPECT_FALSE(take->isPlaying);
    ASSERT_TRUE(test::waitFor([&] {
        foundation::DispatchQueue::main().runDue();
        return take->eventsRead;
    }));
    EXPECT_TRUE(take->isPlaying);
    EXPECT_EQ(cell(0)->playButton()->currentImage(), ui::Image::named("PauseBigButton"));
}

TEST_F(RecordingsViewTest, AHeldRowIsDimmedUntilTheFingerLifts) {
    writeTake("Evening", chord);
    openPage();
    auto row = cell(0);
    down(1, middleOf(*row->dateLabel()));
    // After 0.4 s of holding, the overlay covers the row's content view at full alpha, tinted
    // black at 0.1.
    frames(0.4);
    auto overlay = darknessView(*row->contentView());
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->alpha(), 1);
    EXPECT_EQ(overlay->backgroundColor(), ui::Color::black().withAlpha(0.1));
    EXPECT_EQ(overlay->frame(), row->contentView()->bounds());
    up(1, middleOf(*row->dateLabel()));
    frames(0.4);
    EXPECT_FALSE(darknessView(*row->contentView()));
}

// A folder the user cannot write: neither a rename nor a delete changes the row, and each says why.
TEST_F(RecordingsViewTest, UnwritableDocumentsKeepTheRowsAndSaySo) {
    const std::string path = writeTake("Evening", chord);
    // Root and home are opened to everyone so that an unprivileged process can reach Documents.
    // Documents itself is left readable and searchable but not writable.
    for (const auto& folder : {root.path(), root / "home"})
        fs::permissions(folder, fs::perms::all);
    fs::permissions(documents(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // As in the fixture's other child runs, each failed check sets a bit of the returned value, so
    // 0 means every check passed.
    const int failures = runUnprivileged([&] {
        int failed = 0;
        openPage();
        tap(*cell(0)->dateLabel());
        tap(*cell(0)->titleLabel());
        if (auto alert = shownAlert()) {
            alert->textFields().at(0)->setText("Night");
            choose("Save");
        }
        frames(0.3);
        // A rename that cannot be written keeps the old title and the old path.
        if (cell(0)->titleLabel()->text() != "Evening" || page->recordings()[0]->url != path) failed |= 1;
        const auto renamed = toastTexts();
        if (renamed.size() != 1 || renamed[0] != "Unable to rename \u201C" + std::string("Evening") +
                                                     "\u201D: the Documents folder is not writable")
            failed |= 2;

        // The delete goes straight through deleteRecording, without the alert.
        page->deleteRecording(page->recordings()[0]);
        frames(0.5);
        if (page->recordings().size() != 1 || !fs::exists(path)) failed |= 4;
        const auto texts = toastTexts();
        if (std::find(texts.begin(), texts.end(),
                      "Unable to delete \u201CEvening\u201D: the Documents folder is not writable") ==
            texts.end())
            failed |= 8;
        return failed;
    });
    // Owner access to Documents is given back before the result is checked.
    fs::permissions(documents(), fs::perms::owner_all);
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace tessaly
