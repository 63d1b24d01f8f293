#pragma once

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Label;
class Window;
} // namespace ui

namespace tessaly {

// A short message on a translucent rounded panel that drops in at the top of the window,
// stays 3 s and leaves by itself or when tapped or swiped up. Error-like texts also give a
// haptic.
class Toast {
public:
    class View;

    // Main thread only.
    static void show(const std::string& text, std::optional<bool> haptic = std::nullopt);
    // From any thread: show on the main queue.
    static void showOnMain(const std::string& text, std::optional<bool> haptic = std::nullopt);

    // The haptic rule: asked for, or not refused and the text mentions "error"; always when it
    // mentions "unable" (case ignored).
    static bool wantsHaptic(const std::string& text, std::optional<bool> haptic);

    Toast() = delete;
};

class Toast::View : public ui::View {
public:
    explicit View(const std::string& text);

    const std::string& text() const { return text_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }

    void show(ui::Window& window);
    void hide();

private:
    void placeIn(const ui::Rect& area);
    // A tap or an upward swipe hides the panel.
    void attachHideGestures();

    std::string text_;
    std::shared_ptr<ui::Label> label_;
};

} // namespace tessaly
