// The controller starts and stops takes, and asks whether to keep a stopped one.
#include "Screens/App/ViewController.h"

#include "Recording/RecordIndicator.h"
#include "Recording/Takes/Recording.h"
#include "Screens/Utilities/ViewUtilities.h"

#include "ui/TextField.h"

namespace tessaly {

namespace {

constexpr double shortTakeSeconds = 4.0;

const std::string recordingTitlePlaceholder = "Recording title";
const std::string saveTitle = "Save";
const std::string deleteTitle = "Delete";
const std::string cancelTitle = "Cancel";
const std::string deleteRecordingQuestion = "Delete recording?";

} // namespace

void ViewController::startRecording() {
    if (Recording::current) Recording::current->save();
    Recording::current = Recording::create();
    if (recordIndicator) recordIndicator->startBlinking();
}

void ViewController::stopRecording() {
    Recording::stopSoundingNotes();
    releaseHardwareKeyNotes();
    if (recordIndicator) recordIndicator->stopBlinking();
    auto take = Recording::current;
    if (!take) return;
    if (take->events.empty()) {
        Recording::current = nullptr;
        return;
    }
    askWhatToDoWithTake();
}

// The save-or-delete alert. A save that fails (the take reports why in an alert of its own)
// keeps the take current and asks again.
void ViewController::askWhatToDoWithTake() {
    auto take = Recording::current;
    if (!take) return;
    auto alert = ui::AlertController::make("", std::nullopt, ui::AlertControllerStyle::alert);
    std::weak_ptr<ui::TextField> nameField;
    alert->addTextField([&](ui::TextField& field) {
        field.setText(take->name());
        field.setPlaceholder(recordingTitlePlaceholder);
        field.setAutocapitalizationType(ui::TextAutocapitalization::sentences);
        field.setClearButtonMode(ui::TextFieldViewMode::always);
    });
    nameField = alert->textFields().front();
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    // Names the take from the field and saves it; on failure the alert comes back.
    auto saveNamed = [weak, nameField, take]() -> bool {
        auto field = nameField.lock();
        take->setName(field ? field->text() : "");
        if (take->save()) return true;
        if (auto self = weak.lock()) self->askWhatToDoWithTake();
        return false;
    };
    alert->addAction(
        {saveTitle, ui::AlertActionStyle::defaultStyle, [take, saveNamed](const ui::AlertAction&) {
             if (saveNamed()) Recording::current = nullptr;
         }});
    alert->addAction(
        {deleteTitle, ui::AlertActionStyle::destructive, [weak, take, saveNamed](const ui::AlertAction&) {
             if (!(take->duration() > shortTakeSeconds)) {
                 Recording::current = nullptr;
                 return;
             }
             if (!saveNamed()) return;
             auto top = topViewController();
             showActionSheet(deleteRecordingQuestion, top ? top->view() : nullptr,
                             {cancelTitle, ui::AlertActionStyle::cancel,
                              [weak](const ui::AlertAction&) {
                                  if (auto self = weak.lock()) self->stopRecording();
                              }},
                             {deleteTitle, ui::AlertActionStyle::destructive, [take](const ui::AlertAction&) {
                                  take->deleteFile();
                                  Recording::current = nullptr;
                              }});
         }});
    present(alert, true);
}

} // namespace tessaly
