/*
 * A table row shows one recorded take. In the collapsed look it has the title, date, length and a
 * big play button. The expanded look adds a small play button, a timeline and share, rename and
 * delete buttons. setRecording wires the controls and play notifications on first use, then
 * requests the take's events. updateUI is the single refresh path for labels, title width, play
 * images and timeline, and while the take plays it repeats itself through scheduleRefresh. expand
 * and collapse go through showLook; the duration label's alpha serves as the look flag, and
 * settleLook hides or shows the expanded controls and drops clipping.
 */
#include "Recording/RecordingCell.h"

#include "Recording/OpenWithMenu.h"
#include "Recording/TakeNameAlert.h"
#include "Recording/Takes/FormatDuration.h"
#include "Recording/Takes/Recording.h"
#include "Recording/Takes/TakeFileFailure.h"
#include "Screens/DarknessView.h"
#include "Screens/MenuButton.h"
#include "Screens/SeparatorView.h"
#include "Screens/Toast.h"
#include "Screens/Utilities/ViewUtilities.h"
#include "Support/SystemUtils.h"

#include "foundation/Clock.h"
#include "foundation/DateFormatter.h"
#include "foundation/DispatchQueue.h"
#include "ui/Appearance.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/TextField.h"

#include <algorithm>

namespace tessaly {

namespace {

const std::string playBigImage = "PlayBigButton";
const std::string pauseBigImage = "PauseBigButton";
const std::string playImage = "PlayButton";
const std::string pauseImage = "PauseButton";
const std::string shareImage = "ShareButton";
const std::string deleteImage = "DeleteButton";
const std::string renameTitle = "Rename";

constexpr double bigButtonWidth = 70;
constexpr double titleTop = 6;
constexpr double titleHeight = 25;
constexpr double titleFontSize = 16;
constexpr double dateTop = 34;
constexpr double dateHeight = 20;
constexpr double dateFontSize = 11;
constexpr double durationFontSize = 16;
constexpr double smallButtonSize = 56;
constexpr double seekBarHeight = 40;
constexpr double buttonRowHeight = 40;
constexpr double renameFontSize = 15;
// Room the title leaves: on the right of the expanded row, and beside the big button collapsed.
constexpr double expandedTitleMargin = 52;
constexpr double collapsedTitleMargin = 70;
// Extra points added to the title's measured width in updateUI.
constexpr double titleSlack = 3;

const ui::AnimationOptions highlightOptions = ui::allowUserInteraction | ui::beginFromCurrentState;

std::shared_ptr<ui::Button> imageButton(const std::string& image, ui::Rect frame, unsigned autoresizing) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setImage(ui::Image::named(image));
    button->setAutoresizingMask(autoresizing);
    return button;
}

std::shared_ptr<ui::Label> label(ui::Rect frame, ui::Font font, ui::Color color, ui::TextAlignment alignment,
                                 unsigned autoresizing) {
    auto made = std::make_shared<ui::Label>(frame);
    made->setFont(font);
    made->setTextColor(color);
    made->setTextAlignment(alignment);
    made->setAutoresizingMask(autoresizing);
    return made;
}

// Used only when no formatter was set before the first updateUI.
std::shared_ptr<const foundation::DateFormatter> mediumDateShortTime() {
    auto formatter = std::make_shared<foundation::DateFormatter>();
    formatter->setDateStyle(foundation::DateFormatterStyle::mediumStyle);
    formatter->setTimeStyle(foundation::DateFormatterStyle::shortStyle);
    return formatter;
}

} // namespace

// The constructor only builds the subviews; handlers and observers are wired on the first
// setRecording.
RecordingCell::RecordingCell(ui::Rect frame) : ui::TableViewCell(frame) {
    build();
}

RecordingCell::~RecordingCell() {
    // Each token removed here was added in connect.
    for (auto token : observers_)
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

void RecordingCell::build() {
    auto& content = *contentView();
    // Frames come from the sizes at construction; later size changes are left to each view's
    // autoresizing mask.
    const double wc = content.bounds().width(), hc = content.bounds().height();
    const double wcell = bounds().width();
    const double l = leftInset, h = SeparatorView::hairlineWidth();

    playButton_ = imageButton(playBigImage, {wc - bigButtonWidth, 0, bigButtonWidth, collapsedHeight},
                              ui::flexibleLeftMargin | ui::flexibleBottomMargin);
    content.addSubview(playButton_);

    // For example, a content width of 375 and a left inset of 16 give 375 − 16 − 70 − 70 = 219.
    const double titleWidth = wc - l - bigButtonWidth - collapsedTitleMargin;
    titleLabel_ = label({l, titleTop, titleWidth, titleHeight}, ui::Font::systemFont(titleFontSize),
                        MenuButton::titleColor(), ui::TextAlignment::left,
                        ui::flexibleWidth | ui::flexibleBottomMargin);
    // The title ignores touches until showLook enables them in the expanded look.
    titleLabel_->setUserInteractionEnabled(false);
    content.addSubview(titleLabel_);

    dateLabel_ = label({l, dateTop, titleWidth, dateHeight}, ui::Font::systemFont(dateFontSize),
                       ui::Color::systemGray2(), ui::TextAlignment::left,
                       ui::flexibleWidth | ui::flexibleBottomMargin);
    content.addSubview(dateLabel_);

    // The length label fills the gap from the title's right end to the big button and is
    // right-aligned.
    const double durationX = l + titleWidth;
    durationLabel_ = label({durationX, 0, wc - durationX - bigButtonWidth, collapsedHeight},
                           ui::Font::monospacedDigitSystemFont(durationFontSize), MenuButton::titleColor(),
                           ui::TextAlignment::right, ui::flexibleLeftMargin | ui::flexibleBottomMargin);
    content.addSubview(durationLabel_);

    const double dateBottom = dateTop + dateHeight;
    smallPlayButton_ = imageButton(playImage, {l - 20, dateBottom - 7, smallButtonSize, smallButtonSize},
                                   ui::flexibleRightMargin | ui::flexibleBottomMargin);
    // Disabled until showLook turns on the expanded look.
    smallPlayButton_->setEnabled(false);
    content.addSubview(smallPlayButton_);

    const double smallRight = smallPlayButton_->frame().maxX();
    // The timeline starts 10 points left of the small button's right edge and ends 20 points
    // before the cell's right edge; it measures from the cell's width, not the content view's.
    timeline_ = std::make_shared<Timeline>(
        ui::Rect(smallRight - 10, dateBottom, wcell - 20 - smallRight + 10, seekBarHeight));
    timeline_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleBottomMargin);
    content.addSubview(timeline_);

    const double seekBottom = timeline_->frame().maxY();
    // The hairline's bottom lies 3 points below the timeline.
    middleHairline_ = std::make_shared<SeparatorView>(ui::Rect(l, seekBottom + 3 - h, wc - l, h));
    middleHairline_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleBottomMargin);
    content.addSubview(middleHairline_);

    shareButton_ = imageButton(shareImage, {l - 18, seekBottom + 4, smallButtonSize, buttonRowHeight},
                               ui::flexibleRightMargin | ui::flexibleBottomMargin);
    content.addSubview(shareButton_);

    renameButton_ = std::make_shared<ui::Button>(ui::Rect(l + 55, seekBottom + 6, 80, 38));
    renameButton_->setTitle(renameTitle);
    renameButton_->setTitleColor(ui::Appearance::tintColor());
    renameButton_->setTitleColor(ui::Appearance::tintColor().withAlpha(0.3), ui::controlStateHighlighted);
    renameButton_->titleLabel()->setFont(ui::Font::systemFont(renameFontSize));
    renameButton_->setAutoresizingMask(ui::flexibleRightMargin | ui::flexibleBottomMargin);
    content.addSubview(renameButton_);

    // The delete button sits 37 points left of the timeline's right end, so both keep pace as the
    // width changes.
    deleteButton_ = imageButton(
        deleteImage, {timeline_->frame().maxX() - 37, seekBottom + 4, smallButtonSize, buttonRowHeight},
        ui::flexibleLeftMargin | ui::flexibleBottomMargin);
    content.addSubview(deleteButton_);

    // A flexible top margin keeps the hairline on the row's bottom edge as the row's height
    // changes.
    bottomHairline_ = std::make_shared<SeparatorView>(ui::Rect(l, hc - h, wc - l, h));
    bottomHairline_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleTopMargin);
    content.addSubview(bottomHairline_);

    // Applies the look that isExpandedLook reads from the duration label, hiding or showing the
    // expanded controls.
    settleLook();
}

void RecordingCell::connect() {
    // Handlers and observers capture a weak pointer, so they never keep a released row alive.
    std::weak_ptr<RecordingCell> weak = sharedAs<RecordingCell>();
    auto target = sharedAs<RecordingCell>();
    // Both play buttons share one handler.
    auto play = [weak](ui::Control&, ui::Event*) {
        if (auto cell = weak.lock()) cell->playButtonTouched();
    };
    playButton_->addTarget(target, play, ui::touchUpInside);
    smallPlayButton_->addTarget(target, play, ui::touchUpInside);
    shareButton_->addTarget(
        target,
        [weak](ui::Control& sender, ui::Event*) {
            if (auto cell = weak.lock()) cell->share(sender);
        },
        ui::touchUpInside);
    renameButton_->addTarget(
        target,
        [weak](ui::Control&, ui::Event*) {
            if (auto cell = weak.lock()) cell->rename();
        },
        ui::touchUpInside);
    deleteButton_->addTarget(
        target,
        [weak](ui::Control&, ui::Event*) {
            if (auto cell = weak.lock()) cell->deleteButtonTouched();
        },
        ui::touchUpInside);
    titleTap_ = std::make_shared<ui::TapGestureRecognizer>(target, [weak](ui::GestureRecognizer& tap) {
        // The rename runs only when the tap ends.
        if (auto cell = weak.lock(); cell && tap.state() == ui::GestureRecognizer::State::ended)
            cell->rename();
    });
    titleLabel_->addGestureRecognizer(titleTap_);
    // The row acts as the timeline's delegate.
    timeline_->setDelegate(target);
    // Every row refreshes whenever any take starts, stops or ends.
    for (const char* name : {recordingStartedPlaying, recordingStoppedPlaying, recordingDidPlayToEnd})
        observers_.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [weak](const foundation::Notification&) {
                // A row that shows no take skips the refresh.
                if (auto cell = weak.lock(); cell && cell->recording_) cell->updateUI();
            }));
}

void RecordingCell::setRecording(std::shared_ptr<Recording> recording) {
    // An empty observer list marks a row that has never been wired, so a reused row is not wired
    // twice.
    if (observers_.empty()) connect();
    // Drops the pending play request of the previous take before the row switches takes.
    playRequest_.reset();
    recording_ = std::move(recording);
    std::weak_ptr<RecordingCell> weak = sharedAs<RecordingCell>();
    // Replacing eventsRequest_ drops any earlier request; when the events arrive the row
    // refreshes.
    eventsRequest_ = TakeEventsReader::request(recording_, [weak] {
        if (auto cell = weak.lock()) cell->updateUI();
    });
}

void RecordingCell::setDateFormatter(std::shared_ptr<const foundation::DateFormatter> formatter) {
    // A new formatter clears shownDate_, so the next updateUI formats the date again.
    if (formatter == dateFormatter_) return;
    dateFormatter_ = std::move(formatter);
    shownDate_.reset();
}

void RecordingCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // Releases the pending event and play requests before the row shows another take.
    eventsRequest_.reset();
    playRequest_.reset();
}

bool RecordingCell::isExpandedLook() const {
    // Any alpha other than 1, including the moment the change sets it to 0, counts as the expanded
    // look.
    return durationLabel_->alpha() != 1;
}

void RecordingCell::expand(bool animated) {
    showLook(true, animated);
}

void RecordingCell::collapse(bool animated) {
    showLook(false, animated);
}

void RecordingCell::showLook(bool expanded, bool animated) {
    auto change = [this, expanded] {
        playButton_->setAlpha(expanded ? 0 : 1);
        smallPlayButton_->setEnabled(expanded);
        durationLabel_->setAlpha(expanded ? 0 : 1);
        if (recording_) updateUI();
    };
    // Each look change takes a number; a delayed settle runs only if no later change came, so
    // quick toggles never settle a stale look.
    const unsigned lookChange = ++lookChanges_;
    if (animated) {
        // While the look changes and the table moves the rows to their new heights, the row clips
        // its controls to its bounds; it settles once the table is done.
        setClipping(true);
        // The expanded controls show during the move so they can appear or slide away, while
        // clipping keeps them inside the row.
        for (auto* control : expandedControls())
            control->setHidden(false);
        ui::View::animate(lookDuration, change);
        std::weak_ptr<RecordingCell> weak = sharedAs<RecordingCell>();
        // Waits the table's update duration, then settles the look.
        delay(ui::TableView::updateDuration, foundation::DispatchQueue::main(), [weak, lookChange] {
            if (auto cell = weak.lock(); cell && cell->lookChanges_ == lookChange) cell->settleLook();
        });
    } else {
        ui::View::performWithoutAnimation(change);
        settleLook();
    }
    // A tap on the title renames the take, in the expanded look only.
    titleLabel_->setUserInteractionEnabled(expanded);
}

// Below the collapsed height lie the controls of the expanded look. At rest, a collapsed row hides
// them and an expanded row holds them all, so nothing reaches beyond the row and it needs no clip:
// a clip would cost a layer of its own in every frame that draws the row off whole pixels, which is
// every frame of a scroll.
void RecordingCell::settleLook() {
    setClipping(false);
    const bool expanded = isExpandedLook();
    // The collapsed look hides all six controls; the expanded look shows them.
    for (auto* control : expandedControls())
        control->setHidden(!expanded);
}

void RecordingCell::setClipping(bool on) {
    setClipsToBounds(on);
    contentView()->setClipsToBounds(on);
}

std::array<ui::View*, 6> RecordingCell::expandedControls() const {
    return {smallPlayButton_.get(), timeline_.get(),     middleHairline_.get(),
            shareButton_.get(),     renameButton_.get(), deleteButton_.get()};
}

double RecordingCell::playbackOffset() const {
    const auto& take = *recording_;
    // A take that is not at any event, or has none, shows position 0.
    if (!take.currentEvent || take.events.empty()) return 0;
    // Times of a loaded take count from the file's start: the shown time counts from its first
    // note, as its length does, so a take whose first note comes late ends at its end.
    const double played = take.currentEvent->timestamp - take.events.front().timestamp +
                          (foundation::now() - take.currentEventPlayTimestamp);
    return std::clamp(played, 0.0, take.duration());
}

void RecordingCell::updateUI() {
    if (!recording_) return;
    const auto& take = *recording_;
    titleLabel_->setText(take.name());
    // The default formatter is built on the first refresh that finds none.
    if (!dateFormatter_) dateFormatter_ = mediumDateShortTime();
    // The date is formatted again only when it changes.
    if (take.date != shownDate_) {
        shownDate_ = take.date;
        dateLabel_->setText(dateFormatter_->string(take.date));
    }
    // The length shows once the take's events are read.
    durationLabel_->setText(take.eventsRead ? formatDuration(take.duration()) : "");

    const double width = contentView()->bounds().width();
    // The expanded title can run to 52 points short of the right edge; collapsed, it also leaves
    // room for the inset and the big button.
    const double widest = isExpandedLook()
                              ? width - expandedTitleMargin
                              : width - leftInset - playButton_->bounds().width() - collapsedTitleMargin;
    const ui::Rect title = titleLabel_->frame();
    // Measured again only when the title or its room changed: a row refreshes 60 times a second.
    if (titleLabel_->text() != fittedTitle_ || widest != fittedWidest_) {
        fittedTitle_ = titleLabel_->text();
        fittedWidest_ = widest;
        // Example: text that measures 120 wide gets 123, and the frame below is never wider than
        // widest.
        fittedWidth_ = titleLabel_->sizeThatFits({widest, title.height()}).width + titleSlack;
    }
    titleLabel_->setFrame({title.origin.x, title.origin.y, std::min(fittedWidth_, widest), title.height()});

    // While the take plays, the images show pause and another refresh is booked, so updates
    // continue until isPlaying turns false.
    if (take.isPlaying) {
        playButton_->setImage(ui::Image::named(pauseBigImage));
        smallPlayButton_->setImage(ui::Image::named(pauseImage));
        scheduleRefresh();
    } else {
        playButton_->setImage(ui::Image::named(playBigImage));
        smallPlayButton_->setImage(ui::Image::named(playImage));
    }
    // While the user drags the timeline, playback does not overwrite its position.
    if (!timeline_->isSeeking()) {
        timeline_->setOffset(playbackOffset());
        timeline_->setDuration(take.duration());
    }
}

// One refresh chain per row, however many places start it; it ends when the take stops.
void RecordingCell::scheduleRefresh() {
    // While a refresh is pending, more calls add nothing.
    if (refreshScheduled_) return;
    refreshScheduled_ = true;
    std::weak_ptr<RecordingCell> weak = sharedAs<RecordingCell>();
    delay(refreshInterval, foundation::DispatchQueue::main(), [weak] {
        auto cell = weak.lock();
        if (!cell) return;
        // The flag clears before updateUI, so that refresh can book the next one.
        cell->refreshScheduled_ = false;
        cell->updateUI();
    });
}

void RecordingCell::playButtonTouched() {
    if (!recording_) return;
    // Stop if playing, start if the events are read, cancel a pending request on a second press,
    // or else request the events and start when they arrive.
    if (recording_->isPlaying) {
        recording_->stopPlayback();
    } else if (recording_->eventsRead) {
        recording_->startPlayback();
    } else if (playRequest_) {
        // A second press before the events arrived takes the first back.
        playRequest_.reset();
    } else {
        std::weak_ptr<RecordingCell> weak = sharedAs<RecordingCell>();
        std::weak_ptr<Recording> take = recording_;
        playRequest_ = TakeEventsReader::request(recording_, [weak, take] {
            auto cell = weak.lock();
            auto played = take.lock();
            // The row may have been reused for another take, or the take released, before the
            // events arrived.
            if (!cell || !played || cell->recording_ != played) return;
            cell->playRequest_.reset();
            played->startPlayback();
            cell->updateUI();
        });
    }
    // The images flip at once rather than waiting for a notification.
    updateUI();
}

void RecordingCell::timelineDidSeek(double seconds) {
    if (!recording_) return;
    // The timeline counts from the first note, so its seconds are moved back to file time, e.g.
    // first note 2.0 + 3.0 → seek to 5.0.
    const double start = recording_->events.empty() ? 0 : recording_->events.front().timestamp;
    recording_->seek(start + seconds);
}

void RecordingCell::share(ui::View& sender) {
    if (!recording_) return;
    // Keeps the menu shown by this row.
    openWithMenu_ = OpenWithMenu::show(recording_->url, sender);
}

void RecordingCell::rename() {
    if (!recording_) return;
    auto alert = makeTakeNameAlert(recording_->name());
    std::weak_ptr<ui::TextField> field = alert->textFields().front();
    std::weak_ptr<RecordingCell> weak = sharedAs<RecordingCell>();
    // The save action holds the take itself, so the rename still applies to it if the row is
    // reused meanwhile.
    auto take = recording_;
    alert->addAction(
        {saveActionTitle, ui::AlertActionStyle::defaultStyle, [weak, field, take](const ui::AlertAction&) {
             const std::string oldName = take->name();
             auto text = field.lock();
             // A text field that is gone gives an empty name. Any error shows in a toast with the
             // name from before the save.
             if (const auto error = take->setName(text ? text->text() : ""))
                 Toast::show("Unable to rename \u201C" + oldName + "\u201D: " + takeFileFailureReason(error));
             // Only a row still showing the renamed take refreshes.
             if (auto cell = weak.lock(); cell && cell->recording_ == take) cell->updateUI();
         }});
    alert->addAction({cancelActionTitle, ui::AlertActionStyle::cancel, nullptr});
    present(alert);
}

void RecordingCell::deleteButtonTouched() {
    // Without a delegate to delete the take, no sheet is shown.
    if (!recording_ || delegate_.expired()) return;
    std::weak_ptr<RecordingCellDelegate> delegate = delegate_;
    auto take = recording_;
    showActionSheet(
        deleteRecordingQuestion, sharedView(), {cancelActionTitle, ui::AlertActionStyle::cancel, nullptr},
        {deleteActionTitle, ui::AlertActionStyle::destructive, [delegate, take](const ui::AlertAction&) {
             // The delegate does the deleting.
             if (auto page = delegate.lock()) page->deleteRecording(take);
         }});
}

void RecordingCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    auto& content = *contentView();
    auto overlay = darknessView(content);
    if (!highlighted) {
        // Unhighlighting with no overlay has nothing to fade.
        if (!overlay) return;
        // The completion removes the overlay only if it still exists; a new highlight may already
        // have removed it.
        std::weak_ptr<ui::View> fading = overlay;
        ui::View::animate(
            highlightDuration, 0, highlightOptions, [&] { overlay->setAlpha(0); },
            [fading](bool) {
                if (auto view = fading.lock()) view->removeFromSuperview();
            });
        return;
    }
    // Any earlier overlay goes first, so two never stack.
    if (overlay) overlay->removeFromSuperview();
    overlay = std::make_shared<ui::View>(content.bounds());
    overlay->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    overlay->setBackgroundColor(ui::Color::black().withAlpha(highlightAlpha));
    // Tagged with darknessViewTag so later calls can find it through darknessView.
    overlay->setTag(darknessViewTag);
    overlay->setAlpha(0);
    content.addSubview(overlay);
    // Without animation, the overlay shows at full strength at once.
    if (animated)
        ui::View::animate(highlightDuration, 0, highlightOptions, [&] { overlay->setAlpha(1); });
    else
        overlay->setAlpha(1);
}

} // namespace tessaly
