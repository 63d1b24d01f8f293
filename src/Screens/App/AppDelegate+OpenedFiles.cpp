// The delegate takes in the instruments and MIDI files that other applications hand over.
#include "Screens/App/AppDelegate.h"

#include "Keyboard/MainView.h"
#include "Screens/App/ImportQueue.h"
#include "Screens/Toast.h"
#include "Sound/Instrument.h"

#include "foundation/UserDefaults.h"

namespace tessaly {

namespace {

// On the main queue, once an import has made an instrument.
void makeCurrent(const std::shared_ptr<Instrument>& instrument, const std::string& path) {
    if (auto mainView = MainView::shared()) {
        mainView->setInstrument(instrument);
    } else {
        // Opened before the keyboard exists (a cold start): it becomes the start instrument.
        foundation::UserDefaults::standard().setString(instrumentDefaultsKey, path);
    }
}

} // namespace

ImportQueue& AppDelegate::imports() {
    if (!imports_)
        imports_ = std::make_shared<ImportQueue>(
            ImportQueue::Reports{[](const std::string& text) { Toast::show(text); }, makeCurrent});
    return *imports_;
}

// What waited in the Inbox since the last run.
void AppDelegate::takeInInbox() {
    imports().takeInInbox();
}

bool AppDelegate::openImportedFile(const std::string& path) {
    return imports().open(path);
}

} // namespace tessaly
