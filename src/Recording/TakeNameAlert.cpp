/*
 * Builds the naming alert for a take: an alert with an empty title and no message, whose one text
 * field holds the given name and is set up through the callback given to addTextField.
 */
#include "Recording/TakeNameAlert.h"

#include "ui/TextField.h"

namespace tessaly {

std::shared_ptr<ui::AlertController> makeTakeNameAlert(const std::string& name) {
    auto alert = ui::AlertController::make("", std::nullopt, ui::AlertControllerStyle::alert);
    alert->addTextField([&](ui::TextField& field) {
        field.setText(name);
        field.setPlaceholder(recordingTitlePlaceholder);
        field.setAutocapitalizationType(ui::TextAutocapitalization::sentences);
        field.setClearButtonMode(ui::TextFieldViewMode::always);
    });
    return alert;
}

} // namespace tessaly
