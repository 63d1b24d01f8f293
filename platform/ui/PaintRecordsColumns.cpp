#include "ui/PaintRecords.h"

#include "ui/DeviceSpace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace ui {

namespace {

// Columns worth leaving in place make up at least this share of the box; below it, moving the
// whole box costs about as much and spares the rows' bookkeeping.
constexpr double leastStillShare = 0.25;
// Narrower columns move with their neighbours: their rows would each be one more piece to compose
// and hand to the display, for a few pixels.
constexpr int narrowestStill = 64;
// A column stays in place only when at most this share of its rows changed colour (hairlines
// between rows of one colour, not rows of many colours side by side): composing a row costs
// several times what moving it does.
constexpr double mostChangedShare = 0.125;

// A plain fill on whole pixels, as one frame paints it within the box: each of its rows is one
// colour from its left edge to its right.
struct Stripe {
    int x0, y0, x1, y1;
    std::uint8_t colour; // the colour's number among the frames' fills (from 1)
    bool opaque;
};

// A row of a still column, as the colours painted on it bottom up from the last opaque one, one
// byte each, over the row's base (see Survey::base).
using RowPaint = std::uint64_t;

// Whether the record is a plain fill, neither turned nor scaled, whose painted pixels are whole
// at `scale`, and which pixels those are.
bool plainStripe(const PaintRecords::Record& r, double scale, cairo_rectangle_int_t& painted) {
    const bool straight = r.matrix[1] == 0 && r.matrix[2] == 0 && std::abs(r.matrix[0] - scale) < 1e-9 &&
                          std::abs(r.matrix[3] - scale) < 1e-9;
    if (r.custom || r.shadowOpacity > 0 || r.radius > 0 || !straight || !r.wholeClip || r.alpha != 1 ||
        r.background.isClear())
        return false;
    cairo_matrix_t m{r.matrix[0], r.matrix[1], r.matrix[2], r.matrix[3], r.matrix[4], r.matrix[5]};
    double x0, y0, x1, y1;
    deviceBox(m, r.bounds, x0, y0, x1, y1);
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) return false;
    const auto& c = r.clipBox;
    const int px0 = std::max(int(std::lround(x0)), c.x), py0 = std::max(int(std::lround(y0)), c.y);
    const int px1 = std::min(int(std::lround(x1)), c.x + c.width),
              py1 = std::min(int(std::lround(y1)), c.y + c.height);
    painted = {px0, py0, std::max(0, px1 - px0), std::max(0, py1 - py0)};
    return true;
}

// What one frame paints in the box from its scrolled content on: the stripes of the content, and
// the columns where anything else paints (text, pictures, rounded or faded views, and whatever
// lies above the content).
class Survey {
public:
    Survey(const cairo_rectangle_int_t& box, double scale) : box_(box), scale_(scale) {
        edges_ = {box.x, box.x + box.width};
    }

    // False when the frames paint more distinct colours than a row's record can name.
    bool add(const std::vector<PaintRecords::Record>& records, size_t first, size_t end,
             std::vector<Stripe>& stripes) {
        for (size_t i = first; i < records.size(); ++i) {
            const auto& r = records[i];
            if (!boxesMeet(r.box, box_)) continue;
            cairo_rectangle_int_t painted;
            if (i < end && plainStripe(r, scale_, painted)) {
                const int x0 = std::max(painted.x, box_.x),
                          x1 = std::min(painted.x + painted.width, box_.x + box_.width);
                const int y0 = std::max(painted.y, box_.y),
                          y1 = std::min(painted.y + painted.height, box_.y + box_.height);
                if (x1 <= x0 || y1 <= y0) continue;
                const int colour = colourNumber(r.background);
                if (colour < 0) return false;
                stripes.push_back({x0, y0, x1, y1, std::uint8_t(colour), r.background.alpha >= 1});
                edges_.insert(edges_.end(), {x0, x1});
                continue;
            }
            const int x0 = std::max(r.box.x, box_.x),
                      x1 = std::min(r.box.x + r.box.width, box_.x + box_.width);
            ink_.push_back({x0, x1});
            edges_.insert(edges_.end(), {x0, x1});
        }
        return true;
    }

    // The box cut at every edge found, left to right, each column with whether anything but
    // stripes paints in it.
    std::vector<std::pair<cairo_rectangle_int_t, bool>> columns() {
        std::sort(edges_.begin(), edges_.end());
        edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
        std::vector<std::pair<cairo_rectangle_int_t, bool>> out;
        for (size_t i = 0; i + 1 < edges_.size(); ++i) {
            const int a = edges_[i], b = edges_[i + 1];
            if (a < box_.x || b > box_.x + box_.width) continue;
            const bool inked = std::any_of(ink_.begin(), ink_.end(), [&](const auto& span) {
                return span.first < b && a < span.second;
            });
            out.push_back({{a, box_.y, b - a, box_.height}, inked});
        }
        return out;
    }

    // The paint of a row where the content paints nothing: the opaque colour under it, when one
    // is known, so that a row painted that same colour shows the same; else a paint of its own.
    RowPaint base(const std::optional<Color>& below) {
        const int colour = below ? colourNumber(*below) : -1;
        return colour < 0 ? 0 : RowPaint(colour);
    }

private:
    int colourNumber(const Color& colour) {
        auto found = std::find(colours_.begin(), colours_.end(), colour);
        if (found != colours_.end()) return int(found - colours_.begin()) + 1;
        if (colours_.size() >= 255) return -1;
        colours_.push_back(colour);
        return int(colours_.size());
    }

    cairo_rectangle_int_t box_;
    double scale_;
    std::vector<int> edges_;
    std::vector<std::pair<int, int>> ink_;
    std::vector<Color> colours_;
};

// The paint of each row of the column, from the frame's stripes in paint order; false when a row
// holds more see-through colours than its record can.
bool paintRows(const std::vector<Stripe>& stripes, const cairo_rectangle_int_t& column, RowPaint base,
               std::vector<RowPaint>& rows) {
    rows.assign(size_t(column.height), base);
    for (const Stripe& s : stripes) {
        // A stripe reaches across every column it meets: the columns are cut at its edges.
        if (s.x1 <= column.x || s.x0 >= column.x + column.width) continue;
        for (int y = s.y0; y < s.y1; ++y) {
            RowPaint& row = rows[size_t(y - column.y)];
            if (s.opaque) {
                row = s.colour;
                continue;
            }
            if (row >> 56) return false;
            row = row << 8 | s.colour;
        }
    }
    return true;
}

// Adds the runs of rows whose paint differs between the frames, as boxes of the column; how many
// rows they hold.
int changedRows(const std::vector<RowPaint>& then, const std::vector<RowPaint>& now,
                const cairo_rectangle_int_t& column, std::vector<cairo_rectangle_int_t>& out) {
    int changed = 0;
    for (int y = 0; y < column.height;) {
        if (then[size_t(y)] == now[size_t(y)]) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < column.height && then[size_t(end)] != now[size_t(end)])
            ++end;
        out.push_back({column.x, column.y + y, column.width, end - y});
        changed += end - y;
        y = end;
    }
    return changed;
}

} // namespace

void PaintRecords::splitColumns(const PaintRecords& before, Scroll& scroll) const {
    if (scroll.dx != 0 || scroll.dy == 0) return;
    Survey survey(scroll.box, scale_);
    std::optional<Color> belowThen, belowNow;
    before.plainBelow(scroll.box, scroll.beforeFirst, &belowThen);
    plainBelow(scroll.box, scroll.first, &belowNow);
    const RowPaint baseThen = survey.base(belowThen), baseNow = survey.base(belowNow);
    std::vector<Stripe> then, now;
    if (!survey.add(before.records_, scroll.beforeFirst, scroll.beforeEnd, then) ||
        !survey.add(records_, scroll.first, scroll.end, now))
        return;
    std::vector<cairo_rectangle_int_t> moved, still, stillRows;
    std::vector<RowPaint> rowsThen, rowsNow;
    long stillWidth = 0;
    for (auto [column, inked] : survey.columns()) {
        const size_t rowsBefore = stillRows.size();
        if (!inked && column.width >= narrowestStill && paintRows(then, column, baseThen, rowsThen) &&
            paintRows(now, column, baseNow, rowsNow) &&
            changedRows(rowsThen, rowsNow, column, stillRows) <= mostChangedShare * column.height) {
            still.push_back(column);
            stillWidth += column.width;
            continue;
        }
        stillRows.resize(rowsBefore);
        // Moved: joined to the column moved just before it when they touch.
        if (!moved.empty() && moved.back().x + moved.back().width == column.x)
            moved.back().width += column.width;
        else
            moved.push_back(column);
    }
    if (double(stillWidth) < leastStillShare * scroll.box.width) return;
    scroll.moved = std::move(moved);
    scroll.still = std::move(still);
    scroll.stillRows = std::move(stillRows);
}

} // namespace ui
