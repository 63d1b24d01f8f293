#pragma once

#include "Recording/RecordingCell.h"
#include "Screens/MenuScreenView.h"

#include "ui/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class DateFormatter;
}
namespace ui {
class Label;
}

namespace tessaly {

class Recording;

// The page of saved takes, newest first. A tap on a row expands it to its playback controls (one
// row at a time); a swipe deletes a row that is not expanded; with no take, a hint says how to
// record one. The list is read when the page opens: the folder's entries and their dates. Each
// take's events are read off the main thread when its row first shows or is played.
class RecordingsView : public MenuScreenView,
                       public ui::TableViewDataSource,
                       public ui::TableViewDelegate,
                       public RecordingCellDelegate {
public:
    inline static const std::string pageTitle = "Recordings";
    inline static const std::string emptyText =
        "To start a new recording press \u201CRecord\u201D from the side menu.";

    explicit RecordingsView(ui::Rect frame);

    // The takes of the Documents folder: its ".mid" files (the case as written, no folders), newest
    // first by the file's date, equal dates in listing order; the take playing now stands for its
    // own file.
    virtual void reloadRecordings();
    // Removes the take's file and then its row; a take no longer listed is left alone, and a file
    // that cannot be removed keeps its row and says why in a toast.
    void deleteRecording(const std::shared_ptr<Recording>& recording) override;
    void toggleRow(int row);
    void updateExpandedRows(std::optional<int> oldRow);

    const std::vector<std::shared_ptr<Recording>>& recordings() const { return recordings_; }
    std::optional<int> expandedRow() const { return expandedRow_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::Label>& emptyLabel() const { return emptyLabel_; }

    // Table data source and delegate.
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& tableView,
                                                    const ui::IndexPath& indexPath) override;
    bool canEditRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::vector<ui::TableViewRowAction> editActionsForRowAt(ui::TableView& tableView,
                                                            const ui::IndexPath& indexPath) override;

protected:
    void setUp() override;

private:
    void showEmptyLabelIfEmpty();

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Label> emptyLabel_;
    std::vector<std::shared_ptr<Recording>> recordings_;
    std::optional<int> expandedRow_;
    std::shared_ptr<const foundation::DateFormatter> dateFormatter_;
};

} // namespace tessaly
