#pragma once

#include "desktop/DesktopApplications.h"
#include "ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Label;
class ScrollView;
} // namespace ui

namespace tessaly {

class MenuButton;

// The desktop's "Open With" menu for a take's file, anchored on the button that opened it: the
// applications the desktop registers for MIDI files, then "Show in Files". A choice, or a tap
// anywhere outside the menu, closes it; a failure to open says why in a toast.
class OpenWithMenu : public ui::View {
public:
    inline static const std::string contentType = "audio/midi";
    inline static const std::string noApplicationText = "No application opens MIDI files";
    inline static const std::string showInFilesTitle = "Show in Files";
    // Our own desktop entry takes MIDI files too, to import them: it is not offered here.
    inline static const std::string ownApplicationId = "tessaly.desktop";
    static constexpr double width = 280;
    static constexpr double rowHeight = 40;
    static constexpr double titleHeight = 36;
    static constexpr double anchorGap = 4;
    static constexpr double windowMargin = 8;
    static constexpr double fadeDuration = 0.2;

    // Over the whole key window, the menu beside `anchor`; null without a key window.
    static std::shared_ptr<OpenWithMenu> show(const std::string& path, ui::View& anchor);

    OpenWithMenu(ui::Rect frame, std::string path, std::vector<desktop::DesktopApplication> applications);

    const std::string& path() const { return path_; }
    const std::vector<desktop::DesktopApplication>& applications() const { return applications_; }
    // The applications' rows, then "Show in Files".
    const std::vector<std::shared_ptr<MenuButton>>& rows() const { return rows_; }
    const std::shared_ptr<ui::View>& panel() const { return panel_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    // Shown instead of applications when there are none.
    const std::shared_ptr<ui::Label>& emptyLabel() const { return emptyLabel_; }

    // Opens the file with application `index` and closes the menu.
    void openWith(size_t index);
    // Shows the file in the file manager and closes the menu.
    void showInFiles();
    // Fades out and leaves the window.
    void dismiss();

    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;

private:
    void build();
    void connect();
    // Puts the panel below the anchor, or above it when there is no room below, inside the window.
    void place(ui::Rect anchor);

    std::string path_;
    std::vector<desktop::DesktopApplication> applications_;
    std::shared_ptr<ui::View> panel_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> emptyLabel_;
    std::shared_ptr<ui::ScrollView> list_;
    std::vector<std::shared_ptr<MenuButton>> rows_;
    bool dismissed_ = false;
};

} // namespace tessaly
