#pragma once

#include "ui/AlertController.h"

#include <memory>
#include <string>

namespace tessaly {

// The texts of the questions asked about a take: its name, and whether to delete it.
inline const std::string recordingTitlePlaceholder = "Recording title";
inline const std::string saveActionTitle = "Save";
inline const std::string cancelActionTitle = "Cancel";
inline const std::string deleteActionTitle = "Delete";
inline const std::string deleteRecordingQuestion = "Delete recording?";

// An alert without title or message whose one text field holds `name`, ready for a take's name
// (placeholder "Recording title", sentence capitals, a clear button always shown). The caller adds
// the actions and reads the field.
std::shared_ptr<ui::AlertController> makeTakeNameAlert(const std::string& name);

} // namespace tessaly
