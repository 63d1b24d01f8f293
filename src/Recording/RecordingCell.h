#pragma once

#include "Recording/Takes/TakeEventsReader.h"
#include "Recording/Timeline.h"

#include "foundation/NotificationCenter.h"
#include "ui/TableView.h"

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class DateFormatter;
}
namespace ui {
class Button;
class Label;
class TapGestureRecognizer;
} // namespace ui

namespace tessaly {

class OpenWithMenu;
class Recording;
class SeparatorView;

class RecordingCellDelegate {
public:
    virtual ~RecordingCellDelegate() = default;
    // The user confirmed that the take is to go, file and row.
    virtual void deleteRecording(const std::shared_ptr<Recording>& recording) = 0;
};

// One row of the Recordings page: the take's name, date and length with a big play button;
// expanded, a small play button, the seek bar, and buttons to share, rename and delete the take.
// While its take plays it refreshes itself every 1/60 s. A take listed without its events has
// them read when the row shows it (or when it is played), and shows its length once they are in.
class RecordingCell : public ui::TableViewCell, public TimelineDelegate {
public:
    inline static const std::string identifier = "RecordingCell";
    static constexpr double collapsedHeight = 60;
    static constexpr double expandedHeight = 140;
    static constexpr double leftInset = 26;
    static constexpr double lookDuration = 0.2;
    static constexpr double refreshInterval = 1.0 / 60;
    static constexpr double highlightAlpha = 0.1;
    static constexpr double highlightDuration = 0.3;

    explicit RecordingCell(ui::Rect frame = {0, 0, 320, 44});
    ~RecordingCell() override;

    const std::shared_ptr<Recording>& recording() const { return recording_; }
    // The take this row shows; one whose events are not read yet has them read now.
    void setRecording(std::shared_ptr<Recording> recording);
    void setDelegate(const std::shared_ptr<RecordingCellDelegate>& delegate) { delegate_ = delegate; }
    // The page's formatter, shared by its rows; a row without one makes its own.
    void setDateFormatter(std::shared_ptr<const foundation::DateFormatter> formatter);

    virtual void expand(bool animated);
    virtual void collapse(bool animated);
    // Everything shown again from the take.
    virtual void updateUI();
    // The desktop's "Open With" menu for the take's file, on `sender`.
    virtual void share(ui::View& sender);
    // Asks for a new name.
    virtual void rename();

    void playButtonTouched();
    void deleteButtonTouched();
    void timelineDidSeek(double seconds) override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<ui::Label>& durationLabel() const { return durationLabel_; }
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    const std::shared_ptr<ui::Button>& smallPlayButton() const { return smallPlayButton_; }
    const std::shared_ptr<Timeline>& timeline() const { return timeline_; }
    const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<ui::Button>& renameButton() const { return renameButton_; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<OpenWithMenu>& openWithMenu() const { return openWithMenu_; }

    void setHighlighted(bool highlighted, bool animated) override;
    void prepareForReuse() override;

private:
    void build();
    // Actions and observers hold the cell weakly; they are made once it is owned.
    void connect();
    bool isExpandedLook() const;
    void scheduleRefresh();
    void showLook(bool expanded, bool animated);
    void settleLook();
    void setClipping(bool on);
    // The controls that only the expanded look shows.
    std::array<ui::View*, 6> expandedControls() const;
    // Where playback is, in seconds from the take's first event, within the take.
    double playbackOffset() const;

    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> dateLabel_;
    std::shared_ptr<ui::Label> durationLabel_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::Button> smallPlayButton_;
    std::shared_ptr<Timeline> timeline_;
    std::shared_ptr<SeparatorView> middleHairline_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<ui::Button> renameButton_;
    std::shared_ptr<ui::Button> deleteButton_;
    std::shared_ptr<SeparatorView> bottomHairline_;
    std::shared_ptr<ui::TapGestureRecognizer> titleTap_;

    std::weak_ptr<RecordingCellDelegate> delegate_;
    std::shared_ptr<Recording> recording_;
    std::shared_ptr<const foundation::DateFormatter> dateFormatter_;
    std::shared_ptr<OpenWithMenu> openWithMenu_;
    // The read of the take's events this row waits for, and the one a play waits for.
    std::shared_ptr<TakeEventsReader::Request> eventsRequest_;
    std::shared_ptr<TakeEventsReader::Request> playRequest_;
    std::vector<foundation::NotificationCenter::ObserverToken> observers_;
    bool refreshScheduled_ = false;
    unsigned lookChanges_ = 0;
    // What the date and title labels were last given, so a refresh redoes neither when they stay.
    std::optional<std::chrono::system_clock::time_point> shownDate_;
    std::string fittedTitle_;
    double fittedWidest_ = -1;
    double fittedWidth_ = 0;
};

} // namespace tessaly
