/*
 * Builds an Instrument from a path that may name a folder or an instrument data file and may carry
 * the documents or bundle placeholder. fromPath expands the placeholders and takes the type from
 * the file's extension. Failing that, it uses the first sf2, dls or exs file below the folder, and
 * failing that, audio files held directly in the folder. It then reads the folder's JSON
 * descriptor for range, title, details and picture, and last the saved preset. Every file-system
 * question goes through a FolderSearch, so a library scan can pass a FolderSnapshot.
 */
#include "Sound/Instrument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Sound/FolderSearch.h"
#include "Support/SystemUtils.h"
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/Path.h"
#include "foundation/TextCase.h"
#include "foundation/UserDefaults.h"

namespace tessaly {

namespace {

using Json = nlohmann::json;
namespace path = foundation::path;

// Notes an instrument may span; wider ranges come only from broken descriptors.
constexpr long long lowestNote = -128;
constexpr long long highestNote = 255;

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    // The search resumes past the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

const Json& lookup(const Json& object, const char* key) {
    // A shared null stands in for any missing key, so lookups chain: lookup(lookup(d, "range"),
    // "from") is null when "range" is absent or not an object.
    static const Json null;
    if (!object.is_object()) return null;
    auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// A number truncated toward zero (saturating), or a Boolean as 1 or 0.
std::optional<long long> integerValue(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer()) {
        if (value.is_number_unsigned())
            return static_cast<long long>(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX));
        return value.get<long long>();
    }
    if (value.is_number_float()) {
        double d = std::trunc(value.get<double>());
        if (std::isnan(d)) return std::nullopt;
        // The bound sits just inside the long long range, so casting a value such as 1e30 stays
        // defined.
        return static_cast<long long>(std::clamp(d, -9.2e18, 9.2e18));
    }
    return std::nullopt;
}

std::optional<std::string> stringValue(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

std::string textValue(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number_float()) {
        // A whole number reads as such: 2.0 is "2".
        double number = value.get<double>();
        // The 1e15 bound keeps the value where a double holds every integer exactly and the cast
        // is defined. Larger whole numbers fall through to dump.
        if (std::trunc(number) == number && std::abs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
    }
    if (value.is_number()) return value.dump();
    return "";
}

bool truthValue(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) {
        auto text = foundation::lowercased(value.get<std::string>());
        return text == "true" || text == "y" || text == "t" || text == "yes" || text == "1";
    }
    return false;
}

Json readDescriptor(const std::string& directory, const FolderSearch& search) {
    // Only the first JSON file found at any depth below the folder is read.
    auto found = search.firstFile(directory, "json");
    return found ? search.descriptor(*found) : Json::object();
}

// Whether the text is a URL as a URL parser would accept it: a scheme, "://", a host, and
// only characters that may stand in a URL.
bool isWellFormedURL(const std::string& text) {
    auto scheme = text.find("://");
    if (scheme == std::string::npos || scheme == 0 || scheme + 3 >= text.size()) return false;
    static const std::string allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || allowed.find(static_cast<char>(c)) != std::string::npos;
    });
}

std::optional<std::string> imageFor(const std::string& imageText, const std::string& directory,
                                    bool searchFolder, const FolderSearch& search) {
    if (imageText.empty()) {
        if (!searchFolder) return std::nullopt;
        for (const char* extension : {"jpg", "png"})
            if (auto found = search.firstFile(directory, extension)) return found;
        return std::nullopt;
    }
    // Text that starts with "http" is taken only as a URL, and a malformed one gives no picture
    // rather than a bundle lookup.
    if (imageText.rfind("http", 0) == 0) {
        if (isWellFormedURL(imageText)) return imageText;
        return std::nullopt;
    }
    // The bundle gives nothing for a name with a ".." component, so no picture outside it.
    std::string bundle = foundation::Bundle::bundlePath();
    std::string subfolder = directory;
    // Strips the bundle path from the directory so that what remains names the subfolder inside
    // the bundle for pathForResource.
    replaceAll(subfolder, bundle, "");
    return foundation::Bundle::pathForResource(path::deletingPathExtension(imageText),
                                               path::pathExtension(imageText), subfolder);
}

// The folders the library scans. An instrument whose folder is one of them shares that folder
// with other instruments, so it must not take their descriptor or picture.
bool isScanRoot(const std::string& directory) {
    std::string dir = path::standardized(directory);
    return dir == path::standardized(documentsPath()) ||
           dir == path::appendingPathComponent(foundation::Bundle::bundlePath(), "Instruments");
}

} // namespace

std::string pathWithPlaceholders(const std::string& path) {
    std::string stored = path;
    replaceAll(stored, documentsPath(), documentsPlaceholder);
    replaceAll(stored, foundation::Bundle::bundlePath(), bundlePlaceholder);
    return stored;
}

std::string presetKey(const std::string& title) {
    return "preset for instrument " + title;
}

std::shared_ptr<Instrument> Instrument::fromPath(const std::string& rawPath) {
    return fromPath(rawPath, FolderSearch::direct());
}

std::shared_ptr<Instrument> Instrument::fromPath(const std::string& rawPath, const FolderSearch& search) {
    std::string fullPath = rawPath;
    replaceAll(fullPath, documentsPlaceholder, documentsPath());
    replaceAll(fullPath, bundlePlaceholder, foundation::Bundle::bundlePath());
    // The instrument's folder is an absolute path, whatever the working folder is later.
    fullPath = foundation::files::absolutePath(fullPath);

    bool isFolder = false;
    if (!search.fileExists(fullPath, &isFolder)) return nullptr;
    std::string extension = foundation::lowercased(path::pathExtension(fullPath));
    // A .mid file never yields an instrument, even though it exists.
    if (extension == "mid") return nullptr;

    auto instrument = std::make_shared<Instrument>();
    std::optional<InstrumentType> type;
    if (isFolder) {
        instrument->directory = path::standardized(fullPath);
    } else {
        instrument->directory = path::deletingLastPathComponent(fullPath);
        if (extension == "sf2") type = InstrumentType::sf2;
        if (extension == "dls") type = InstrumentType::dls;
        if (extension == "exs") type = InstrumentType::exs24;
        if (type) instrument->instrumentDataPath = path::standardized(fullPath);
    }
    const std::string& directory = instrument->directory;

    // The documents folder is not searched for data files, because it is a scan root shared by
    // many instruments.
    if (!type && directory != documentsPath()) {
        // The order sets precedence: a folder holding both an sf2 and a dls file becomes an sf2
        // instrument.
        const std::pair<const char*, InstrumentType> searches[] = {
            {"sf2", InstrumentType::sf2}, {"dls", InstrumentType::dls}, {"exs", InstrumentType::exs24}};
        for (const auto& [searched, searchedType] : searches) {
            auto found = search.firstFile(directory, searched);
            if (!found) continue;
            instrument->instrumentDataPath = found;
            type = searchedType;
            break;
        }
    }
    if (!type) {
        // Without a data file, the folder must hold audio files directly, or there is no
        // instrument.
        if (!search.hasAudioFiles(directory)) return nullptr;
        type = InstrumentType::samples;
    }
    instrument->type = *type;

    // A scan root gets an empty descriptor and no picture search, so every value below falls back
    // to its default.
    bool ownsFolder = !isScanRoot(directory);
    Json descriptor = ownsFolder ? readDescriptor(directory, search) : Json::object();

    const Json& range = lookup(descriptor, "range");
    long long low = integerValue(lookup(range, "from")).value_or(0);
    long long high = integerValue(lookup(range, "to")).value_or(127);
    // A reversed range, or one outside -128 to 255, rejects the whole instrument: { "from": 60,
    // "to": 48 } gives nullptr. A string such as "60" is not a number and falls back to the
    // default.
    if (low > high || low < lowestNote || high > highestNote) return nullptr;
    instrument->range = {static_cast<int>(low), static_cast<int>(high)};
    instrument->whiteKeyCount = instrument->range.whiteKeyCount();

    if (auto title = stringValue(lookup(descriptor, "title"))) {
        instrument->title = *title;
    } else if (instrument->instrumentDataPath) {
        instrument->title =
            path::deletingPathExtension(path::lastPathComponent(*instrument->instrumentDataPath));
    } else {
        instrument->title = path::lastPathComponent(directory);
    }
    // Underscores become spaces after the title is chosen, including a descriptor's title:
    // "Grand_Piano" shows as "Grand Piano".
    replaceAll(instrument->title, "_", " ");

    // A string "details" wins. Otherwise "description" is taken as text, so a number there still
    // shows.
    instrument->details =
        stringValue(lookup(descriptor, "details")).value_or(textValue(lookup(descriptor, "description")));
    instrument->sustainHighNotes = truthValue(lookup(descriptor, "sustain_high_notes"));
    instrument->imageURL = imageFor(textValue(lookup(descriptor, "image")), directory, ownsFolder, search);

    // The preset is keyed by the final title, so instruments with the same title share one preset.
    // A stored value outside 0 to 127 becomes 0.
    auto stored = foundation::UserDefaults::standard().integerForKey(presetKey(instrument->title));
    instrument->preset = stored >= 0 && stored <= 127 ? static_cast<int>(stored) : 0;
    return instrument;
}

void Instrument::savePreset() const {
    // Writes under the same key that fromPath reads, so changing the title loses the saved preset.
    foundation::UserDefaults::standard().setInteger(presetKey(title), preset);
}

std::string Instrument::description() const {
    return "Instrument(" + title + " [" + std::to_string(range.low) + ", " + std::to_string(range.high) +
           "] " + toString(type) + ")";
}

} // namespace tessaly
