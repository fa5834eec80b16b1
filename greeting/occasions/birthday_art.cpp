// The built-in pictures, which are the birthday occasion's: the background,
// six birthday photos and the photo mask, drawn with the painting helpers
// (painting.h) from this source alone. Where one call takes several random
// numbers they are drawn into variables first, the last argument's first:
// the order these pictures were first made in (C++ leaves the order of a
// call's arguments to the compiler, and the maker's compiler takes them the
// other way round).
#include <algorithm>
#include <cmath>  // sqrt, floor and fabs only: see occasions.h on determinism

#include "greeting/greeting_rules.h"  // the pictures' sizes
#include "greeting/occasions/occasions.h"
#include "greeting/occasions/painting.h"

static const double kPi = 3.14159265358979311600;

// ---- helpers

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
        if (RandomNext(random) % 3 == 0) {
            FillCircle(canvas, x, y, RandomRange(random, 1.8, 3.2), colour, opacity);
        } else {
            const double halfHeight = RandomRange(random, 1.2, 2);
            const double halfWidth = RandomRange(random, 3, 5.5);
            FillTurnedBox(canvas, x, y, halfWidth, halfHeight, angle, colour, opacity);
        }
    }
}

// ---- the photos

// Slot 1: a two-tier birthday cake with five candles (shown at 256 x 192).
static void DrawCake(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {70, 30, 80}}, {0.6, {190, 80, 110}}, {1, {250, 170, 130}}});
    Random random{11};
    for (int i = 0; i < 40; ++i) {  // soft party lights behind
        const double radius = RandomRange(&random, 6, 16), y = RandomRange(&random, 0, 110);
        AddGlow(canvas, RandomRange(&random, 0, 256), y, radius, {255, 220, 180}, 0.25);
    }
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
    for (int i = 0; i < 70; ++i) {
        const double opacity = RandomRange(&random, 0.4, 1.0), r = RandomRange(&random, 0.5, 1.1);
        const double y = RandomRange(&random, 0, 200);
        FillCircle(canvas, RandomRange(&random, 0, 256), y, r, {255, 255, 240}, opacity);
    }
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
    for (int i = 0; i < 14; ++i) {  // sprinkles
        const double angle = RandomRange(&random, 0, kPi), y = RandomRange(&random, 62, 100);
        FillTurnedBox(canvas, RandomRange(&random, 88, 168), y, 2.4, 0.9, angle,
                      i % 2 ? Colour{255, 230, 80} : Colour{90, 200, 255});
    }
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
