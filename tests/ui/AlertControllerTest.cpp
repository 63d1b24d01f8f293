/*
 * Presents alerts and action sheets over a root controller that logs every key reaching it, then
 * drives them through the application with key presses, text input and taps. The tests check which
 * action runs, where keys and touches land, and when the presentation ends. presentNameAlert needs
 * SetUp to have installed root as the window's root controller first. The actions' titles collect
 * in chosen and the root's keys in root->keys, and every test reads these two.
 */
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Press.h"
#include "ui/TextField.h"
#include "ui/TextInput.h"
#include "ui/ViewController.h"

#include "tests/ui/UiTestSupport.h"

#include <string>
#include <vector>

namespace {

// Key codes passed as the press's code; RootController stores these same values, so tests compare
// against the names.
constexpr int keyA = 4, keyReturn = 40, keyEscape = 41, keyBackspace = 42;

// A root controller that records the keys that reach it.
class RootController : public ui::ViewController {
public:
    // Lets the root be first responder; the Return test relies on this when it expects keyA to
    // reach the root after the alert is gone.
    bool canBecomeFirstResponder() const override { return true; }
    // Stores the code of each press in the set; only the began phase is logged, so one key() call
    // adds one entry.
    void pressesBegan(const ui::PressSet& presses, ui::Event*) override {
        for (auto& p : presses)
            keys.push_back(p.keyCode);
    }
    std::vector<int> keys;
};

class AlertControllerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root = std::make_shared<RootController>();
        window->setRootViewController(root);
    }
    // Presents without animation and lays out at once, so the field and buttons have frames and
    // the field is first responder before the test acts.
    std::shared_ptr<ui::AlertController> presentNameAlert() {
        auto alert = ui::AlertController::make("", std::nullopt, ui::AlertControllerStyle::alert);
        // The prefilled text, the always-shown clear button and sentence capitalization are what
        // the tests later rely on.
        alert->addTextField([](ui::TextField& field) {
            field.setText("Recording 3");
            field.setPlaceholder("Recording title");
            field.setClearButtonMode(ui::TextFieldViewMode::always);
            field.setAutocapitalizationType(ui::TextAutocapitalization::sentences);
        });
        // Action 0 is the default-style Save, chosen by Return; action 1 is the destructive
        // Delete, reached through buttonForAction(1).
        alert->addAction(
            {"Save", ui::AlertActionStyle::defaultStyle, [this](auto&) { chosen.push_back("Save"); }});
        alert->addAction(
            {"Delete", ui::AlertActionStyle::destructive, [this](auto&) { chosen.push_back("Delete"); }});
        root->present(alert, false);
        window->layoutIfNeeded();
        return alert;
    }
    // Began and ended at the same clock time, delivered through the application so the press
    // follows responder routing rather than reaching a view directly.
    void key(int code) {
        ui::Application::shared().deliverPress({ui::PressPhase::began, code, "", clock->now()});
        ui::Application::shared().deliverPress({ui::PressPhase::ended, code, "", clock->now()});
    }
    // Touch id 1 goes down and up at the same point with no move between, so nothing reads it as a
    // drag.
    void tap(ui::Point p) {
        touches({{1, ui::TouchPhase::began, p}});
        touches({{1, ui::TouchPhase::ended, p}});
    }
    // Turns the view's bounds centre into window coordinates, the space tap() takes, so a nested
    // control such as the clear button is hit.
    ui::Point centerOf(const ui::View& view) {
        return view.convertPoint(view.bounds().center(), window.get());
    }

    std::shared_ptr<RootController> root;
    std::vector<std::string> chosen;
};

TEST_F(AlertControllerTest, TypingGoesIntoTheFieldAndNeverReachesTheScreenBelow) {
    auto alert = presentNameAlert();
    auto field = alert->textFields().front();
    EXPECT_TRUE(field->isFirstResponder());
    // Backspace drops the trailing 3 and the typed 4 replaces it; keyA adds no text, giving
    // "Recording 4", and the root logs no key.
    key(keyBackspace);
    ui::deliverTextInput("4");
    key(keyA);
    EXPECT_EQ(field->text(), "Recording 4");
    EXPECT_TRUE(root->keys.empty());

    field->setText("");
    // Sentence capitalization raises the first letter and the letter after ". ", so "my take.
    // second" becomes "My take. Second".
    ui::deliverTextInput("my take. second");
    EXPECT_EQ(field->text(), "My take. Second");
    EXPECT_TRUE(root->keys.empty());
}

TEST_F(AlertControllerTest, ReturnChoosesTheDefaultActionAndGivesTheKeysBack) {
    auto alert = presentNameAlert();
    // Return runs the default-style action and dismisses the alert; after that, keys reach the
    // root again.
    key(keyReturn);
    EXPECT_EQ(chosen, std::vector<std::string>{"Save"});
    EXPECT_EQ(root->presentedViewController(), nullptr);
    key(keyA);
    EXPECT_EQ(root->keys, std::vector<int>{keyA});
}

TEST_F(AlertControllerTest, ButtonsAndClearButtonAnswerTouchesWhileTheScreenBelowGetsNone) {
    // Covers the whole root area, so any tap that leaks past the alert is counted.
    auto below = std::make_shared<ui::Button>(ui::Rect(0, 0, 800, 600));
    int belowTaps = 0;
    below->addAction([&](ui::Control&, ui::Event*) { ++belowTaps; }, ui::touchUpInside);
    root->view()->addSubview(below);
    auto alert = presentNameAlert();
    auto field = alert->textFields().front();
    ASSERT_TRUE(field->isClearButtonShown());
    tap(centerOf(*field->clearButton()));
    EXPECT_EQ(field->text(), "");
    // (5, 5) lies outside the alert; while the alert is up, that tap must not reach the button
    // below.
    tap({5, 5});
    EXPECT_EQ(belowTaps, 0);
    tap(centerOf(*alert->buttonForAction(1)));
    EXPECT_EQ(chosen, std::vector<std::string>{"Delete"});
    // A second passes so the dismissal can finish; after it, the same tap reaches the button.
    advance(1);
    tap({5, 5});
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(AlertControllerTest, SheetCancelsWithEscapeOrATapBesideIt) {
    // Cancels once by Escape and once by tapping beside the sheet at (400, 20); both must run only
    // the cancel-style action.
    for (bool byKey : {true, false}) {
        chosen.clear();
        auto sheet = ui::AlertController::make("Delete recording?", std::nullopt,
                                               ui::AlertControllerStyle::actionSheet);
        sheet->addAction(
            {"Delete", ui::AlertActionStyle::destructive, [this](auto&) { chosen.push_back("Delete"); }});
        sheet->addAction(
            {"Cancel", ui::AlertActionStyle::cancel, [this](auto&) { chosen.push_back("Cancel"); }});
        ASSERT_TRUE(root->present(sheet, false));
        window->layoutIfNeeded();
        if (byKey)
            key(keyEscape);
        else
            tap({400, 20});
        EXPECT_EQ(chosen, std::vector<std::string>{"Cancel"});
        // Lets the dismissal finish, so the next round's present is not refused as a second
        // presentation.
        advance(1);
    }
}

TEST_F(AlertControllerTest, OnePresentationAtATime) {
    auto first = ui::AlertController::make("One", std::nullopt, ui::AlertControllerStyle::alert);
    auto second = ui::AlertController::make("Two", std::nullopt, ui::AlertControllerStyle::alert);
    EXPECT_TRUE(root->present(first, true));
    // A second presentation is refused with false while the first is up, and the first stays in
    // place.
    EXPECT_FALSE(root->present(second, true));
    EXPECT_EQ(root->presentedViewController(), first);
    EXPECT_EQ(first->presentingViewController(), root.get());
    // Even animated, dismissal clears presentedViewController at once, so second can be presented
    // straight away.
    first->dismiss(true);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(root->present(second, true));
}

} // namespace
