// The extension's entry: the host finds this one symbol and receives the widget bundle and the
// intent types the extension carries.
#include "widget/PianoWidget.h"
#include "widget/PlayNoteIntent.h"
#include "widgetkit/WidgetExtension.h"

extern "C" __attribute__((visibility("default"))) const widgetkit::WidgetExtension*
tessaly_widget_extension_v1(int interfaceVersion) {
    if (interfaceVersion != widgetkit::extensionInterfaceVersion) return nullptr;
    static const widgetkit::WidgetExtension extension{std::make_shared<tessaly::widget::PianoWidgetBundle>(),
                                                      {tessaly::PlayNoteIntent::type()}};
    return &extension;
}
