// The painting helpers: distances, shapes, glows and gradients.
#include "greeting/occasions/painting.h"

#include <algorithm>
#include <cmath>  // sqrt, floor and fabs only: see occasions.h on determinism

// ---- helpers: distances

double Length(double x, double y) {
    // Uses sqrt, which IEEE 754 rounds exactly, where a library hypot may differ between machines.
    return std::sqrt(x * x + y * y);
}

double Clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

double Mix(double a, double b, double t) {
    // t is not clamped here, so a caller that may stray outside 0..1 clamps first, as
    // VerticalGradient does.
    return a + (b - a) * t;
}

Colour MixColour(Colour a, Colour b, double t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

Colour Scale(Colour c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}

double CircleDistance(double x, double y, double cx, double cy, double r) {
    return Length(x - cx, y - cy) - r;
}

// An approximation good enough for anti-aliasing (exact on the axes).
double EllipseDistance(double x, double y, double cx, double cy, double rx, double ry) {
    // In units of the radii the outline is the unit circle, so k0 is 1 on it. Dividing by k1
    // brings the result back to display units: with rx 10 and ry 5, a point 20 to the right of the
    // centre has k0 = 2 and k1 = 0.2, giving 2 * 1 / 0.2 = 10.
    const double px = (x - cx) / rx, py = (y - cy) / ry;
    const double k0 = Length(px, py);
    const double k1 = Length(px / rx, py / ry);
    // At the centre both lengths are 0 and the quotient would be NaN; the nearest outline is the
    // shorter radius away.
    if (k1 == 0) return -std::min(rx, ry);
    return k0 * (k0 - 1.0) / k1;
}

double BoxDistance(double x, double y, double cx, double cy, double halfWidth, double halfHeight, double radius) {
    // qx and qy measure from the box shrunk by radius on each side; taking radius off again at the
    // end rounds the corners.
    const double qx = std::fabs(x - cx) - halfWidth + radius;
    const double qy = std::fabs(y - cy) - halfHeight + radius;
    // The first term counts outside the shrunk box, the second inside it. For half sizes 10 and 6
    // with radius 2, the centre has q = (-8, -4) and gives 0 - 4 - 2 = -6.
    return Length(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

double SegmentDistance(double x, double y, double ax, double ay, double bx, double by, double halfWidth) {
    const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    // t is the nearest place along the segment, held to its ends, which makes them round. A
    // segment of length zero takes t = 0 and becomes a dot instead of dividing by zero.
    const double t = lengthSquared > 0 ? Clamp01((px * dx + py * dy) / lengthSquared) : 0;
    return Length(px - dx * t, py - dy * t) - halfWidth;
}

// The exact distance to a closed polygon, negative inside (even-odd rule).
double PolygonDistance(double x, double y, const std::vector<Point>& points) {
    double best = 1e30;
    bool inside = false;
    const size_t n = points.size();
    // j trails i by one and starts at the last point, so the closing edge is included. With no
    // points the loop is skipped and the result is the huge positive start value, which is
    // outside.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point a = points[j], b = points[i];
        best = std::min(best, SegmentDistance(x, y, a.x, a.y, b.x, b.y, 0));
        // Counts the edges crossed by a ray going towards larger x. Comparing with > on both ends
        // counts a corner shared by two edges consistently, and drops horizontal edges before the
        // division by a.y - b.y.
        if ((b.y > y) != (a.y > y) && x < (a.x - b.x) * (y - b.y) / (a.y - b.y) + b.x) inside = !inside;
    }
    return inside ? -best : best;
}

// (x, y) turned by -angle around (cx, cy): draw rotated shapes in their own frame.
Point Unrotate(double x, double y, double cx, double cy, double angle) {
    const double c = StableCos(angle), s = StableSin(angle);
    const double dx = x - cx, dy = y - cy;
    // Turning keeps lengths, so a distance measured at the returned point holds for the original
    // one.
    return {cx + dx * c + dy * s, cy - dx * s + dy * c};
}

// ---- helpers: painting

void FillCircle(Canvas& canvas, double cx, double cy, double r, Colour colour, double opacity) {
    PaintSolid(canvas, cx - r, cy - r, cx + r, cy + r, colour, opacity,
               [=](double x, double y) { return CircleDistance(x, y, cx, cy, r); });
}

void FillEllipse(Canvas& canvas, double cx, double cy, double rx, double ry, Colour colour, double opacity) {
    PaintSolid(canvas, cx - rx, cy - ry, cx + rx, cy + ry, colour, opacity,
               [=](double x, double y) { return EllipseDistance(x, y, cx, cy, rx, ry); });
}

void FillBox(Canvas& canvas, double cx, double cy, double halfWidth, double halfHeight, double radius, Colour colour,
             double opacity) {
    PaintSolid(canvas, cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight, colour, opacity,
               [=](double x, double y) { return BoxDistance(x, y, cx, cy, halfWidth, halfHeight, radius); });
}

void FillSegment(Canvas& canvas, double ax, double ay, double bx, double by, double halfWidth, Colour colour,
                 double opacity) {
    // The box grows by halfWidth on every side to hold the round ends.
    PaintSolid(canvas, std::min(ax, bx) - halfWidth, std::min(ay, by) - halfWidth, std::max(ax, bx) + halfWidth,
               std::max(ay, by) + halfWidth, colour, opacity,
               [=](double x, double y) { return SegmentDistance(x, y, ax, ay, bx, by, halfWidth); });
}

void FillPolygon(Canvas& canvas, const std::vector<Point>& points, Colour colour, double opacity) {
    double left = 1e30, top = 1e30, right = -1e30, bottom = -1e30;
    for (const Point& p : points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    // Capturing by reference spares copying the points and is sound because painting ends before
    // this call returns.
    PaintSolid(canvas, left, top, right, bottom, colour, opacity,
               [&points](double x, double y) { return PolygonDistance(x, y, points); });
}

// A rotated rectangle, e.g. a piece of confetti.
void FillTurnedBox(Canvas& canvas, double cx, double cy, double halfWidth, double halfHeight, double angle,
                   Colour colour, double opacity) {
    // Half the diagonal holds the box at any angle: half sizes 3 and 4 reach 5.
    const double reach = Length(halfWidth, halfHeight);
    PaintSolid(canvas, cx - reach, cy - reach, cx + reach, cy + reach, colour, opacity, [=](double x, double y) {
        const Point p = Unrotate(x, y, cx, cy, angle);
        return BoxDistance(p.x, p.y, cx, cy, halfWidth, halfHeight, std::min(halfWidth, halfHeight) * 0.3);
    });
}

// A rotated ellipse, e.g. a loop of a bow.
void FillTurnedEllipse(Canvas& canvas, double cx, double cy, double rx, double ry, double angle, Colour colour,
                       double opacity) {
    const double reach = std::max(rx, ry);
    PaintSolid(canvas, cx - reach, cy - reach, cx + reach, cy + reach, colour, opacity, [=](double x, double y) {
        const Point p = Unrotate(x, y, cx, cy, angle);
        return EllipseDistance(p.x, p.y, cx, cy, rx, ry);
    });
}

// Adds light: a soft round glow, strongest at the centre, gone at the radius.
void AddGlow(Canvas& canvas, double cx, double cy, double radius, Colour colour, double strength) {
    Picture& picture = *canvas.picture;
    const int column0 = std::max(0, int(std::floor(cx - radius)));
    const int column1 = std::min(picture.width - 1, int(std::floor(cx + radius)));
    // Rows are yScale display units high, so vertical bounds are divided by it: with yScale 0.75,
    // a top edge at 60 is row 80.
    const int row0 = std::max(0, int(std::floor((cy - radius) / canvas.yScale)));
    const int row1 = std::min(picture.height - 1, int(std::floor((cy + radius) / canvas.yScale)));
    for (int row = row0; row <= row1; ++row) {
        const double y = (row + 0.5) * canvas.yScale;
        for (int column = column0; column <= column1; ++column) {
            const double dx = column + 0.5 - cx, dy = y - cy;
            // Squared distances suffice, so no root is needed; the corners of the box fall to 0 or
            // below and are skipped.
            const double t = 1.0 - (dx * dx + dy * dy) / (radius * radius);
            if (t <= 0) continue;
            double* pixel = &picture.rgb[(size_t(row) * picture.width + column) * 3];
            // Squaring t lets the light fade out with no visible rim; halfway to the radius t is
            // 0.75 and k is 0.5625 of strength.
            const double k = t * t * strength;
            // Light is added without a ceiling, so overlapping glows sum and may pass the usual
            // range.
            pixel[0] += colour.r * k, pixel[1] += colour.g * k, pixel[2] += colour.b * k;
        }
    }
}

// Fills the whole canvas with a vertical gradient through the given stops.
void VerticalGradient(Canvas& canvas, const std::vector<std::pair<double, Colour>>& stops) {
    Picture& picture = *canvas.picture;
    const double height = picture.height * canvas.yScale;
    for (int row = 0; row < picture.height; ++row) {
        const double t = (row + 0.5) * canvas.yScale / height;
        // Rows past the last stop keep its colour; stops must hold at least one entry.
        Colour colour = stops.back().second;
        for (size_t i = 1; i < stops.size(); ++i) {
            // The first stop at or beyond t ends the search, so stops must be in ascending order,
            // starting at 0 to keep k within 0..1.
            if (t <= stops[i].first) {
                const double k = (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
                // Eases in and out so no band shows at a stop: k = 0.25 becomes 0.15625.
                const double smooth = k * k * (3 - 2 * k);
                colour = MixColour(stops[i - 1].second, stops[i].second, Clamp01(smooth));
                break;
            }
        }
        for (int column = 0; column < picture.width; ++column) {
            double* pixel = &picture.rgb[(size_t(row) * picture.width + column) * 3];
            // Overwrites what was there, so the gradient goes before shapes and glows.
            pixel[0] = colour.r, pixel[1] = colour.g, pixel[2] = colour.b;
        }
    }
}

Picture NewPicture(int width, int height) {
    // Three doubles per pixel, all black; widening to size_t first keeps the product from
    // overflowing int.
    return Picture{width, height, std::vector<double>(size_t(width) * height * 3, 0.0)};
}
