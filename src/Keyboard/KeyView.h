#pragma once

#include "Keyboard/Key.h"
#include "Keyboard/KeyDrawing/KeyImageName.h"
#include "Sound/KeyLabelType.h"
#include "ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Image;
class ImageView;
class Touch;
} // namespace ui

namespace tessaly {

// One piano key of a keyboard row, drawn from the key images: starts its note when pressed and
// stops it when released, and carries the optional note-name label.
class KeyView : public ui::View {
public:
    KeyView(std::shared_ptr<Key> key, KeyLabelType keyLabelType, double whiteKeyWidth, double rowHeight);

    std::shared_ptr<Key> key;
    // The touch that pressed the key last; cleared on release.
    std::weak_ptr<ui::Touch> touch;
    // White key: the upper part, as high as a black key; black key: the whole key.
    std::shared_ptr<ui::ImageView> topImageView;
    // White key: the lower part; black key: none.
    std::shared_ptr<ui::ImageView> bottomImageView;
    std::shared_ptr<ui::Image> normalTopImage, normalBottomImage, pressedTopImage, pressedBottomImage;
    std::shared_ptr<ui::View> octaveView;
    KeyLabelType keyLabelType;
    // Absolute time of the latest press; 0 until pressed.
    double pressTime = 0;

    // Class-wide values other parts read.
    static inline double blackKeyHeight = 0;    // row height × 0.57, set by every key view made
    static inline double labelTop = 0;          // resting y of labels
    static inline double lastPressTime = 0;     // time of the latest key press
    static inline double previousPressTime = 0; // time of the key press before the latest
    // Tests start from zero.
    static void resetClassValues();

    bool isBlack() const;
    ui::Size keySize(double whiteKeyWidth, double rowHeight) const;
    void loadImages();
    std::shared_ptr<ui::View> makeLabelView(KeyLabelType type);
    void addLabel();
    // Velocity 0 shows the press without sounding the note.
    void press(const std::shared_ptr<ui::Touch>& touch, double velocity);
    // Leaves the note sounding while the sustain pedal is held.
    void release();
    void showNormalLook();
};

} // namespace tessaly
