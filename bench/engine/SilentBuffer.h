#pragma once

namespace bench {

// Prints what one device buffer costs while nothing sounds: the application's grand piano
// loaded through the real front and pulled by the shared engine, against the bare engine
// with no node. Returns false when the piano cannot be loaded.
bool printSilentBufferFigures();

} // namespace bench
