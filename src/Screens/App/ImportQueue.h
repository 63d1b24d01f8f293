#pragma once

#include "Screens/App/OpenedFiles.h"

#include "foundation/DispatchQueue.h"

#include <functional>
#include <memory>
#include <string>

namespace tessaly {

class Instrument;

// Takes opened items in one after another on a queue of its own, so that counting and copying
// never hold the user interface. Whether an item is taken in at all is decided at once; the rest
// is reported on the main queue: a progress text when an item is still being taken in half a
// second after its import began, the text of every refusal and failure, and the instrument made
// from each imported instrument (or from the one of that name already in Documents).
class ImportQueue {
public:
    struct Reports {
        std::function<void(const std::string& text)> message;
        std::function<void(const std::shared_ptr<Instrument>& instrument, const std::string& path)>
            instrument;
    };

    explicit ImportQueue(Reports reports, ImportLimits limits = {});

    // False, after the message, when the item is of no supported kind or is never taken in.
    bool open(const std::string& path);
    // Opens what waits in the Inbox, then removes the Inbox once nothing is left in it.
    void takeInInbox();
    // Runs `work` on the import queue once everything opened so far has been taken in.
    void afterImports(std::function<void()> work);

    static constexpr double progressDelay = 0.5;

private:
    std::shared_ptr<const Reports> reports_;
    ImportLimits limits_;
    foundation::DispatchQueue queue_{"import"};
};

} // namespace tessaly
