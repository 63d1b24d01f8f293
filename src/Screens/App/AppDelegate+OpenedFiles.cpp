// The delegate takes in the instruments and MIDI files that other applications hand over.
#include "Screens/App/AppDelegate.h"

#include "Keyboard/MainView.h"
#include "Screens/App/OpenedFiles.h"
#include "Sound/Instrument.h"

#include "foundation/UserDefaults.h"

namespace tessaly {

// What waited in the Inbox since the last run.
void AppDelegate::takeInInbox() {
    for (auto& item : inboxItems())
        openImportedFile(item);
    removeInboxIfEmpty();
}

bool AppDelegate::openImportedFile(const std::string& path) {
    auto imported = importOpenedItem(path);
    if (imported.refused) return false;
    if (imported.kind != OpenedItemKind::instrument) return true;
    auto instrument = Instrument::fromPath(imported.destination);
    if (!instrument) return true;
    if (auto mainView = MainView::shared()) {
        mainView->setInstrument(instrument);
    } else {
        // Opened before the keyboard exists (a cold start): it becomes the start instrument.
        foundation::UserDefaults::standard().setString(instrumentDefaultsKey, imported.destination);
    }
    return true;
}

} // namespace tessaly
