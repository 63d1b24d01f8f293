#pragma once

#include "widgetkit/AppIntent.h"
#include "widgetkit/WidgetConfiguration.h"

#include <memory>
#include <vector>

namespace widgetkit {

// What a widget extension hands its host: its widget bundle and the intent types it carries.
struct WidgetExtension {
    std::shared_ptr<WidgetBundle> bundle;
    std::vector<AppIntentType> intents;
};

// The one symbol a widget extension exports, with C linkage:
//   const widgetkit::WidgetExtension* tessaly_widget_extension_v1(int interfaceVersion);
// The host passes the interface version it speaks; an extension that speaks another returns null.
inline constexpr int extensionInterfaceVersion = 1;
inline constexpr const char* extensionEntryPointName = "tessaly_widget_extension_v1";
using ExtensionEntryPoint = const WidgetExtension* (*)(int interfaceVersion);

} // namespace widgetkit
