/*
 * Builds the page of saved takes and keeps its rows in step with them. The constructor reads the
 * listing into recordings_, lays a table and a hint label under the header, and makes the one date
 * formatter every row is given. setUp then makes the page the table's data source and delegate.
 * The height, editing and configuration of each row all follow expandedRow_. toggleRow and
 * deleteRecording change it, and updateExpandedRows animates the affected cells and heights. A
 * swipe action and a cell's delegate call both end in deleteRecording.
 */
#include "Recording/RecordingsView.h"

#include "Recording/TakeNameAlert.h"
#include "Recording/Takes/Recording.h"
#include "Recording/Takes/TakeFileFailure.h"
#include "Recording/Takes/TakeName.h"
#include "Screens/Toast.h"
#include "Sound/FileUtils.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"

#include "foundation/DateFormatter.h"
#include "ui/Label.h"

#include <algorithm>
#include <filesystem>

namespace tessaly {

namespace {

// Compares byte for byte, so the case must match exactly; an empty `end` matches any text.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Uses the error_code overload, so a path that cannot be checked counts as no folder instead of
// throwing.
bool isFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

} // namespace

// The list is read before emptyLabel_ exists; showEmptyLabelIfEmpty skips a null label, and it
// runs again once the label is made.
RecordingsView::RecordingsView(ui::Rect frame) : MenuScreenView(frame, pageTitle) {
    reloadRecordings();

    const double header = Settings::headerHeight();
    // The list fills the frame below the header; with a 320 by 568 frame and a 64 header it is (0,
    // 64, 320, 504).
    const ui::Rect listFrame(0, header, frame.width(), frame.height() - header);
    tableView_ = std::make_shared<ui::TableView>(listFrame);
    tableView_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    // Registered before any dequeue, so cellForRowAt can ask for cells by this identifier.
    tableView_->registerCell<RecordingCell>(RecordingCell::identifier);
    addSubview(tableView_);

    emptyLabel_ = std::make_shared<ui::Label>(listFrame);
    emptyLabel_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    emptyLabel_->setText(emptyText);
    emptyLabel_->setTextAlignment(ui::TextAlignment::center);
    emptyLabel_->setNumberOfLines(0);
    emptyLabel_->setTextColor(ui::Color::systemGray2());
    // The label lies over the table and takes no touches.
    emptyLabel_->setUserInteractionEnabled(false);
    addSubview(emptyLabel_);
    showEmptyLabelIfEmpty();

    // One formatter for every row, stored as const so the rows can share it.
    auto formatter = std::make_shared<foundation::DateFormatter>();
    formatter->setDateStyle(foundation::DateFormatterStyle::mediumStyle);
    formatter->setTimeStyle(foundation::DateFormatterStyle::shortStyle);
    dateFormatter_ = formatter;
}

void RecordingsView::setUp() {
    MenuScreenView::setUp();
    // The table holds the page through the shared pointer sharedAs gives, so this happens once the
    // page is owned rather than in the constructor.
    auto self = sharedAs<RecordingsView>();
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
}

void RecordingsView::showEmptyLabelIfEmpty() {
    if (emptyLabel_) emptyLabel_->setHidden(!recordings_.empty());
}

void RecordingsView::reloadRecordings() {
    recordings_.clear();
    // While the folder is read the list is empty, so the hint shows until the listing is in.
    showEmptyLabelIfEmpty();
    // A listing and a look at each file's type and date: the events wait until a row shows.
    for (const auto& path : FileUtils::contentsOfDirectory(documentsPath())) {
        if (!endsWith(path, takeFileExtension) || isFolder(path)) continue;
        // The playing take is kept as the same object, so its row keeps showing the playback in
        // progress instead of a fresh, unread copy.
        if (Recording::playing && Recording::playing->url == path)
            recordings_.push_back(Recording::playing);
        else
            recordings_.push_back(Recording::listed(path, Recording::fileDate(path)));
    }
    // Stable and by descending date: newest first, and takes of equal date keep the listing's
    // order.
    std::stable_sort(recordings_.begin(), recordings_.end(),
                     [](const auto& a, const auto& b) { return a->date > b->date; });
    showEmptyLabelIfEmpty();
}

int RecordingsView::numberOfRowsInSection(ui::TableView&, int) {
    return int(recordings_.size());
}

std::shared_ptr<ui::TableViewCell> RecordingsView::cellForRowAt(ui::TableView& table,
                                                                const ui::IndexPath& indexPath) {
    auto cell = std::static_pointer_cast<RecordingCell>(
        table.dequeueReusableCell(RecordingCell::identifier, indexPath));
    // A failed dequeue yields no cell rather than a cast of nothing.
    if (!cell) return nullptr;
    cell->setDateFormatter(dateFormatter_);
    // The row is within recordings_ because the table's row count comes from
    // numberOfRowsInSection.
    cell->setRecording(recordings_[size_t(indexPath.row())]);
    cell->setDelegate(sharedAs<RecordingsView>());
    // Either look refreshes the row from its take.
    if (expandedRow_ == indexPath.row())
        cell->expand(false);
    else
        cell->collapse(false);
    return cell;
}

// Only the expanded row is 140 high; every other row is 60.
std::optional<double> RecordingsView::heightForRowAt(ui::TableView&, const ui::IndexPath& indexPath) {
    return expandedRow_ == indexPath.row() ? RecordingCell::expandedHeight : RecordingCell::collapsedHeight;
}

void RecordingsView::didSelectRowAt(ui::TableView&, const ui::IndexPath& indexPath) {
    toggleRow(indexPath.row());
}

// A tap on the expanded row collapses it; a tap elsewhere expands that row and collapses the
// previous one. E.g. with row 2 expanded, a tap on 5 expands 5 and collapses 2; a second tap on 5
// leaves none expanded and collapses 5.
void RecordingsView::toggleRow(int row) {
    const auto old = expandedRow_;
    expandedRow_ = old == row ? std::nullopt : std::optional<int>(row);
    updateExpandedRows(old == row ? std::optional<int>(row) : old);
}

void RecordingsView::updateExpandedRows(std::optional<int> oldRow) {
    // cellForRow gives no cell for a row off screen; such rows take their look when cellForRowAt
    // configures them.
    auto cellAt = [this](int row) {
        return std::static_pointer_cast<RecordingCell>(tableView_->cellForRow(ui::IndexPath::forRow(row)));
    };
    if (oldRow)
        if (auto cell = cellAt(*oldRow)) cell->collapse(true);
    if (expandedRow_)
        if (auto cell = cellAt(*expandedRow_)) cell->expand(true);
    // The empty update pair makes the table ask heightForRowAt again and animate the heights.
    tableView_->beginUpdates();
    tableView_->endUpdates();
}

// The expanded row cannot be swiped for deletion.
bool RecordingsView::canEditRowAt(ui::TableView&, const ui::IndexPath& indexPath) {
    return expandedRow_ != indexPath.row();
}

std::vector<ui::TableViewRowAction> RecordingsView::editActionsForRowAt(ui::TableView&,
                                                                        const ui::IndexPath& indexPath) {
    if (indexPath.row() < 0 || size_t(indexPath.row()) >= recordings_.size()) return {};
    // The action holds the page weakly and the take itself, so it deletes that take even if rows
    // have moved since; deleteRecording finds it again by object or path.
    std::weak_ptr<RecordingsView> weak = sharedAs<RecordingsView>();
    auto take = recordings_[size_t(indexPath.row())];
    return {{deleteActionTitle, [weak, take](const ui::IndexPath&) {
                 if (auto page = weak.lock()) page->deleteRecording(take);
             }}};
}

void RecordingsView::deleteRecording(const std::shared_ptr<Recording>& take) {
    // A copy: the caller's may be the list's own, which goes below.
    const auto recording = take;
    const auto listed = std::find_if(recordings_.begin(), recordings_.end(), [&](const auto& other) {
        return other == recording || other->url == recording->url;
    });
    if (listed == recordings_.end()) return;
    // The file goes first: on failure the list and table stay as they were.
    if (const auto error = recording->deleteFile()) {
        Toast::show("Unable to delete \u201C" + recording->name() +
                    "\u201D: " + takeFileFailureReason(error));
        return;
    }
    // The row index is taken before the erase invalidates `listed`.
    const int row = int(listed - recordings_.begin());
    // The erase and deleteRows share one update block, so the row count the table sees matches the
    // deletion.
    tableView_->beginUpdates();
    recordings_.erase(listed);
    showEmptyLabelIfEmpty();
    tableView_->deleteRows({ui::IndexPath::forRow(row)});
    tableView_->endUpdates();
    // The expanded row collapses; when a row above it went, its cell has moved up by one.
    auto old = expandedRow_;
    if (old && *old > row) --*old;
    if (old == row) old.reset();
    // Cleared before the update, so nothing expands. E.g. with row 4 expanded, deleting row 1
    // collapses the cell now at row 3; deleting row 4 itself collapses nothing.
    expandedRow_.reset();
    updateExpandedRows(old);
}

} // namespace tessaly
