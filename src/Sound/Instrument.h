#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Sound/InstrumentRange/InstrumentRange.h"
#include "Sound/InstrumentType.h"

namespace tessaly {

class FolderSearch;

// Stand for the Documents folder and the bundle folder in stored instrument paths.
inline const std::string documentsPlaceholder = "${documents}";
inline const std::string bundlePlaceholder = "${bundle}";

// One playable instrument: a folder of per-note samples, a sound bank (sf2, dls) or a sampler
// instrument (exs), with what the optional JSON descriptor in its folder says about it.
// Shared by reference; two instruments are equal when their titles are.
class Instrument {
public:
    // The instrument at a folder or file path, which may hold "${documents}" and "${bundle}";
    // null when the path holds no instrument.
    // A relative path is taken from the working folder.
    static std::shared_ptr<Instrument> fromPath(const std::string& path);
    // The same, with the folder searches answered by `search` (a library scan's snapshot).
    static std::shared_ptr<Instrument> fromPath(const std::string& path, const FolderSearch& search);

    int whiteKeyCount = 0;
    InstrumentRange range;
    std::string directory;
    std::optional<std::string> instrumentDataPath;
    int preset = 0; // General MIDI program (0-based) chosen for a sound bank
    std::string title;
    std::string details;
    // A local file path, or an http(s) URL.
    std::optional<std::string> imageURL;
    InstrumentType type = InstrumentType::samples;
    bool sustainHighNotes = false;

    // Stores `preset` under the instrument's preset key.
    void savePreset() const;
    std::string description() const;

    bool operator==(const Instrument& other) const { return title == other.title; }
};

// A path with the Documents folder, then the bundle folder, written as their placeholders: the
// reverse of what Instrument::fromPath expands.
std::string pathWithPlaceholders(const std::string& path);

// The user-defaults key of an instrument's preset.
std::string presetKey(const std::string& title);

} // namespace tessaly
