// The controller starts and stops takes, and asks whether to keep a stopped one.
#include "Screens/App/ViewController.h"

#include "Recording/RecordIndicator.h"
#include "Recording/TakeNameAlert.h"
#include "Recording/Takes/Recording.h"
#include "Screens/Utilities/ViewUtilities.h"

#include "ui/TextField.h"

#include <utility>

namespace tessaly {

namespace {

constexpr double shortTakeSeconds = 4.0;

} // namespace

// The take still current is saved first. One whose save fails is not dropped: it stays current and
// its save-or-delete question comes back, as on stop, and the new take starts once it is answered.
void ViewController::startRecording() {
    if (Recording::current && !Recording::current->save()) {
        startTakeWhenSettled_ = true;
        stopRecording();
        return;
    }
    beginTake();
}

void ViewController::beginTake() {
    Recording::current = Recording::create();
    if (recordIndicator) recordIndicator->startBlinking();
}

void ViewController::takeSettled() {
    Recording::current = nullptr;
    if (std::exchange(startTakeWhenSettled_, false)) beginTake();
}

void ViewController::stopRecording() {
    Recording::stopSoundingNotes();
    releaseHardwareKeyNotes();
    if (recordIndicator) recordIndicator->stopBlinking();
    auto take = Recording::current;
    if (!take) return;
    if (take->events.empty()) {
        takeSettled();
        return;
    }
    askWhatToDoWithTake();
}

// The save-or-delete alert. A save that fails (the take reports why in an alert of its own)
// keeps the take current and asks again.
void ViewController::askWhatToDoWithTake() {
    auto take = Recording::current;
    if (!take) return;
    auto alert = makeTakeNameAlert(take->name());
    std::weak_ptr<ui::TextField> nameField = alert->textFields().front();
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
        {saveActionTitle, ui::AlertActionStyle::defaultStyle, [weak, saveNamed](const ui::AlertAction&) {
             if (!saveNamed()) return;
             if (auto self = weak.lock()) self->takeSettled();
         }});
    alert->addAction({deleteActionTitle, ui::AlertActionStyle::destructive,
                      [weak, take, saveNamed](const ui::AlertAction&) {
                          if (!(take->duration() > shortTakeSeconds)) {
                              if (auto self = weak.lock()) self->takeSettled();
                              return;
                          }
                          if (!saveNamed()) return;
                          auto top = topViewController();
                          showActionSheet(deleteRecordingQuestion, top ? top->view() : nullptr,
                                          {cancelActionTitle, ui::AlertActionStyle::cancel,
                                           [weak](const ui::AlertAction&) {
                                               if (auto self = weak.lock()) self->stopRecording();
                                           }},
                                          {deleteActionTitle, ui::AlertActionStyle::destructive,
                                           [weak, take](const ui::AlertAction&) {
                                               take->deleteFile();
                                               if (auto self = weak.lock()) self->takeSettled();
                                           }});
                      }});
    present(alert, true);
}

} // namespace tessaly
