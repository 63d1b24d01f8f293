#pragma once

#include "ui/Geometry.h"
#include "ui/View.h"

#include <memory>

namespace widgetkit {

// Holds one view inset by edge insets, the way a padding modifier does.
class PaddingView : public ui::View {
public:
    PaddingView(std::shared_ptr<ui::View> content, ui::EdgeInsets insets);
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> content_;
    ui::EdgeInsets insets_;
};

// A view with another laid over it, centred and of the same size.
class OverlayView : public ui::View {
public:
    OverlayView(std::shared_ptr<ui::View> base, std::shared_ptr<ui::View> overlay);
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> base_;
    std::shared_ptr<ui::View> overlay_;
};

std::shared_ptr<ui::View> padding(std::shared_ptr<ui::View> content, ui::EdgeInsets insets);
std::shared_ptr<ui::View> overlay(std::shared_ptr<ui::View> base, std::shared_ptr<ui::View> over);

} // namespace widgetkit
