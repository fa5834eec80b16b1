// The built-in pictures (background, six birthday photos, the photo mask) and
// the user's own pictures, cover-cropped and resampled.
//
// Drawing works on signed distances: each shape is a function giving the
// distance from a point to its outline (negative inside), and a pixel is
// covered by 0.5 - distance, clamped to 0..1, which anti-aliases every edge
// over one pixel. Shapes are given in display units: for the photos the demo
// squashes (slot 1 to 192 rows, slot 6 to 165), a picture row spans fewer
// display units, so the shape comes out stretched and the squash restores it.
#include <algorithm>
#include <cerrno>
#include <cmath>  // sqrt, floor and ceil only: see greeting.h on determinism
#include <cstdio>
#include <cstring>

#include "tools/make-greeting/greeting.h"

// libvips decodes the user's pictures (JPEG, PNG, HEIC, WebP, TIFF, GIF),
// shrinking while it loads and turning them upright by their EXIF orientation.
#include <vips/vips.h>

const int kPhotoSlotResource[kPhotoCount] = {121, 120, 122, 123, 124, 125};
const int kPhotoSlotDrawnHeight[kPhotoCount] = {192, 256, 256, 256, 256, 165};

static const double kPi = 3.14159265358979311600;
// The largest user picture taken.
enum : int { kLargestSide = 50000 };
static const double kLargestPixels = 300e6;

struct Colour {
    double r, g, b;
};

// A picture being drawn and the height its rows are shown at.
struct Canvas {
    Picture* picture;
    double yScale;  // display units per picture row
};

// ---- helpers: distances

static double Length(double x, double y) {
    return std::sqrt(x * x + y * y);
}
static double Clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
static double Mix(double a, double b, double t) {
    return a + (b - a) * t;
}
static Colour MixColour(Colour a, Colour b, double t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}
static Colour Scale(Colour c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}

static double CircleDistance(double x, double y, double cx, double cy, double r) {
    return Length(x - cx, y - cy) - r;
}

// An approximation good enough for anti-aliasing (exact on the axes).
static double EllipseDistance(double x, double y, double cx, double cy, double rx, double ry) {
    const double px = (x - cx) / rx, py = (y - cy) / ry;
    const double k0 = Length(px, py);
    const double k1 = Length(px / rx, py / ry);
    if (k1 == 0) return -std::min(rx, ry);
    return k0 * (k0 - 1.0) / k1;
}

static double BoxDistance(double x, double y, double cx, double cy, double halfWidth, double halfHeight,
                          double radius) {
    const double qx = std::fabs(x - cx) - halfWidth + radius;
    const double qy = std::fabs(y - cy) - halfHeight + radius;
    return Length(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

static double SegmentDistance(double x, double y, double ax, double ay, double bx, double by, double halfWidth) {
    const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    const double t = lengthSquared > 0 ? Clamp01((px * dx + py * dy) / lengthSquared) : 0;
    return Length(px - dx * t, py - dy * t) - halfWidth;
}

struct Point {
    double x, y;
};

// The exact distance to a closed polygon, negative inside (even-odd rule).
static double PolygonDistance(double x, double y, const std::vector<Point>& points) {
    double best = 1e30;
    bool inside = false;
    const size_t n = points.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point a = points[j], b = points[i];
        best = std::min(best, SegmentDistance(x, y, a.x, a.y, b.x, b.y, 0));
        if ((b.y > y) != (a.y > y) && x < (a.x - b.x) * (y - b.y) / (a.y - b.y) + b.x) inside = !inside;
    }
    return inside ? -best : best;
}

// (x, y) turned by -angle around (cx, cy): draw rotated shapes in their own frame.
static Point Unrotate(double x, double y, double cx, double cy, double angle) {
    const double c = StableCos(angle), s = StableSin(angle);
    const double dx = x - cx, dy = y - cy;
    return {cx + dx * c + dy * s, cy - dx * s + dy * c};
}

// ---- helpers: painting

// Paints a shape given by its distance function over the display box
// [left, right] x [top, bottom], with a colour that may vary by position.
template <typename Distance, typename Shade>
static void Paint(Canvas& canvas, double left, double top, double right, double bottom, double opacity,
                  Distance distance, Shade shade) {
    Picture& picture = *canvas.picture;
    const int column0 = std::max(0, int(std::floor(left - 1)));
    const int column1 = std::min(picture.width - 1, int(std::floor(right + 1)));
    const int row0 = std::max(0, int(std::floor(top / canvas.yScale - 1)));
    const int row1 = std::min(picture.height - 1, int(std::floor(bottom / canvas.yScale + 1)));
    for (int row = row0; row <= row1; ++row) {
        const double y = (row + 0.5) * canvas.yScale;
        for (int column = column0; column <= column1; ++column) {
            const double x = column + 0.5;
            const double coverage = Clamp01(0.5 - distance(x, y)) * opacity;
            if (coverage <= 0) continue;
            const Colour colour = shade(x, y);
            double* pixel = &picture.rgb[(size_t(row) * picture.width + column) * 3];
            pixel[0] = Mix(pixel[0], colour.r, coverage);
            pixel[1] = Mix(pixel[1], colour.g, coverage);
            pixel[2] = Mix(pixel[2], colour.b, coverage);
        }
    }
}

template <typename Distance>
static void PaintSolid(Canvas& canvas, double left, double top, double right, double bottom, Colour colour,
                       double opacity, Distance distance) {
    Paint(canvas, left, top, right, bottom, opacity, distance, [colour](double, double) { return colour; });
}

static void FillCircle(Canvas& canvas, double cx, double cy, double r, Colour colour, double opacity = 1) {
    PaintSolid(canvas, cx - r, cy - r, cx + r, cy + r, colour, opacity,
               [=](double x, double y) { return CircleDistance(x, y, cx, cy, r); });
}

static void FillEllipse(Canvas& canvas, double cx, double cy, double rx, double ry, Colour colour, double opacity = 1) {
    PaintSolid(canvas, cx - rx, cy - ry, cx + rx, cy + ry, colour, opacity,
               [=](double x, double y) { return EllipseDistance(x, y, cx, cy, rx, ry); });
}

static void FillBox(Canvas& canvas, double cx, double cy, double halfWidth, double halfHeight, double radius,
                    Colour colour, double opacity = 1) {
    PaintSolid(canvas, cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight, colour, opacity,
               [=](double x, double y) { return BoxDistance(x, y, cx, cy, halfWidth, halfHeight, radius); });
}

static void FillSegment(Canvas& canvas, double ax, double ay, double bx, double by, double halfWidth, Colour colour,
                        double opacity = 1) {
    PaintSolid(canvas, std::min(ax, bx) - halfWidth, std::min(ay, by) - halfWidth, std::max(ax, bx) + halfWidth,
               std::max(ay, by) + halfWidth, colour, opacity,
               [=](double x, double y) { return SegmentDistance(x, y, ax, ay, bx, by, halfWidth); });
}

static void FillPolygon(Canvas& canvas, const std::vector<Point>& points, Colour colour, double opacity = 1) {
    double left = 1e30, top = 1e30, right = -1e30, bottom = -1e30;
    for (const Point& p : points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    PaintSolid(canvas, left, top, right, bottom, colour, opacity,
               [&points](double x, double y) { return PolygonDistance(x, y, points); });
}

// A rotated rectangle, e.g. a piece of confetti.
static void FillTurnedBox(Canvas& canvas, double cx, double cy, double halfWidth, double halfHeight, double angle,
                          Colour colour, double opacity = 1) {
    const double reach = Length(halfWidth, halfHeight);
    PaintSolid(canvas, cx - reach, cy - reach, cx + reach, cy + reach, colour, opacity, [=](double x, double y) {
        const Point p = Unrotate(x, y, cx, cy, angle);
        return BoxDistance(p.x, p.y, cx, cy, halfWidth, halfHeight, std::min(halfWidth, halfHeight) * 0.3);
    });
}

// A rotated ellipse, e.g. a loop of a bow.
static void FillTurnedEllipse(Canvas& canvas, double cx, double cy, double rx, double ry, double angle, Colour colour,
                              double opacity = 1) {
    const double reach = std::max(rx, ry);
    PaintSolid(canvas, cx - reach, cy - reach, cx + reach, cy + reach, colour, opacity, [=](double x, double y) {
        const Point p = Unrotate(x, y, cx, cy, angle);
        return EllipseDistance(p.x, p.y, cx, cy, rx, ry);
    });
}

// Adds light: a soft round glow, strongest at the centre, gone at the radius.
static void AddGlow(Canvas& canvas, double cx, double cy, double radius, Colour colour, double strength) {
    Picture& picture = *canvas.picture;
    const int column0 = std::max(0, int(std::floor(cx - radius)));
    const int column1 = std::min(picture.width - 1, int(std::floor(cx + radius)));
    const int row0 = std::max(0, int(std::floor((cy - radius) / canvas.yScale)));
    const int row1 = std::min(picture.height - 1, int(std::floor((cy + radius) / canvas.yScale)));
    for (int row = row0; row <= row1; ++row) {
        const double y = (row + 0.5) * canvas.yScale;
        for (int column = column0; column <= column1; ++column) {
            const double dx = column + 0.5 - cx, dy = y - cy;
            const double t = 1.0 - (dx * dx + dy * dy) / (radius * radius);
            if (t <= 0) continue;
            double* pixel = &picture.rgb[(size_t(row) * picture.width + column) * 3];
            const double k = t * t * strength;
            pixel[0] += colour.r * k, pixel[1] += colour.g * k, pixel[2] += colour.b * k;
        }
    }
}

// Fills the whole canvas with a vertical gradient through the given stops.
static void VerticalGradient(Canvas& canvas, const std::vector<std::pair<double, Colour>>& stops) {
    Picture& picture = *canvas.picture;
    const double height = picture.height * canvas.yScale;
    for (int row = 0; row < picture.height; ++row) {
        const double t = (row + 0.5) * canvas.yScale / height;
        Colour colour = stops.back().second;
        for (size_t i = 1; i < stops.size(); ++i) {
            if (t <= stops[i].first) {
                const double k = (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
                const double smooth = k * k * (3 - 2 * k);
                colour = MixColour(stops[i - 1].second, stops[i].second, Clamp01(smooth));
                break;
            }
        }
        for (int column = 0; column < picture.width; ++column) {
            double* pixel = &picture.rgb[(size_t(row) * picture.width + column) * 3];
            pixel[0] = colour.r, pixel[1] = colour.g, pixel[2] = colour.b;
        }
    }
}

static Picture NewPicture(int width, int height) {
    return Picture{width, height, std::vector<double>(size_t(width) * height * 3, 0.0)};
}

// A candle flame: an outer warm drop, a bright core and a halo of light.
static void DrawFlame(Canvas& canvas, double x, double y, double size) {
    AddGlow(canvas, x, y, size * 4.5, {255, 170, 60}, 0.35);
    const auto drop = [=](double scale) {
        return [=](double px, double py) {
            // a circle below, narrowing to a point above
            const double r = size * scale;
            const double d = CircleDistance(px, py, x, y + r * 0.6, r);
            const double tip = SegmentDistance(px, py, x, y - r * 1.5, x, y + r * 0.4, 0) -
                               r * 0.55 * Clamp01((py - (y - r * 1.5)) / (r * 2.1));
            return std::min(d, tip);
        };
    };
    PaintSolid(canvas, x - size * 2, y - size * 3, x + size * 2, y + size * 2, {255, 150, 40}, 1, drop(1.0));
    PaintSolid(canvas, x - size * 2, y - size * 3, x + size * 2, y + size * 2, {255, 240, 170}, 1, drop(0.55));
}

// Scattered confetti in festive colours, avoiding nothing: drawn first, under the subject.
static void DrawConfetti(Canvas& canvas, Random* random, int count, double width, double height, double opacity) {
    static const Colour colours[] = {{255, 90, 120},  {255, 210, 70},  {90, 200, 255},
                                     {140, 230, 120}, {200, 130, 255}, {255, 150, 60}};
    for (int i = 0; i < count; ++i) {
        const double x = RandomRange(random, 0, width), y = RandomRange(random, 0, height);
        const double angle = RandomRange(random, 0, kPi);
        const Colour colour = colours[RandomNext(random) % 6];
        if (RandomNext(random) % 3 == 0)
            FillCircle(canvas, x, y, RandomRange(random, 1.8, 3.2), colour, opacity);
        else
            FillTurnedBox(canvas, x, y, RandomRange(random, 3, 5.5), RandomRange(random, 1.2, 2), angle, colour,
                          opacity);
    }
}

// ---- the photos

// Slot 1: a two-tier birthday cake with five candles (shown at 256 x 192).
static void DrawCake(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {70, 30, 80}}, {0.6, {190, 80, 110}}, {1, {250, 170, 130}}});
    Random random{11};
    for (int i = 0; i < 40; ++i)  // soft party lights behind
        AddGlow(canvas, RandomRange(&random, 0, 256), RandomRange(&random, 0, 110), RandomRange(&random, 6, 16),
                {255, 220, 180}, 0.25);
    // table and plate
    FillBox(canvas, 128, 182, 140, 22, 0, {110, 60, 70});
    FillEllipse(canvas, 128, 166, 104, 14, {90, 40, 60}, 0.5);
    FillEllipse(canvas, 128, 162, 100, 13, {245, 245, 250});
    FillEllipse(canvas, 128, 160, 86, 9, {225, 225, 235});
    // bottom tier with side stripes
    const Colour pink = {245, 140, 175}, cream = {255, 245, 230}, chocolate = {120, 60, 50};
    FillBox(canvas, 128, 135, 80, 26, 6, pink);
    for (int i = 0; i < 8; ++i) FillBox(canvas, 58 + i * 20, 140, 3, 16, 3, {255, 190, 210}, 0.8);
    FillBox(canvas, 128, 158, 80, 3, 2, {210, 100, 140});
    // icing drips along the top of the bottom tier
    FillBox(canvas, 128, 111, 80, 5, 4, cream);
    for (int i = 0; i < 9; ++i) {
        const double x = 53 + i * 18.75, length = 6 + (i * 7 % 5) * 2.2;
        FillSegment(canvas, x, 112, x, 112 + length, 3.6, cream);
    }
    // top tier in chocolate with cream drips
    FillBox(canvas, 128, 92, 52, 19, 6, chocolate);
    FillBox(canvas, 128, 74, 52, 4, 3, cream);
    for (int i = 0; i < 7; ++i) {
        const double x = 82 + i * 15.3, length = 4 + (i * 5 % 4) * 2.4;
        FillSegment(canvas, x, 75, x, 75 + length, 3.0, cream);
    }
    // berries around the top edge and sprinkles on the bottom tier
    for (int i = 0; i < 6; ++i) FillCircle(canvas, 88 + i * 16, 106, 4.5, {200, 30, 60});
    for (int i = 0; i < 6; ++i) FillCircle(canvas, 87 + i * 16, 104.5, 1.4, {255, 160, 170});
    static const Colour sprinkles[] = {{255, 230, 80}, {90, 200, 255}, {140, 230, 120}, {255, 255, 255}};
    for (int i = 0; i < 30; ++i) {
        const double x = RandomRange(&random, 56, 200), y = RandomRange(&random, 124, 152);
        FillTurnedBox(canvas, x, y, 2.6, 0.9, RandomRange(&random, 0, kPi), sprinkles[i % 4]);
    }
    // five striped candles with flames
    static const Colour candleColours[] = {
        {120, 200, 255}, {255, 230, 90}, {255, 120, 160}, {150, 230, 130}, {200, 150, 255}};
    for (int i = 0; i < 5; ++i) {
        const double x = 92 + i * 18, top = 44 + (i % 2) * 4;
        FillBox(canvas, x, (top + 72) / 2, 3.4, (72 - top) / 2, 1.5, candleColours[i]);
        for (double y = top + 4; y < 70; y += 7)
            FillSegment(canvas, x - 3, y + 2, x + 3, y - 2, 1.0, {255, 255, 255}, 0.8);
        FillSegment(canvas, x, top - 4, x, top, 0.7, {60, 40, 40});
        DrawFlame(canvas, x, top - 9, 3.0);
    }
}

// Slot 2: a bunch of balloons in a blue sky.
static void DrawBalloons(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {60, 120, 210}}, {0.7, {150, 190, 240}}, {1, {230, 210, 240}}});
    for (int i = 0; i < 3; ++i) {  // clouds
        const double x = 40 + i * 95, y = 200 + (i % 2) * 25;
        for (int k = 0; k < 4; ++k)
            FillCircle(canvas, x + k * 16 - 24, y - (k % 3) * 8, 16 + (k % 2) * 5, {255, 255, 255}, 0.85);
    }
    struct Balloon {
        double x, y, rx, ry;
        Colour colour;
    };
    const Balloon balloons[] = {{80, 88, 34, 41, {235, 60, 80}},
                                {170, 80, 33, 40, {255, 200, 50}},
                                {126, 60, 36, 43, {70, 170, 250}},
                                {60, 150, 26, 31, {150, 90, 230}},
                                {196, 148, 27, 32, {90, 210, 120}}};
    const double knotX = 128, knotY = 232;
    for (const Balloon& b : balloons) {  // strings first, curving gently to the knot
        const double startX = b.x, startY = b.y + b.ry + 6;
        Point previous = {startX, startY};
        for (int k = 1; k <= 16; ++k) {
            const double t = k / 16.0;
            const Point next = {Mix(startX, knotX, t) + 6 * StableSin(t * kPi * 2), Mix(startY, knotY, t)};
            FillSegment(canvas, previous.x, previous.y, next.x, next.y, 0.8, {250, 250, 250});
            previous = next;
        }
    }
    FillBox(canvas, knotX, knotY + 6, 7, 5, 3, {240, 90, 140});  // a ribbon holding them together
    for (const Balloon& b : balloons) {
        FillPolygon(canvas, {{b.x, b.y + b.ry - 3}, {b.x - 5, b.y + b.ry + 6}, {b.x + 5, b.y + b.ry + 6}},
                    Scale(b.colour, 0.8));
        Paint(
            canvas, b.x - b.rx, b.y - b.ry, b.x + b.rx, b.y + b.ry, 1,
            [=](double x, double y) { return EllipseDistance(x, y, b.x, b.y, b.rx, b.ry); },
            [=](double x, double y) {  // lit from the upper left
                const double t =
                    Clamp01(Length((x - (b.x - b.rx * 0.4)) / b.rx, (y - (b.y - b.ry * 0.4)) / b.ry) * 0.6);
                return MixColour(MixColour(b.colour, {255, 255, 255}, 0.35), Scale(b.colour, 0.7), t);
            });
        FillTurnedEllipse(canvas, b.x - b.rx * 0.42, b.y - b.ry * 0.45, b.rx * 0.16, b.ry * 0.28, 0.5, {255, 255, 255},
                          0.75);
    }
}

// Slot 3: a wrapped gift with a ribbon and a bow.
static void DrawGift(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {30, 110, 120}}, {1, {20, 60, 80}}});
    for (int row = 0; row < 9; ++row)  // polka dots
        for (int column = 0; column < 9; ++column)
            FillCircle(canvas, column * 32 + (row % 2) * 16, row * 32 + 8, 4, {70, 170, 170}, 0.5);
    FillEllipse(canvas, 128, 222, 100, 12, {10, 30, 40}, 0.6);  // shadow
    const Colour paper = {230, 60, 90}, paperDark = {190, 40, 70}, ribbon = {255, 215, 80}, ribbonDark = {220, 170, 50};
    FillBox(canvas, 128, 165, 78, 55, 4, paper);  // box
    for (int i = 0; i < 7; ++i)                   // stars on the paper
        FillCircle(canvas, 70 + (i % 4) * 38 + (i / 4) * 19, 140 + (i / 4) * 40, 5, {255, 150, 170}, 0.8);
    FillBox(canvas, 128, 114, 86, 14, 4, paperDark);  // lid
    FillBox(canvas, 128, 165, 11, 55, 0, ribbon);     // ribbon down the box and across the lid
    FillBox(canvas, 128, 114, 11, 14, 0, ribbonDark);
    // the bow: two loops, two tails and a knot
    FillTurnedEllipse(canvas, 100, 88, 30, 15, -0.45, ribbon);
    FillTurnedEllipse(canvas, 156, 88, 30, 15, 0.45, ribbon);
    FillTurnedEllipse(canvas, 102, 89, 18, 7, -0.45, ribbonDark);
    FillTurnedEllipse(canvas, 154, 89, 18, 7, 0.45, ribbonDark);
    FillPolygon(canvas, {{124, 100}, {104, 130}, {112, 134}, {132, 102}}, ribbonDark);
    FillPolygon(canvas, {{132, 100}, {152, 130}, {144, 134}, {124, 102}}, ribbonDark);
    FillCircle(canvas, 128, 98, 11, ribbon);
    FillCircle(canvas, 125, 95, 4, {255, 245, 190}, 0.8);
    // a little tag
    FillSegment(canvas, 170, 120, 196, 150, 0.8, {250, 250, 240});
    FillTurnedBox(canvas, 203, 160, 14, 9, 0.7, {250, 245, 225});
    FillCircle(canvas, 203, 160, 4, {230, 60, 90});
}

// Slot 4: fireworks over a night town.
static void DrawFireworks(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {8, 10, 40}}, {0.75, {30, 25, 80}}, {1, {70, 40, 90}}});
    Random random{23};
    for (int i = 0; i < 70; ++i)
        FillCircle(canvas, RandomRange(&random, 0, 256), RandomRange(&random, 0, 200), RandomRange(&random, 0.5, 1.1),
                   {255, 255, 240}, RandomRange(&random, 0.4, 1.0));
    struct Burst {
        double x, y, radius;
        Colour colour;
        int rays;
    };
    const Burst bursts[] = {{88, 86, 58, {255, 90, 140}, 22},
                            {182, 66, 44, {255, 220, 90}, 18},
                            {190, 150, 30, {110, 210, 255}, 14},
                            {52, 170, 24, {160, 255, 140}, 12}};
    for (const Burst& b : bursts) {
        AddGlow(canvas, b.x, b.y, b.radius * 1.4, b.colour, 0.35);
        for (int k = 0; k < b.rays; ++k) {
            const double angle = 2 * kPi * k / b.rays + b.x * 0.01;
            const double c = StableCos(angle), s = StableSin(angle);
            const double inner = b.radius * 0.25, outer = b.radius * (0.85 + 0.15 * ((k * 7) % 3) / 2.0);
            FillSegment(canvas, b.x + c * inner, b.y + s * inner, b.x + c * outer, b.y + s * outer, 1.1, b.colour, 0.9);
            FillCircle(canvas, b.x + c * (outer + 4), b.y + s * (outer + 4), 2.2,
                       MixColour(b.colour, {255, 255, 255}, 0.5));
        }
        FillCircle(canvas, b.x, b.y, 3, {255, 255, 255});
    }
    FillSegment(canvas, 120, 256, 112, 196, 0.8, {255, 200, 150}, 0.5);  // a rocket's trail on its way up
    AddGlow(canvas, 112, 194, 6, {255, 220, 160}, 0.9);
    // town silhouette with lit windows
    Random windows{5};
    double x = 0;
    while (x < 256) {
        const double width = RandomRange(&windows, 18, 34), height = RandomRange(&windows, 24, 58);
        FillBox(canvas, x + width / 2, 256 - height / 2, width / 2, height / 2, 0, {14, 12, 30});
        for (double wy = 256 - height + 6; wy < 250; wy += 9)
            for (double wx = x + 5; wx < x + width - 5; wx += 7)
                if (RandomNext(&windows) % 3 == 0) FillBox(canvas, wx, wy, 1.6, 2.2, 0.5, {255, 210, 120}, 0.9);
        x += width + 1;
    }
}

// Slot 5: a striped party hat with a pompom, streamers and confetti.
static void DrawPartyHat(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {255, 200, 90}}, {1, {245, 120, 70}}});
    Random random{31};
    DrawConfetti(canvas, &random, 70, 256, 256, 0.9);
    for (int s = 0; s < 2; ++s) {  // curly streamers
        Point previous = {s ? 230.0 : 20.0, 30};
        for (int k = 1; k <= 40; ++k) {
            const double t = k / 40.0;
            const Point next = {(s ? 230.0 : 20.0) + (s ? -1 : 1) * 22 * StableSin(t * kPi * 5), 30 + t * 200};
            FillSegment(canvas, previous.x, previous.y, next.x, next.y, 2.2,
                        s ? Colour{90, 160, 255} : Colour{230, 70, 150});
            previous = next;
        }
    }
    const std::vector<Point> cone = {{128, 40}, {62, 214}, {194, 214}};
    const auto coneDistance = [&cone](double x, double y) { return PolygonDistance(x, y, cone); };
    FillEllipse(canvas, 128, 222, 80, 12, {150, 60, 40}, 0.4);  // shadow
    PaintSolid(canvas, 60, 38, 196, 216, {110, 60, 210}, 1, coneDistance);
    for (int i = 0; i < 5; ++i) {  // diagonal stripes clipped to the cone
        const double y = 70 + i * 34;
        PaintSolid(canvas, 60, 38, 196, 216, i % 2 ? Colour{80, 210, 230} : Colour{255, 230, 90}, 1,
                   [=](double x, double py) {
                       return std::max(coneDistance(x, py), SegmentDistance(x, py, 40, y + 18, 220, y - 18, 7));
                   });
    }
    for (int i = 0; i < 9; ++i) FillCircle(canvas, 88 + i * 10, 150 - (i % 3) * 16, 2.4, {255, 255, 255}, 0.9);
    FillBox(canvas, 128, 214, 72, 8, 8, {255, 255, 255});  // brim
    for (int i = 0; i < 12; ++i) FillCircle(canvas, 66 + i * 11.3, 214, 3, {255, 120, 170});
    for (int k = 0; k < 10; ++k) {  // a fluffy pompom
        const double angle = 2 * kPi * k / 10;
        FillCircle(canvas, 128 + 10 * StableCos(angle), 36 + 10 * StableSin(angle), 9, {255, 90, 140});
    }
    FillCircle(canvas, 128, 36, 12, {255, 120, 160});
    FillCircle(canvas, 123, 31, 4, {255, 210, 225});
}

// Slot 6: a cupcake with one candle among confetti (shown at 256 x 165).
static void DrawCupcake(Canvas& canvas) {
    const double height = 165;
    VerticalGradient(canvas, {{0, {150, 220, 200}}, {1, {190, 160, 230}}});
    Random random{47};
    DrawConfetti(canvas, &random, 45, 256, height, 0.85);
    FillEllipse(canvas, 128, 156, 60, 7, {90, 80, 120}, 0.35);
    // the paper liner with its pleats
    const std::vector<Point> liner = {{82, 100}, {174, 100}, {162, 156}, {94, 156}};
    FillPolygon(canvas, liner, {80, 150, 240});
    for (int i = 0; i < 8; ++i) {
        const double top = 88 + i * 11.4, bottom = 99 + i * 8.3;
        PaintSolid(canvas, 80, 98, 176, 158, {50, 110, 210}, 1, [=, &liner](double x, double y) {
            return std::max(PolygonDistance(x, y, liner), SegmentDistance(x, y, top, 100, bottom, 156, 1.4));
        });
    }
    // frosting swirl, three rings and a tip
    const Colour frosting = {255, 190, 215}, frostingLight = {255, 225, 238};
    FillEllipse(canvas, 128, 96, 54, 14, frosting);
    FillEllipse(canvas, 128, 82, 44, 13, frostingLight);
    FillEllipse(canvas, 128, 84, 44, 6, frosting, 0.5);
    FillEllipse(canvas, 128, 69, 32, 11, frosting);
    FillEllipse(canvas, 128, 58, 18, 8, frostingLight);
    for (int i = 0; i < 14; ++i)  // sprinkles
        FillTurnedBox(canvas, RandomRange(&random, 88, 168), RandomRange(&random, 62, 100), 2.4, 0.9,
                      RandomRange(&random, 0, kPi), i % 2 ? Colour{255, 230, 80} : Colour{90, 200, 255});
    FillCircle(canvas, 142, 54, 7, {210, 20, 50});  // a cherry
    FillCircle(canvas, 140, 52, 2, {255, 150, 160});
    FillSegment(canvas, 143, 47, 150, 38, 0.8, {90, 120, 40});
    // the candle
    FillBox(canvas, 120, 42, 3.5, 12, 1.5, {255, 255, 255});
    for (double y = 34; y < 54; y += 6) FillSegment(canvas, 117, y + 2, 123, y - 2, 1.0, {240, 80, 120});
    FillSegment(canvas, 120, 26, 120, 30, 0.7, {60, 40, 40});
    DrawFlame(canvas, 120, 21, 3.0);
}

// ---- the background

// A night sky over dark hills: stars, soft coloured bokeh lights and a
// string of bunting; calm where the photos stand (around 600, 200 from the
// top) and dark along the bottom 60 rows where the lettering scrolls.
static void DrawBackground(Canvas& canvas) {
    VerticalGradient(
        canvas, {{0, {6, 8, 28}}, {0.45, {22, 18, 58}}, {0.78, {52, 26, 72}}, {0.9, {40, 18, 52}}, {1, {10, 6, 20}}});
    Random random{2024};
    for (int i = 0; i < 260; ++i) {  // stars, denser towards the top
        const double x = RandomRange(&random, 0, 800), y = 440 * RandomUnit(&random) * RandomUnit(&random) + 2;
        const double brightness = RandomRange(&random, 0.3, 1.0);
        FillCircle(canvas, x, y, RandomRange(&random, 0.5, 1.2), {230, 230, 255}, brightness);
        if (brightness > 0.93) AddGlow(canvas, x, y, 7, {180, 190, 255}, 0.3);
    }
    // bokeh: soft discs with a faint brighter rim, kept away from the photo area
    static const Colour bokehColours[] = {{255, 120, 190}, {255, 200, 110}, {120, 200, 255}, {190, 130, 255}};
    int placed = 0;
    while (placed < 46) {
        const double x = RandomRange(&random, -20, 820), y = RandomRange(&random, 80, 520);
        const double r = RandomRange(&random, 12, 42);
        const double opacity = RandomRange(&random, 0.07, 0.2);
        const Colour colour = bokehColours[RandomNext(&random) % 4];
        if (x + r > 440 && x - r < 760 && y - r < 350) continue;  // behind the photos
        PaintSolid(canvas, x - r, y - r, x + r, y + r, colour, opacity,
                   [=](double px, double py) { return CircleDistance(px, py, x, y, r) * 0.35; });
        PaintSolid(canvas, x - r, y - r, x + r, y + r, colour, opacity * 0.6,
                   [=](double px, double py) { return std::fabs(CircleDistance(px, py, x, y, r - 1.5)) - 1.2; });
        ++placed;
    }
    // a crescent moon at the upper left
    AddGlow(canvas, 110, 110, 80, {120, 120, 170}, 0.35);
    PaintSolid(canvas, 80, 80, 140, 140, {250, 240, 205}, 1, [](double x, double y) {
        return std::max(CircleDistance(x, y, 110, 110, 26), -CircleDistance(x, y, 122, 100, 23));
    });
    // bunting: pennants along a string sagging in two swags across the top,
    // above the photos
    static const Colour flagColours[] = {
        {200, 70, 110}, {220, 170, 70}, {80, 150, 200}, {130, 90, 190}, {90, 170, 120}};
    const auto stringY = [](double x) {
        const double t = (x < 400 ? x : x - 400) / 400;
        return 14 + 150 * t * (1 - t) - (x < 400 ? 0 : 4);
    };
    Point previous = {-4, stringY(0)};
    for (double x = 4; x <= 804; x += 8) {
        const Point next = {x, stringY(x > 800 ? 800 : x)};
        FillSegment(canvas, previous.x, previous.y, next.x, next.y, 0.7, {170, 160, 190}, 0.8);
        previous = next;
    }
    for (int i = 0; i < 22; ++i) {
        const double left = 8 + i * 36 + (i >= 11 ? 8 : 0), right = left + 26;
        if (right > 398 && left < 402) continue;
        const double top0 = stringY(left), top1 = stringY(right);
        FillPolygon(canvas, {{left, top0}, {right, top1}, {(left + right) / 2, (top0 + top1) / 2 + 28}},
                    Scale(flagColours[i % 5], 0.7), 0.8);
    }
    // rolling hills just above the lettering
    Paint(
        canvas, 0, 470, 800, 600, 1,
        [](double x, double y) {
            const double ridge = 505 - 22 * StableSin(x * 0.009 + 1.2) - 10 * StableSin(x * 0.023);
            return (ridge - y) * 0.8;
        },
        [](double, double y) {
            return MixColour(Colour{18, 12, 34}, Colour{8, 5, 16}, Clamp01((y - 480) / 80));
        });
    Paint(
        canvas, 0, 500, 800, 600, 1,
        [](double x, double y) {
            const double ridge = 530 - 14 * StableSin(x * 0.013 + 4.0) - 6 * StableSin(x * 0.041);
            return (ridge - y) * 0.8;
        },
        [](double, double) {
            return Colour{6, 4, 12};
        });
    // a gentle vignette
    Picture& picture = *canvas.picture;
    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column) {
            const double dx = (column + 0.5 - 400) / 400, dy = (row + 0.5 - 300) / 300;
            const double k = 1.0 - 0.28 * Clamp01((dx * dx + dy * dy) * 0.5);
            double* pixel = &picture.rgb[(size_t(row) * picture.width + column) * 3];
            pixel[0] *= k, pixel[1] *= k, pixel[2] *= k;
        }
}

// ---- public functions

Picture DefaultBackground() {
    Picture picture = NewPicture(kBackgroundWidth, kBackgroundHeight);
    Canvas canvas{&picture, 1.0};
    DrawBackground(canvas);
    return picture;
}

Picture DefaultPhoto(int slot) {
    Picture picture = NewPicture(kPhotoSize, kPhotoSize);
    Canvas canvas{&picture, double(kPhotoSlotDrawnHeight[slot]) / double(kPhotoSize)};
    switch (slot) {
        case 0:
            DrawCake(canvas);
            break;
        case 1:
            DrawBalloons(canvas);
            break;
        case 2:
            DrawGift(canvas);
            break;
        case 3:
            DrawFireworks(canvas);
            break;
        case 4:
            DrawPartyHat(canvas);
            break;
        default:
            DrawCupcake(canvas);
            break;
    }
    return picture;
}

std::vector<uint8_t> PhotoMask() {
    // Distance inwards from the edge of a rounded square; the border ramps
    // smoothly from 0 at the edge to opaque six pixels in.
    const double half = double(kPhotoSize) / 2.0, radius = 22, border = 6;
    std::vector<uint8_t> mask(size_t(kPhotoSize) * size_t(kPhotoSize));
    for (int j = 0; j < kPhotoSize; ++j)
        for (int i = 0; i < kPhotoSize; ++i) {
            const double inside = -BoxDistance(i + 0.5, j + 0.5, half, half, half, half, radius);
            const double t = Clamp01((inside - 0.5) / border);
            mask[size_t(j) * kPhotoSize + i] = uint8_t(255.0 * t * t * (3 - 2 * t) + 0.5);
        }
    return mask;
}

// One axis of an area-averaging resample: each output sample averages the
// input over its footprint (a plain linear blend when enlarging).
static void Resample1d(const double* in, int inCount, int inStride, double start, double span, double* out,
                       int outCount, int outStride) {
    const double step = span / outCount;
    for (int k = 0; k < outCount; ++k) {
        const double from = start + k * step, to = from + step;
        double sum[3] = {0, 0, 0};
        if (step <= 1.0) {
            const double centre = std::min(std::max((from + to) / 2 - 0.5, 0.0), double(inCount - 1));
            const int i0 = int(std::floor(centre));
            const int i1 = std::min(i0 + 1, inCount - 1);
            const double t = centre - i0;
            for (int c = 0; c < 3; ++c) sum[c] = Mix(in[i0 * inStride + c], in[i1 * inStride + c], t);
        } else {
            double weight = 0;
            for (int i = std::max(0, int(std::floor(from))); i < std::min(inCount, int(std::ceil(to))); ++i) {
                const double w = std::min(to, i + 1.0) - std::max(from, double(i));
                if (w <= 0) continue;
                for (int c = 0; c < 3; ++c) sum[c] += in[i * inStride + c] * w;
                weight += w;
            }
            for (int c = 0; c < 3; ++c) sum[c] = weight > 0 ? sum[c] / weight : 0;
        }
        for (int c = 0; c < 3; ++c) out[k * outStride + c] = sum[c];
    }
}

// libvips's warnings (a damaged tile, data cut short) would add lines to the
// one error line; the failure itself comes back through VipsError.
static void IgnoreVipsLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Starts libvips once; false when it cannot start.
static bool StartVips() {
    static int started = 0;  // 0 not tried, 1 running, -1 failed
    if (started == 0) {
        g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                          IgnoreVipsLog, nullptr);
        started = VIPS_INIT("make-greeting") == 0 ? 1 : -1;
        if (started == 1) {
            vips_cache_set_max(0);  // every file is read once
        }
    }
    return started == 1;
}

// libvips's last error as one short line: its first line, without the
// loader's own name before the colon.
static std::string VipsError() {
    std::string text = vips_error_buffer();
    vips_error_clear();
    const size_t end = text.find('\n');
    if (end != std::string::npos) text.erase(end);
    const size_t colon = text.find(": ");  // "VipsJpeg: ...", "vipspng: ...": the loader's name
    if (colon != std::string::npos && text.find(' ') == colon + 1) text.erase(0, colon + 2);
    return text.empty() ? "unknown error" : text;
}

bool DecodeUserPicture(const std::string& path, int width, int height, Picture* picture, std::string* error) {
    if (!StartVips()) {
        *error = "the picture library cannot start";
        return false;
    }
    // The header alone first: the size and how the picture stands.
    VipsImage* header = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!header) {
        const std::string why = VipsError();
        FILE* probe = std::fopen(path.c_str(), "rb");
        if (!probe) {
            *error = path + ": cannot open: " + std::strerror(errno);
        } else {
            std::fclose(probe);
            *error = path + ": not a picture that can be decoded (JPEG, PNG, HEIC, WebP, TIFF or GIF): " + why;
        }
        return false;
    }
    int sourceWidth = header->Xsize, sourceHeight = header->Ysize;
    int orientation = 1;
    if (vips_image_get_typeof(header, VIPS_META_ORIENTATION) &&
        vips_image_get_int(header, VIPS_META_ORIENTATION, &orientation) != 0)
        orientation = 1;
    g_object_unref(header);
    // A sane limit well above any camera: a header claiming more would only
    // make the run crawl through gigabytes.
    if (sourceWidth > kLargestSide || sourceHeight > kLargestSide ||
        double(sourceWidth) * double(sourceHeight) > kLargestPixels) {
        *error = path + ": the picture is " + std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                 " pixels; at most " + std::to_string(kLargestSide) + " on a side and 300 megapixels are taken";
        return false;
    }
    if (orientation >= 5 && orientation <= 8) std::swap(sourceWidth, sourceHeight);
    // Shrink while loading, but keep the larger of the wanted width and
    // height along the shorter side, so that any crop the slots take is
    // still at least as large as what it becomes.
    const int keep = std::max(width, height);
    int thumbWidth = sourceWidth, thumbHeight = sourceHeight;
    if (std::min(sourceWidth, sourceHeight) > keep) {
        const double shrink = double(keep) / std::min(sourceWidth, sourceHeight);
        thumbWidth = std::max(1, int(std::ceil(sourceWidth * shrink)));
        thumbHeight = std::max(1, int(std::ceil(sourceHeight * shrink)));
    }
    VipsImage* thumb = nullptr;
    if (vips_thumbnail(path.c_str(), &thumb, thumbWidth, "height", thumbHeight, "size", VIPS_SIZE_DOWN, "fail_on",
                       VIPS_FAIL_ON_ERROR, nullptr) != 0) {
        *error = path + ": not a picture that can be decoded (JPEG, PNG, HEIC, WebP, TIFF or GIF): " + VipsError();
        return false;
    }
    // 8-bit sRGB, the first three bands (an alpha band is dropped, as the
    // demo has no use for it).
    VipsImage* rgb = nullptr;
    VipsImage* three = nullptr;
    VipsImage* bytes = nullptr;
    bool ok = vips_colourspace(thumb, &rgb, VIPS_INTERPRETATION_sRGB, nullptr) == 0 &&
              vips_extract_band(rgb, &three, 0, "n", 3, nullptr) == 0 &&
              vips_cast(three, &bytes, VIPS_FORMAT_UCHAR, nullptr) == 0;
    size_t size = 0;
    void* pixels = ok ? vips_image_write_to_memory(bytes, &size) : nullptr;
    const int decodedWidth = bytes ? bytes->Xsize : 0, decodedHeight = bytes ? bytes->Ysize : 0;
    for (VipsImage* image : {thumb, rgb, three, bytes})
        if (image) g_object_unref(image);
    if (!pixels || size != size_t(decodedWidth) * size_t(decodedHeight) * 3) {
        g_free(pixels);
        *error = path + ": not a picture that can be decoded (JPEG, PNG, HEIC, WebP, TIFF or GIF): " + VipsError();
        return false;
    }
    picture->width = decodedWidth;
    picture->height = decodedHeight;
    picture->rgb.resize(size);
    const uint8_t* from = static_cast<const uint8_t*>(pixels);
    for (size_t i = 0; i < size; ++i) picture->rgb[i] = from[i];
    g_free(pixels);
    return true;
}

Picture CoverCrop(const Picture& source, int width, int height, int shownHeight) {
    const int sourceWidth = source.width, sourceHeight = source.height;
    // Cover-crop to the shown proportions, centred.
    const double wanted = double(width) / shownHeight;
    double cropWidth = sourceWidth, cropHeight = sourceHeight;
    if (cropWidth / cropHeight > wanted)
        cropWidth = cropHeight * wanted;
    else
        cropHeight = cropWidth / wanted;
    const double cropLeft = (sourceWidth - cropWidth) / 2, cropTop = (sourceHeight - cropHeight) / 2;
    // Rows first (each source column the crop touches), then columns (each
    // output row).
    const int firstColumn = std::max(0, int(std::floor(cropLeft)));
    const int columns = std::min(sourceWidth, int(std::ceil(cropLeft + cropWidth)) + 1) - firstColumn;
    std::vector<double> columnsDone(size_t(columns) * height * 3);
    for (int x = 0; x < columns; ++x)
        Resample1d(&source.rgb[size_t(firstColumn + x) * 3], sourceHeight, sourceWidth * 3, cropTop, cropHeight,
                   &columnsDone[size_t(x) * 3], height, columns * 3);
    Picture picture = NewPicture(width, height);
    for (int y = 0; y < height; ++y)
        Resample1d(&columnsDone[size_t(y) * columns * 3], columns, 3, cropLeft - firstColumn, cropWidth,
                   &picture.rgb[size_t(y) * width * 3], width, 3);
    return picture;
}

bool LoadUserPicture(const std::string& path, int width, int height, int shownHeight, Picture* picture,
                     std::string* error) {
    Picture source;
    if (!DecodeUserPicture(path, width, height, &source, error)) return false;
    *picture = CoverCrop(source, width, height, shownHeight);
    return true;
}
