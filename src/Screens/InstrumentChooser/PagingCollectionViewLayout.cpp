/*
 * Decides where a paging chooser's row comes to rest when a finger lifts, asking the
 * InstrumentChooserView that holds the collection view for its geometry; any other holder or a
 * non-paging geometry keeps the proposed offset.
 */
#include "Screens/InstrumentChooser/PagingCollectionViewLayout.h"

#include "Screens/InstrumentChooser/ChooserGeometry.h"
#include "Screens/InstrumentChooser/InstrumentChooserView.h"

#include "ui/CollectionView.h"

namespace tessaly {

ui::Point PagingCollectionViewLayout::targetContentOffset(ui::Point proposed, ui::Point velocity) {
    auto* view = collectionView();
    auto* chooser = view ? dynamic_cast<InstrumentChooserView*>(view->superview()) : nullptr;
    if (!chooser) return proposed;
    const ChooserGeometry g = chooser->geometry();
    if (!g.paging) return proposed;
    const double page = g.pageWidth();
    // The page comes from the current offset and the horizontal velocity rather than the proposed
    // offset, and the vertical offset is always 0.
    return {page * double(pagingTargetPage(view->contentOffset().x, page, velocity.x)), 0};
}

} // namespace tessaly
