#pragma once

#include "ui/CollectionViewFlowLayout.h"

namespace tessaly {

// The chooser's flow layout: in a paging chooser a lifted finger brings the row to rest on a
// whole page, the next one in the direction it moved or the nearest when it stood still.
class PagingCollectionViewLayout : public ui::CollectionViewFlowLayout {
public:
    ui::Point targetContentOffset(ui::Point proposed, ui::Point velocity) override;
};

} // namespace tessaly
