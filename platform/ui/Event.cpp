/*
 * Picks out an event's touches by hit view, keeping the order their fingers came down.
 */
#include "ui/Event.h"

#include "ui/View.h"

namespace ui {

TouchSet Event::touchesForView(const View* view) const {
    TouchSet result;
    for (auto& t : touches_)
        if (t->view().get() == view) result.push_back(t);
    return result;
}

} // namespace ui
