#pragma once

// Two rows of 88 keys built the way the keyboard builds its key views: a key view with a black
// background, grey-backed image views for the upper and lower part of a white key (one for a
// black key) showing the generated key images of the size that the black-key height picks, and a
// plain note label on every C. `step` plays one frame of a two-handed drag: both rows move, keys
// go down and up in turn on both rows, and the key under the dragging finger wobbles.

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bench {

class KeyboardScene {
public:
    KeyboardScene(ui::Window& window, double scale) {
        const ui::Rect wb = window.bounds();
        rowHeight_ = std::floor((wb.height() - gap) / 2);
        whiteWidth_ = wb.width() / 20;
        blackHeight_ = rowHeight_ * 0.57;
        suffix_ = sizeSuffix(blackHeight_ * scale);
        for (int r = 0; r < 2; ++r) {
            Row row;
            // Middle C at the left edge of the lower row, the upper row five white keys higher.
            double offset = -whiteWidth_ * (r == 0 ? 28 : 23);
            row.view = std::make_shared<ui::View>(
                ui::Rect(offset, r * (rowHeight_ + gap), whiteWidth_ * 52, rowHeight_));
            row.view->setBackgroundColor(ui::Color::black());
            window.addSubview(row.view);
            for (int note = lowNote; note <= highNote; ++note)
                row.keys.push_back(makeKey(*row.view, note));
            rows_.push_back(std::move(row));
        }
    }

    // Frame `f` of the schedule: the rows are dragged back and forth, and every fourth frame a
    // key goes down on one row or the key held there comes back up.
    void step(int f) {
        const double dx = (f / 120) % 2 ? 3.7 : -3.7;
        for (auto& row : rows_) {
            ui::Rect fr = row.view->frame();
            row.view->setFrame({fr.minX() + dx, fr.minY(), fr.width(), fr.height()});
            if (row.held) wobble(*row.held, -1.8 * dx);
        }
        if (f % 4 != 0) return;
        Row& row = rows_[size_t(f / 4) % 2];
        if (row.held) {
            release(*row.held);
            row.held = nullptr;
        } else {
            row.held = &row.keys[size_t(20 + (f / 8 * 7) % 40)];
            press(*row.held);
        }
    }

private:
    static constexpr int lowNote = 21, highNote = 108;
    static constexpr double gap = 3;

    struct Key {
        int note = 0;
        std::shared_ptr<ui::View> view, label;
        std::shared_ptr<ui::ImageView> top, bottom;
        std::shared_ptr<ui::Image> normalTop, normalBottom, pressedTop, pressedBottom;
        double labelTop = 0;
    };
    struct Row {
        std::shared_ptr<ui::View> view;
        std::vector<Key> keys;
        Key* held = nullptr;
    };

    static bool isBlack(int note) {
        int pc = note % 12;
        return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
    }
    static std::string sizeSuffix(double blackKeyPixels) {
        return blackKeyPixels < 280 ? "_very_small" : blackKeyPixels < 700 ? "_small" : "";
    }
    std::shared_ptr<ui::Image> image(int note, const char* look, const char* part) const {
        return ui::Image::named("key_image_" + std::to_string(note % 12) + look + part + suffix_);
    }
    double keyX(int note) const {
        static const double position[12] = {0, 15, 24, 43, 48, 72, 85, 96, 113, 120, 141, 144};
        auto at = [&](int n) {
            return 7 * whiteWidth_ * (n / 12) + 7 * whiteWidth_ * position[n % 12] / 168;
        };
        return at(note) - at(lowNote);
    }

    Key makeKey(ui::View& row, int note) {
        Key k;
        k.note = note;
        bool black = isBlack(note);
        double w = black ? whiteWidth_ * 14 / 24 : whiteWidth_, h = black ? blackHeight_ : rowHeight_;
        k.view = std::make_shared<ui::View>(ui::Rect(keyX(note), 0, w, h));
        k.top = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, blackHeight_));
        k.top->setBackgroundColor(black ? ui::Color::black() : ui::Color::systemGray());
        k.view->addSubview(k.top);
        if (!black) {
            k.bottom = std::make_shared<ui::ImageView>(ui::Rect(0, blackHeight_, w, h - blackHeight_));
            k.bottom->setBackgroundColor(ui::Color::systemGray());
            k.view->addSubview(k.bottom);
            if (note % 12 == 0) addLabel(k);
        }
        k.normalTop = image(note, "_normal", "_top");
        k.pressedTop = image(note, "_pressed", "_top");
        if (!black) {
            k.normalBottom = image(note, "_normal", "_bottom");
            k.pressedBottom = image(note, "_pressed", "_bottom");
        }
        k.view->setBackgroundColor(ui::Color::black());
        showLook(k, false);
        if (black)
            row.addSubview(k.view);
        else
            row.insertSubview(k.view, 0);
        return k;
    }

    // A plain label on the lower part of a white key, as the key view places it.
    void addLabel(Key& k) {
        ui::Rect b = k.view->bounds();
        double B = k.bottom->bounds().height();
        double lw = std::round(0.61 * b.width()), x = std::round(b.width() - lw) * 0.5;
        double g = std::round(B * 25 / 759), space = 0.67 * x, h = lw;
        if (B - g < lw + 2 * space) {
            h = 0.7 * (B - g);
            space = (B - g - h) * 0.5;
        }
        double y = std::round(b.height() - g - h - space) + 0.8 * space;
        k.label = std::make_shared<ui::View>(ui::Rect(x, y, lw, h));
        k.label->setUserInteractionEnabled(false);
        auto text = std::make_shared<ui::Label>(k.label->bounds());
        text->setTextAlignment(ui::TextAlignment::center);
        text->setFont(ui::Font::systemFont(std::round(0.45 * h)));
        text->setTextColor(ui::Color::rgb255(192, 192, 192));
        std::string name = "C";
        name += std::to_string(k.note / 12 - 1);
        text->setText(name);
        k.label->addSubview(text);
        k.view->addSubview(k.label);
        k.labelTop = y;
    }

    void showLook(Key& k, bool pressed) {
        k.top->setImage(pressed ? k.pressedTop : k.normalTop);
        if (k.bottom) k.bottom->setImage(pressed ? k.pressedBottom : k.normalBottom);
        if (k.label) {
            ui::Rect f = k.label->frame();
            k.label->setFrame({f.minX(), k.labelTop + (pressed ? 2 : 0), f.width(), f.height()});
        }
    }
    void press(Key& k) { showLook(k, true); }
    void release(Key& k) {
        if (!k.view->transform().isIdentity())
            ui::View::animate(0.1, [&] { k.view->setTransform(ui::AffineTransform::identity()); });
        showLook(k, false);
    }
    // The key turns by a fraction of a degree about a point 0.9 of its height above its centre.
    void wobble(Key& k, double s) {
        double angle = std::clamp(0.001 * s, -0.0028, 0.0028);
        double h = k.view->bounds().height();
        k.view->setTransform(ui::AffineTransform::translation(0, 0.9 * h)
                                 .concatenating(ui::AffineTransform::rotation(angle))
                                 .concatenating(ui::AffineTransform::translation(0, -0.9 * h)));
    }

    double rowHeight_ = 0, whiteWidth_ = 0, blackHeight_ = 0;
    std::string suffix_;
    std::vector<Row> rows_;
};

} // namespace bench
