#pragma once

#include "Keyboard/Direction.h"
#include "Keyboard/Key.h"
#include "Keyboard/KeyView.h"
#include "Sound/KeyLabelType.h"
#include "ui/View.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessaly {

class Instrument;
class KeyboardView;

// Posted with a row as object whenever a row's position changes through its own offset setter
// or is moved by the main view.
inline const std::string keyboardViewDidScrollNotification = "keyboardViewDidScroll";
// User-defaults keys of saved row offsets begin with this.
inline const std::string keyboardOffsetKeyPrefix = "keyboard_offset_";

// The limits of a row's x: it lies within them when x <= -min and x + max >= the visible width.
struct ScrollRange {
    double min = 0;
    double max = 0;
    bool operator==(const ScrollRange&) const = default;
};

// Told when a row moves by its own dragging or snapping.
class KeyboardViewDelegate {
public:
    virtual ~KeyboardViewDelegate() = default;
    virtual void keyboardViewDidScrollBy(KeyboardView& row, double dx) = 0;
};

// One scrollable row of keys as wide as the instrument's whole range; its frame's x is the
// scroll position (0 with the lowest key at the left edge, negative when moved left). It gets
// touches only from the main view.
class KeyboardView : public ui::View {
public:
    // Makes a row at its saved position with the key views on screen; the rest follow 0.4 s later.
    static std::shared_ptr<KeyboardView> make(std::shared_ptr<Instrument> instrument,
                                              KeyLabelType keyLabelType, int row, ui::Rect frame);

    const double keyShakeThreshold = 7;
    std::weak_ptr<KeyboardViewDelegate> delegate;
    double whiteKeyWidth = 0;
    std::shared_ptr<Instrument> instrument;
    bool scrollWithFinger = true;
    bool isDragging = false;
    ScrollRange scrollRange;
    // The latest touch that pressed a key of this row: only it can drag the row.
    std::weak_ptr<ui::Touch> firstTouch;
    std::vector<std::shared_ptr<Key>> keys;
    std::map<int, std::shared_ptr<KeyView>> keyViews;
    KeyLabelType keyLabelType;
    // By note number: the anchor of the key wobble, in the row's coordinates.
    std::map<int, ui::Point> touchesBeganPosition;
    int row = 0;

    double keyPosition(int note) const;
    void makeKeys();
    void makeKeyViews();
    void addKeyView(const std::shared_ptr<Key>& key, int index, double x);
    // Moves the row to x, saves the offset and announces the move; with notify, the delegate is told.
    void setOffset(bool notify, double x);
    void snapToKey(Direction direction);
    // The offset in white keys (-x / whiteKeyWidth).
    double offset() const;
    double savedOffset() const;
    double defaultOffset() const;
    std::string offsetDefaultsKey() const;
    // Stores the current offset under the row's key and posts the scroll notification.
    void saveOffsetAndAnnounce();
    // Beyond the left limit (x > -min) or the right one (x + max < the superview's width).
    bool isBeyondLimits() const;
    // The key view under a point of the row's coordinates, black keys widened by 0.2 of their
    // width on each side.
    std::shared_ptr<KeyView> keyViewAt(ui::Point point) const;
    // "KeyboardView #row, offset = n".
    std::string description() const;

    void layoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, ui::Event* event) override;

    // Only make() can build the key that this constructor asks for.
    class Token {
        friend class KeyboardView;
        Token() = default;
    };
    KeyboardView(Token, std::shared_ptr<Instrument> instrument, KeyLabelType keyLabelType, int row,
                 ui::Rect frame);

private:
    double dragStep(ui::Touch& touch, const ui::Event& event);
    void wobble(ui::Touch& touch, double dx);
    void glide(const std::shared_ptr<ui::Touch>& touch);
};

// The wobble of a key turned by a sideways amount s, for a key h high.
ui::AffineTransform keyWobble(double s, double h);

// How many rows the settings ask for, and the white keys they show on screen: at least 1 each.
long long rowCountSetting();
long long whiteKeysOnScreenSetting();

} // namespace tessaly
