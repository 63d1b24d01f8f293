#pragma once

#include <functional>
#include <string>

namespace audio {

// Lets a diagnostic tool watch the calls that reach the audio units from the control
// threads (loads, notes, tuning). Never used on the render thread.
using CallTraceHandler = std::function<void(const std::string& call)>;

// Installs the handler; an empty one turns tracing off.
void setCallTrace(CallTraceHandler handler);

// Whether a handler is installed, so callers compose a line only when someone reads it.
bool callTraceEnabled();

// Hands one call to the handler, when there is one.
void traceCall(const std::string& call);

} // namespace audio
