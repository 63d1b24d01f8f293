// The renderer's rasters painted several at once.

#include "ui/Image.h"
#include "ui/ImagePixels.h"
#include "ui/ImageView.h"
#include "ui/Renderer.h"
#include "ui/WorkerThreads.h"

#include <algorithm>

namespace ui {

void Renderer::prepareRasters(cairo_t* cr, const std::vector<View*>& subviews) {
    struct Job {
        View* view;
        RasterKind kind;
        cairo_surface_t* surface = nullptr;
    };
    std::vector<Job> jobs;
    std::vector<const ImagePixels*> images;
    for (View* sub : subviews) {
        // An image view's drawing reads its image alone, so views of different images may be
        // painted side by side (an image's smaller levels are made on first use: one painter
        // for each).
        auto* view = dynamic_cast<ImageView*>(sub);
        if (!view || !view->image() || view->presentationAlpha() < 1) continue;
        RasterKind kind = rasterKind(*view, 1);
        if (kind.rect.width() <= 0 || kind.rect.height() <= 0) continue;
        // Most frames every raster is current: that settles it before the view's place is worked out.
        if (auto kept = cache_.find(view); kept != cache_.end() && isCurrent(kept->second, *view, kind))
            continue;
        if (outsidePass(cr, *view)) continue;
        const ImagePixels* pixels = view->image()->pixels().get();
        if (std::find(images.begin(), images.end(), pixels) != images.end() || reuseRaster(*view, kind))
            continue;
        images.push_back(pixels);
        jobs.push_back({view, kind});
    }
    // A single one is painted where it is drawn.
    if (jobs.size() < 2) return;
    for (Job& job : jobs)
        job.surface = rasterSurface(job.kind);
    WorkerThreads::shared().run(jobs.size(),
                                [&](size_t i) { paintRaster(jobs[i].surface, *jobs[i].view, jobs[i].kind); });
    for (Job& job : jobs)
        keepRaster(*job.view, job.kind, job.surface);
}

} // namespace ui
