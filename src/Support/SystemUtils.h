#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DispatchQueue.h"

namespace tessaly {

// The one serial queue of the application, labelled "com.vondrel.piano.queue.serial".
foundation::DispatchQueue& serialQueue();

// Runs `work` once on `queue` when the clock has moved on by `seconds`.
void delay(double seconds, foundation::DispatchQueue& queue, std::function<void()> work);

// The user's Documents folder, looked up on first use and kept for the process.
std::string documentsPath();
// Forgets the kept Documents folder so the next use looks it up again; for tests.
void resetDocumentsPath();

// The compiled pattern from the process-wide cache, compiled on first use; none when the
// pattern does not compile (and then it is not kept).
std::shared_ptr<const std::regex> cachedRegularExpression(const std::string& pattern);

// One text per group of the match, group 0 being the whole match; a group that took no part
// in the match gives an empty text.
std::vector<std::string> captureGroups(const std::smatch& match);

// The run of digits that ends the text, as an integer: "Recording 12" gives 12, "Take 007"
// gives 7; none for an empty text, a text not ending in a digit or a number too large.
std::optional<std::int64_t> trailingNumber(const std::string& text);

// The model generation from the machine identifier: "iPhone14,2" gives 14; 10 when the
// identifier holds no generation number.
int deviceGeneration();
int deviceGeneration(std::string_view machineIdentifier);

} // namespace tessaly
