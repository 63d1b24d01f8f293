#pragma once

#include "Sound/Engine/TSSampleDescriptor.h"

#include <string>

namespace tessaly {

// A sample's description with the path of its WavPack-compressed file.
struct SampleFileDescriptor {
    TSSampleDescriptor sampleDescriptor;
    std::string path;
};

} // namespace tessaly
