#pragma once

#include "ui/View.h"
#include "widget/Key.h"

#include <memory>

namespace tessaly::widget {

// The picture of one key, from the smallest normal key images: a black key is its top image
// stretched over the whole key; a white key is its top image over the upper 0.57 of the key and
// its bottom image over the rest. A missing image leaves its part blank.
class KeyView : public ui::View {
public:
    explicit KeyView(std::shared_ptr<Key> key);

    const std::shared_ptr<Key>& key() const { return key_; }

    void layoutSubviews() override;

private:
    // The white key's two parts in a key of this size.
    void whiteKeyImages(ui::Size size);

    std::shared_ptr<Key> key_;
    std::shared_ptr<ui::View> top_;
    std::shared_ptr<ui::View> bottom_;
};

} // namespace tessaly::widget
