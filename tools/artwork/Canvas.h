#pragma once

#include <cairo.h>

#include <functional>
#include <string>

namespace tessaly::artwork {

// One image being drawn: a cairo image surface whose pixel size is `pixelScale` times its point
// size. Drawing functions work in points unless they choose to reset the matrix.
class Canvas {
public:
    static constexpr int pixelScale = 2;

    Canvas(double widthPoints, double heightPoints);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    double width() const { return widthPoints_; }
    double height() const { return heightPoints_; }

    // Paints a soft shadow: the path built by `shape` (in the current user space) is filled into a
    // coverage mask, blurred by `radius` points and painted in the given colour, moved by (dx, dy).
    // The current clip of the canvas applies.
    void shadow(const std::function<void(cairo_t*)>& shape, double radius, double dx, double dy, double r,
                double g, double b, double a);

    bool writePng(const std::string& path) const;

private:
    double widthPoints_;
    double heightPoints_;
    int pixelWidth_;
    int pixelHeight_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Path helpers shared by the drawings.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double topRadius, double bottomRadius);

} // namespace tessaly::artwork
