/*
 * Plans each opened item at once on the caller's thread and carries out the copy on queue_. Every
 * result goes back to the main queue through the shared Reports.
 */
#include "Screens/App/ImportQueue.h"

#include "Sound/Instrument.h"

namespace tessaly {

ImportQueue::ImportQueue(Reports reports, ImportLimits limits)
    : reports_(std::make_shared<const Reports>(std::move(reports))), limits_(std::move(limits)) {}

bool ImportQueue::open(const std::string& path) {
    auto import = planImport(path);
    if (import.refused()) {
        if (reports_->message) reports_->message(*importFailureMessage(import, limits_));
        return false;
    }
    // The closure holds the reports and limits by value, so it does not depend on the queue object
    // staying alive.
    queue_.async([import, reports = reports_, limits = limits_]() mutable {
        auto& main = foundation::DispatchQueue::main();
        // Set on the main queue only, where both closures below run.
        auto finished = std::make_shared<bool>(false);
        main.asyncAfter(progressDelay, [reports, finished, text = importProgressMessage(import)] {
            // An import that finished within progressDelay has already set finished, so its
            // progress text is never shown.
            if (!*finished && reports->message) reports->message(text);
        });
        carryOutImport(import, limits);
        const bool madeInstrument =
            import.kind == OpenedItemKind::instrument &&
            (import.outcome == ImportOutcome::imported || import.outcome == ImportOutcome::nameClash);
        auto instrument = madeInstrument ? Instrument::fromPath(import.destination) : nullptr;
        std::optional<std::string> message = importFailureMessage(import, limits);
        if (import.outcome == ImportOutcome::imported && madeInstrument && !instrument)
            message = noInstrumentMessage(import);
        main.async([reports, finished, instrument, message, destination = import.destination] {
            *finished = true;
            if (message && reports->message) reports->message(*message);
            if (instrument && reports->instrument) reports->instrument(instrument, destination);
        });
    });
    return true;
}

void ImportQueue::takeInInbox() {
    for (const auto& item : inboxItems())
        open(item);
    // This is queued behind the opens, so the Inbox is checked only after their copies are done.
    afterImports(removeInboxIfEmpty);
}

void ImportQueue::afterImports(std::function<void()> work) {
    queue_.async(std::move(work));
}

} // namespace tessaly
