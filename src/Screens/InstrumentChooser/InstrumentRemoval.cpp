#include "Screens/InstrumentChooser/InstrumentRemoval.h"

#include "Keyboard/MainView.h"
#include "Players/FixedPathInstrument.h"
#include "Sound/Instrument.h"
#include "Sound/InstrumentLibrary.h"
#include "Support/SystemUtils.h"
#include "foundation/Bundle.h"
#include "foundation/ConfinedFolder.h"
#include "foundation/Log.h"

#include <cerrno>
#include <filesystem>
#include <vector>

namespace tessaly {

namespace {

namespace fs = std::filesystem;
using foundation::files::ConfinedFolder;

// The library leaves out everything whose path holds "/.Trash".
const std::string hiddenPrefix = ".Trash-";
constexpr int maximumHiddenNames = 100;

// An absolute path without "." and ".." steps and without a trailing slash.
std::string normalPath(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The plain reason of a file error, without its path: a toast says which instrument.
std::string reasonOf(const foundation::Error& error) {
    return std::generic_category().message(error.code);
}

bool liesInside(const std::string& inner, const std::string& outer) {
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              inner[outer.size()] == '/');
}

// What makes the instrument itself: its data file, else its folder.
std::string identityPath(const Instrument& instrument) {
    return normalPath(instrument.instrumentDataPath.value_or(instrument.directory));
}

// How one deletion went: done (or nothing was there), left alone on purpose, or failed.
struct Step {
    enum Outcome { done, skipped, failed } outcome = done;
    std::string reason;
};

// The deletions of one removal, each confined to the Documents folder.
class Removal {
public:
    explicit Removal(const Instrument& instrument) : identity_(identityPath(instrument)) {
        std::error_code error;
        auto bundle = fs::canonical(foundation::Bundle::bundlePath(), error);
        if (!error) bundle_ = bundle.string();
        // Every other instrument found in Documents, listed or not (a repeated title hides one from
        // the list, not from the disk): what holds one of them is not deleted.
        for (const auto& other : findInstruments(documents_, true))
            if (auto path = identityPath(*other); path != identity_) others_.push_back(path);
    }

    // Deletes what lies at `target`: a folder with its content, a link as a link.
    Step remove(const std::string& target) const {
        const std::string path = normalPath(target);
        if (path == documents_) return {Step::skipped, "its files lie directly in the Documents folder"};
        if (!liesInside(path, documents_)) return {Step::failed, "it lies outside the Documents folder"};
        for (const auto& other : others_)
            if (liesInside(other, path)) return {Step::skipped, "its folder holds other instruments"};

        std::vector<std::string> components;
        for (const auto& part : fs::path(path).lexically_relative(documents_))
            components.push_back(part.string());
        const std::string name = components.back();
        components.pop_back();
        foundation::Error error;
        auto folder = ConfinedFolder::open(documents_, components, false, &error);
        if (!folder) {
            if (error.code == ENOENT) return {};
            if (error.code == ELOOP || error.code == ENOTDIR)
                return {Step::failed, "it is reached through a symbolic link"};
            return {Step::failed, reasonOf(error)};
        }
        std::error_code canonicalError;
        const std::string real = (fs::canonical(folder->path(), canonicalError) / name).string();
        if (canonicalError) return {Step::failed, canonicalError.message()};
        if (!bundle_.empty() && (liesInside(real, bundle_) || liesInside(bundle_, real)))
            return {Step::failed, "it belongs to the application"};
        return takeAway(*folder, name);
    }

    // The entry leaves the library at once, renamed to a name the library leaves out, and is then
    // deleted: when its folder cannot be changed nothing is lost, and what cannot be deleted inside
    // it stays out of sight.
    static Step takeAway(const ConfinedFolder& folder, const std::string& name) {
        for (int attempt = 0; attempt < maximumHiddenNames; ++attempt) {
            const std::string hidden = hiddenPrefix + name + (attempt ? "-" + std::to_string(attempt) : "");
            if (auto moved = folder.moveItem(name, hidden)) {
                if (moved->code == EEXIST) continue;
                if (moved->code == ENOENT) return {};
                return {Step::failed, reasonOf(*moved)};
            }
            if (auto removed = folder.removeItem(hidden))
                foundation::log("What stays of " + name + " is kept out of sight as " + hidden + ": " +
                                removed->localizedDescription);
            return {};
        }
        return {Step::failed, "no free name to take it away under"};
    }

    // Whether the instrument's own data file (or folder) is gone; one whose state cannot be read
    // is not.
    bool isGone() const {
        std::error_code error;
        return fs::symlink_status(identity_, error).type() == fs::file_type::not_found;
    }

private:
    const std::string documents_ = normalPath(documentsPath());
    const std::string identity_;
    std::string bundle_;
    std::vector<std::string> others_;
};

// Makes the last other instrument of the library (by title) the keyboard's, once.
void replaceCurrent(const std::string& removedTitle) {
    auto mainView = MainView::shared();
    if (!mainView || !mainView->instrument() || mainView->instrument()->title != removedTitle) return;
    auto library = availableInstruments();
    for (auto it = library.rbegin(); it != library.rend(); ++it)
        if ((*it)->title != removedTitle) return mainView->setInstrument(*it);
}

} // namespace

std::optional<std::string> removeInstrument(const Instrument& instrument) {
    const Removal removal(instrument);
    std::optional<std::string> reason;
    auto take = [&](const Step& step) {
        if (step.outcome == Step::done) return;
        if (step.outcome == Step::failed)
            foundation::log("Removing " + instrument.title + ": " + step.reason);
        if (!reason) reason = step.reason;
    };
    if (instrument.instrumentDataPath) take(removal.remove(*instrument.instrumentDataPath));
    take(removal.remove(instrument.directory));
    // The prepared copy of a sampler instrument is named by the title: only a title that is one
    // plain path component names a folder of its own.
    if (fixedPathFolderName(instrument.title) == instrument.title)
        if (auto copy =
                removal.remove(documentsPath() + "/" + fixedPathSoundsFolder + "/" + instrument.title);
            copy.outcome == Step::failed)
            foundation::log("The prepared copy of " + instrument.title + " stays: " + copy.reason);
    if (!removal.isGone())
        return "Could not remove " + instrument.title + ": " +
               reason.value_or("its files could not be deleted");
    replaceCurrent(instrument.title);
    return std::nullopt;
}

} // namespace tessaly
