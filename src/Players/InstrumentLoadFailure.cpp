/*
 * Turns a failed instrument load into an item name and a short reason for an alert. Sound banks
 * (sf2 and dls) are judged by reopening the file and checking its RIFF header, and only then by
 * the error's code. Exs instruments are judged by the error's domain and code alone. An instrument
 * without a data path is reported as having no samples, and showLoadFailure passes the result to
 * AlertSink.
 */
#include "Players/InstrumentLoadFailure.h"

#include "Players/ExsSampler.h"
#include "audio/units/ExsChunks.h"
#include "foundation/AlertSink.h"
#include "foundation/Path.h"

#include <array>
#include <filesystem>
#include <fstream>

namespace tessaly {

namespace {

// The domain of the exs reader's errors.
constexpr std::string_view exsInstrumentErrorDomain = "ExsInstrument";
// The sampler unit's code for a bank without the chosen program.
constexpr int missingProgramCode = 3;

// unreadable means the path is not a regular file or cannot be opened; foreign means the file
// opens but is not a sound bank.
enum class BankHeader { unreadable, foreign, soundBank };

// A sound bank is a RIFF file of form "sfbk" (sf2) or "DLS " (dls).
BankHeader bankHeader(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return BankHeader::unreadable;
    std::ifstream file(path, std::ios::binary);
    if (!file) return BankHeader::unreadable;
    std::array<char, 12> head{};
    // A file shorter than 12 bytes opens but cannot be a bank, so it counts as foreign.
    if (!file.read(head.data(), head.size())) return BankHeader::foreign;
    // In a RIFF file the tag is in bytes 0–3, the chunk size in bytes 4–7 and the form type in
    // bytes 8–11.
    const std::string_view riff(head.data(), 4), form(head.data() + 8, 4);
    return riff == "RIFF" && (form == "sfbk" || form == "DLS ") ? BankHeader::soundBank : BankHeader::foreign;
}

std::string soundBankReason(const std::string& path, const Instrument& instrument,
                            const foundation::Error& error) {
    switch (bankHeader(path)) {
    case BankHeader::unreadable:
        return cannotBeReadReason;
    case BankHeader::foreign:
        return notASoundBankReason;
    case BankHeader::soundBank:
        break;
    }
    // The error code is consulted only for a real bank. Example: code 3 with preset 5 gives "no
    // preset 5"; any other code gives the damaged reason.
    if (error.code == missingProgramCode) return "no preset " + std::to_string(instrument.preset);
    return damagedReason;
}

std::string exsReason(const foundation::Error& error) {
    // The sampler's own no-readable-sample error comes first. Any domain other than the exs
    // reader's gets the generic cannot-be-played reason.
    if (error.domain == exsSamplerErrorDomain) return noSamplesFoundReason;
    if (error.domain != exsInstrumentErrorDomain) return cannotBePlayedReason;
    switch (error.code) {
    case audio::exsErrorUnreadable:
        return cannotBeReadReason;
    case audio::exsErrorNotExs:
        return notAnExsInstrumentReason;
    default:
        return damagedReason;
    }
}

std::string itemName(const Instrument& instrument) {
    // The data file's name, or the folder's last component when there is no data file.
    return foundation::path::lastPathComponent(instrument.instrumentDataPath.value_or(instrument.directory));
}

} // namespace

InstrumentLoadFailure loadFailure(const Instrument& instrument, const foundation::Error& error) {
    const auto& path = instrument.instrumentDataPath;
    // Without a data path there is no file to examine, so the error is ignored.
    if (!path) return noSamplesFailure(instrument);
    const bool soundBank = instrument.type == InstrumentType::sf2 || instrument.type == InstrumentType::dls;
    return {itemName(instrument), soundBank ? soundBankReason(*path, instrument, error) : exsReason(error)};
}

InstrumentLoadFailure noSamplesFailure(const Instrument& instrument) {
    return {itemName(instrument), noSamplesFoundReason};
}

void showLoadFailure(const InstrumentLoadFailure& failure) {
    foundation::AlertSink::present({errorLoadingInstrumentTitle, failure.message()});
}

} // namespace tessaly
