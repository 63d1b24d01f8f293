#pragma once

#include <string>

namespace tessaly {

// How an instrument is played: a sound bank (sf2, dls), a sampler instrument file (exs24) or a
// folder of per-note sample files.
enum class InstrumentType { sf2, exs24, dls, samples };

inline std::string toString(InstrumentType type) {
    switch (type) {
    case InstrumentType::sf2:
        return "sf2";
    case InstrumentType::exs24:
        return "exs24";
    case InstrumentType::dls:
        return "dls";
    case InstrumentType::samples:
        return "samples";
    }
    return "";
}

} // namespace tessaly
