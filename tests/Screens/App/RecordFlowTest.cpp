#include "tests/Screens/App/AppFixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tessaly {
namespace {

class RecordFlowTest : public AppTest {
protected:
    void record(double span) {
        controller->startRecording();
        ASSERT_TRUE(Recording::current);
        Sampler::shared().playNote(60, 0.9);
        advance(span);
        Sampler::shared().stopNote(60);
    }
    void choose(const std::string& title) {
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        for (size_t i = 0; i < alert->actions().size(); ++i)
            if (alert->actions()[i].title == title) return alert->chooseAction(i);
        FAIL() << "no action " << title;
    }
    std::vector<std::string> takes() {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(documents()))
            if (entry.path().extension() == ".mid") names.push_back(entry.path().filename().string());
        return names;
    }
};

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

    std::string saved = std::filesystem::path(takes()[0]).stem().string();
    choose("Cancel");
    auto again = shownAlert();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->textFields().at(0)->text(), saved);
    choose("Delete");
    choose("Delete");
    EXPECT_TRUE(takes().empty());
    EXPECT_FALSE(Recording::current);
}

// Documents made unwritable for as long as it lives.
class UnwritableDocuments {
public:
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
        if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    }
    // The alerts shown, from the controller's up.
    std::vector<std::shared_ptr<ui::AlertController>> alerts() {
        std::vector<std::shared_ptr<ui::AlertController>> shown;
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
        shown[1]->chooseAction(0);
        step(0.5);
        EXPECT_EQ(alerts().size(), 1u);
    }
};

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
