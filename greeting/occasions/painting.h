// painting: what the occasions' pictures are drawn with (the *_art.cpp files).
// Drawing works on signed distances: each shape is a function giving the
// distance from a point to its outline (negative inside), and a pixel is
// covered by 0.5 - distance, clamped to 0..1, which anti-aliases every edge
// over one pixel. Shapes are given in display units: for the photos the demo
// squashes (slot 1 to 192 rows, slot 6 to 165), a picture row spans fewer
// display units, so the shape comes out stretched and the squash restores it.
// Only + - * / and sqrt (see occasions.h on determinism).
#pragma once

#include <algorithm>
#include <cmath>  // floor in Paint
#include <utility>
#include <vector>

#include "greeting/occasions/occasions.h"  // Picture, StableSin

struct Colour {
    double r, g, b;
};

// A picture being drawn and the height its rows are shown at.
struct Canvas {
    Picture* picture;
    double yScale;  // display units per picture row
};

// ---- helpers: distances

double Length(double x, double y);

double Clamp01(double v);

double Mix(double a, double b, double t);

Colour MixColour(Colour a, Colour b, double t);

Colour Scale(Colour c, double k);

double CircleDistance(double x, double y, double cx, double cy, double r);

// An approximation good enough for anti-aliasing (exact on the axes).
double EllipseDistance(double x, double y, double cx, double cy, double rx, double ry);

double BoxDistance(double x, double y, double cx, double cy, double halfWidth, double halfHeight, double radius);

double SegmentDistance(double x, double y, double ax, double ay, double bx, double by, double halfWidth);

struct Point {
    double x, y;
};

// The exact distance to a closed polygon, negative inside (even-odd rule).
double PolygonDistance(double x, double y, const std::vector<Point>& points);

// (x, y) turned by -angle around (cx, cy): draw rotated shapes in their own frame.
Point Unrotate(double x, double y, double cx, double cy, double angle);

// ---- helpers: painting

// Paints a shape given by its distance function over the display box
// [left, right] x [top, bottom], with a colour that may vary by position.
template <typename Distance, typename Shade>
inline void Paint(Canvas& canvas, double left, double top, double right, double bottom, double opacity,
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
inline void PaintSolid(Canvas& canvas, double left, double top, double right, double bottom, Colour colour,
                       double opacity, Distance distance) {
    Paint(canvas, left, top, right, bottom, opacity, distance, [colour](double, double) { return colour; });
}

void FillCircle(Canvas& canvas, double cx, double cy, double r, Colour colour, double opacity = 1);

void FillEllipse(Canvas& canvas, double cx, double cy, double rx, double ry, Colour colour, double opacity = 1);

void FillBox(Canvas& canvas, double cx, double cy, double halfWidth, double halfHeight, double radius, Colour colour,
             double opacity = 1);

void FillSegment(Canvas& canvas, double ax, double ay, double bx, double by, double halfWidth, Colour colour,
                 double opacity = 1);

void FillPolygon(Canvas& canvas, const std::vector<Point>& points, Colour colour, double opacity = 1);

// A rotated rectangle, e.g. a piece of confetti.
void FillTurnedBox(Canvas& canvas, double cx, double cy, double halfWidth, double halfHeight, double angle,
                   Colour colour, double opacity = 1);

// A rotated ellipse, e.g. a loop of a bow.
void FillTurnedEllipse(Canvas& canvas, double cx, double cy, double rx, double ry, double angle, Colour colour,
                       double opacity = 1);

// Adds light: a soft round glow, strongest at the centre, gone at the radius.
void AddGlow(Canvas& canvas, double cx, double cy, double radius, Colour colour, double strength);

// Fills the whole canvas with a vertical gradient through the given stops.
void VerticalGradient(Canvas& canvas, const std::vector<std::pair<double, Colour>>& stops);

Picture NewPicture(int width, int height);
