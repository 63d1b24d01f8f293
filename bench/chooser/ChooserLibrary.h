#pragma once

#include <string>

namespace bench {

// Fills `documents` with `count` instruments, each a folder of samples with its descriptor and a
// picture of `pictureWidth` x `pictureHeight` saved as JPEG. A few different pictures are made and
// the others are links to them (their decoding costs the same). False when they cannot be written.
bool writeChooserLibrary(const std::string& documents, int count, int pictureWidth, int pictureHeight);

} // namespace bench
