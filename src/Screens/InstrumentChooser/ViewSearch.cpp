/*
 * Finds views by a piece of their demangled class name, walking down through subviews or up
 * through superviews, with className giving the name that both searches match against.
 */
#include "Screens/InstrumentChooser/ViewSearch.h"

#include "ui/View.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace tessaly {

std::string className(const ui::View& view) {
    const char* mangled = typeid(view).name();
    int status = 0;
    // The demangler allocates the returned buffer; any nonzero status or a null result falls back
    // to the mangled name, and freeing a null pointer does nothing.
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

std::shared_ptr<ui::View> findSubview(const ui::View& view, const std::string& text, bool recursive) {
    for (const auto& subview : view.subviews()) {
        if (className(*subview).find(text) != std::string::npos) return subview;
        if (recursive)
            if (auto found = findSubview(*subview, text, true)) return found;
    }
    return nullptr;
}

ui::View* findSuperview(const ui::View& view, const std::string& text) {
    for (ui::View* up = view.superview(); up; up = up->superview())
        if (className(*up).find(text) != std::string::npos) return up;
    return nullptr;
}

} // namespace tessaly
