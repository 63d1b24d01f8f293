#include "ui/DamagePasses.h"

#include <algorithm>

namespace ui {

namespace {

// Above this many passes the nearest are joined.
constexpr size_t mostPasses = 6;
// Two boxes become one when their joint box is at most this much larger than both together.
constexpr double joinSlack = 1.3;
// A frame that changes at least this share of the canvas is composed whole.
constexpr double wholeShare = 0.6;

struct Box {
    int x0, y0, x1, y1;
    double area() const { return double(x1 - x0) * double(y1 - y0); }
    Box joined(const Box& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool joins(const Box& o) const {
        return overlaps(o) || joined(o).area() <= joinSlack * (area() + o.area());
    }
};

} // namespace

std::vector<cairo_rectangle_int_t> damagePasses(const std::vector<cairo_rectangle_int_t>& boxes, int width,
                                                int height) {
    std::vector<Box> clusters;
    for (const auto& r : boxes) {
        Box b{std::max(0, r.x), std::max(0, r.y), std::min(width, r.x + r.width),
              std::min(height, r.y + r.height)};
        if (b.x1 <= b.x0 || b.y1 <= b.y0) continue;
        auto into = std::find_if(clusters.begin(), clusters.end(), [&](const Box& c) { return c.joins(b); });
        if (into == clusters.end()) {
            clusters.push_back(b);
            continue;
        }
        *into = into->joined(b);
        // The grown box may now join others: only it changed.
        size_t grown = size_t(into - clusters.begin());
        for (size_t j = 0; j < clusters.size();) {
            if (j == grown || !clusters[grown].joins(clusters[j])) {
                ++j;
                continue;
            }
            clusters[grown] = clusters[grown].joined(clusters[j]);
            clusters.erase(clusters.begin() + long(j));
            if (j < grown) --grown;
            j = 0;
        }
    }
    if (clusters.size() > 8 * mostPasses) {
        // Changes scattered all over: one box round them.
        Box all = clusters.front();
        for (const Box& c : clusters)
            all = all.joined(c);
        clusters = {all};
    }
    while (clusters.size() > mostPasses) {
        // The pair whose joint box adds the least.
        size_t bi = 0, bj = 1;
        double least = 1e300;
        for (size_t i = 0; i < clusters.size(); ++i)
            for (size_t j = i + 1; j < clusters.size(); ++j) {
                double extra =
                    clusters[i].joined(clusters[j]).area() - clusters[i].area() - clusters[j].area();
                if (extra < least) {
                    least = extra;
                    bi = i;
                    bj = j;
                }
            }
        clusters[bi] = clusters[bi].joined(clusters[bj]);
        clusters.erase(clusters.begin() + long(bj));
    }
    double total = 0;
    for (const Box& c : clusters)
        total += c.area();
    if (total >= wholeShare * double(width) * double(height)) return {{0, 0, width, height}};
    std::vector<cairo_rectangle_int_t> passes;
    for (const Box& c : clusters)
        passes.push_back({c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0});
    return passes;
}

} // namespace ui
