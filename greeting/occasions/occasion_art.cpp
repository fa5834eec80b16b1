// The occasions' pictures: for each occasion but the birthday (whose are the
// built-in ones, birthday_art.cpp) a background and six photos, drawn with
// the painting helpers (painting.h) from this source alone. Photos are drawn
// in display units: 256 wide and as high as their slot is shown (192 for
// slot 1, 165 for slot 6, else 256). Random numbers for one call are drawn
// into variables first (drawn0, drawn1, ...), in the order of its arguments,
// so every compiler draws them alike.
#include <algorithm>
#include <cmath>  // sqrt, floor and fabs only: see occasions.h on determinism

#include "greeting/greeting_rules.h"  // the pictures' sizes
#include "greeting/occasions/occasions.h"
#include "greeting/occasions/painting.h"

// ---- constants

static const double kPi = 3.14159265358979311600;
// Doubles as the mixing target for highlights: the shading helpers below blend a shape's own
// colour towards it instead of taking a separate light colour.
static const Colour kWhite = {255, 255, 255};
static const Colour kGold = {250, 205, 90};

// ---- helpers: shapes

// A five-pointed star (points: its outer corners), turned by angle.
static std::vector<Point> StarPoints(double cx, double cy, double outer, double inner, double angle, int points = 5) {
    // The outline alternates outer and inner corners, so five points give ten vertices, 36 degrees
    // apart. y grows downwards, so starting at -kPi / 2 puts the first outer corner straight above
    // the centre when angle is 0.
    std::vector<Point> star;
    for (int k = 0; k < 2 * points; ++k) {
        // Even k takes the outer radius and odd k the inner one. With points = 5, k = 0 is the top
        // tip and k = 1 the notch 36 degrees further round.
        const double a = angle - kPi / 2 + kPi * k / points, r = k % 2 ? inner : outer;
        star.push_back({cx + r * StableCos(a), cy + r * StableSin(a)});
    }
    return star;
}

// r is the distance from the centre to a tip, not a width. The notches sit at 0.42 r, a little
// further out than in a straight-sided pentagram (about 0.38), so small stars keep some body.
static void FillStar(Canvas& canvas, double cx, double cy, double r, Colour colour, double opacity = 1,
                     double angle = 0) {
    FillPolygon(canvas, StarPoints(cx, cy, r, r * 0.42, angle), colour, opacity);
}

// A heart of the given width, its centre at (cx, cy): the classic curve as a polygon.
static std::vector<Point> HeartPoints(double cx, double cy, double width) {
    // The curve is computed in its own units, where x runs from -16 to 16, and then scaled by
    // width / 34. The outline is therefore slightly narrower than asked: width 34 gives sides 16
    // units either side of cx.
    std::vector<Point> heart;
    const double k = width / 34.0;
    for (int i = 0; i < 60; ++i) {
        const double t = 2 * kPi * i / 60, s = StableSin(t);
        const double x = 16 * s * s * s;
        // In curve units y runs from -17 at the lower tip to about 12 at the top of the lobes. Its
        // middle is thus near -2.5, which the 2.5 in the next statement moves onto cy; the
        // subtraction there turns the heart upright, as y grows downwards. At width 34 the tip
        // ends 14.5 below cy.
        const double y = 13 * StableCos(t) - 5 * StableCos(2 * t) - 2 * StableCos(3 * t) - StableCos(4 * t);
        heart.push_back({cx + x * k, cy - (y + 2.5) * k});
    }
    return heart;
}

// A heart lit from the upper left.
static void FillHeart(Canvas& canvas, double cx, double cy, double width, Colour colour, double opacity = 1) {
    // The outline is built once and captured by reference, because the distance function is
    // evaluated point by point and rebuilding 60 corners there would be wasteful. The vector lives
    // until this function returns, so it outlasts the Paint call.
    const std::vector<Point> heart = HeartPoints(cx, cy, width);
    Paint(
        canvas, cx - width * 0.55, cy - width * 0.5, cx + width * 0.55, cy + width * 0.55, opacity,
        [&heart](double x, double y) { return PolygonDistance(x, y, heart); },
        [=](double x, double y) {
            // t measures how far a point is from a light spot a fifth of the width up and left of
            // the centre. At the spot the colour is mixed 35% towards white; at the lower tip t is
            // about 0.66, well on the way to the darker shade.
            const double t = Clamp01(Length(x - (cx - width * 0.2), y - (cy - width * 0.2)) / width);
            return MixColour(MixColour(colour, kWhite, 0.35), Scale(colour, 0.75), t);
        });
}

// A ring (a band around a circle) shaded like polished metal.
static void FillRing(Canvas& canvas, double cx, double cy, double r, double band, Colour colour, double opacity = 1) {
    // band is half the thickness: the absolute distance to the circle minus band is negative on
    // both sides of the line. With r = 48 and band = 6 the metal covers radii 42 to 54, which is
    // why the painted area reaches r + band from the centre.
    Paint(
        canvas, cx - r - band, cy - r - band, cx + r + band, cy + r + band, opacity,
        [=](double x, double y) { return std::fabs(CircleDistance(x, y, cx, cy, r)) - band; },
        [=](double x, double y) {
            // On the circle's upper left the two offsets add up to about 1.41 r, so light reaches
            // 1; on the lower right it falls to 0. Squaring it in the mix turns the middle value
            // 0.5 into 0.25, which keeps the bright part of the ring short and the contrast
            // metallic.
            const double light = Clamp01(0.5 + 0.5 * ((cx - x) + (cy - y)) / (r * 1.4));
            return MixColour(Scale(colour, 0.6), MixColour(colour, kWhite, 0.6), light * light);
        });
}

// A shiny ball (a bauble, a balloon) lit from the upper left.
static void FillBall(Canvas& canvas, double cx, double cy, double rx, double ry, Colour colour, double opacity = 1) {
    Paint(
        canvas, cx - rx, cy - ry, cx + rx, cy + ry, opacity,
        [=](double x, double y) { return EllipseDistance(x, y, cx, cy, rx, ry); },
        [=](double x, double y) {
            // Dividing the offsets by rx and ry makes the shading follow the ellipse. The light
            // spot lies 0.4 of each radius up and left: the centre gets t of about 0.34 and the
            // lower right rim about 0.94, so the ball darkens almost fully there.
            const double t = Clamp01(Length((x - (cx - rx * 0.4)) / rx, (y - (cy - ry * 0.4)) / ry) * 0.6);
            return MixColour(MixColour(colour, kWhite, 0.4), Scale(colour, 0.6), t);
        });
    // The gloss spot goes on after the body, or the body would cover it. Its opacity is scaled by
    // the ball's own, so a faint ball does not carry a strong highlight.
    FillTurnedEllipse(canvas, cx - rx * 0.4, cy - ry * 0.42, rx * 0.18, ry * 0.26, 0.6, kWhite, 0.7 * opacity);
}

// A firework: rays from the centre with a bright bead at each end.
static void FillBurst(Canvas& canvas, double cx, double cy, double radius, Colour colour, int rays,
                      double opacity = 1) {
    // The glow is laid down first so that the rays and beads stay crisp on top of it. It spreads
    // to 1.4 times the radius, further than the rays.
    AddGlow(canvas, cx, cy, radius * 1.4, colour, 0.3 * opacity);
    for (int k = 0; k < rays; ++k) {
        // The small turn taken from cx makes bursts at different places point differently without
        // using up a random number. Moving a burst sideways therefore also rotates it.
        const double angle = 2 * kPi * k / rays + cx * 0.013;
        const double c = StableCos(angle), s = StableSin(angle);
        // (k * 7) % 3 cycles through 0, 1, 2, so ray lengths repeat as 0.8, 0.9 and 1.0 of the
        // radius. Rays start at a quarter of the radius, which leaves a gap around the white core.
        const double inner = radius * 0.25, outer = radius * (0.8 + 0.2 * ((k * 7) % 3) / 2.0);
        FillSegment(canvas, cx + c * inner, cy + s * inner, cx + c * outer, cy + s * outer, 1.0, colour,
                    0.85 * opacity);
        // The bead sits 3 units beyond the ray's end, so a burst reaches almost 5 units past its
        // nominal radius. Allow for that when placing one near an edge or near the photos.
        FillCircle(canvas, cx + c * (outer + 3), cy + s * (outer + 3), 1.9, MixColour(colour, kWhite, 0.5), opacity);
    }
    FillCircle(canvas, cx, cy, 2.5, kWhite, opacity);
}

// A six-armed snowflake.
static void FillSnowflake(Canvas& canvas, double cx, double cy, double r, double width, Colour colour,
                          double opacity = 1) {
    for (int k = 0; k < 6; ++k) {
        // Arms lie at 30, 90, 150 degrees and so on, so one points straight up and one straight
        // down. Two flakes with the same centre have arms that coincide, which the Snowflakes
        // picture uses to lay a blue flake along a white one.
        const double a = kPi / 3 * k + kPi / 6, c = StableCos(a), s = StableSin(a);
        FillSegment(canvas, cx, cy, cx + c * r, cy + s * r, width, colour, opacity);
        for (int b = 1; b <= 2; ++b) {
            // The outer pair of branches is shorter than the inner one: b = 1 starts at 0.60 r
            // with length 0.24 r, b = 2 at 0.85 r with length 0.16 r.
            const double d = r * (0.35 + 0.25 * b), arm = r * (0.32 - 0.08 * b);
            const double bx = cx + c * d, by = cy + s * d;
            for (int side = -1; side <= 1; side += 2) {
                // side is -1 and then 1, which gives a branch 45 degrees to either side of the
                // arm, both leaning outwards.
                const double a2 = a + side * kPi / 4;
                FillSegment(canvas, bx, by, bx + StableCos(a2) * arm, by + StableSin(a2) * arm, width * 0.8, colour,
                            opacity);
            }
        }
    }
    // The disc covers the spot where the six arms meet and grows with the line width, so thick and
    // thin flakes look alike.
    FillCircle(canvas, cx, cy, width * 1.6, colour, opacity);
}

// A flower: petals around a centre.
static void FillFlower(Canvas& canvas, double cx, double cy, double r, int petals, Colour petal, Colour centre,
                       double turn = 0) {
    // Each petal's middle lies at 0.55 r and its half length is 0.5 r, so a flower extends to
    // about 1.05 r. Turning the ellipse by the same angle a makes it point away from the middle.
    // The petals have to come before the centre disc, which hides their inner ends.
    for (int k = 0; k < petals; ++k) {
        const double a = turn + 2 * kPi * k / petals;
        FillTurnedEllipse(canvas, cx + StableCos(a) * r * 0.55, cy + StableSin(a) * r * 0.55, r * 0.5, r * 0.24, a,
                          petal);
    }
    FillCircle(canvas, cx, cy, r * 0.28, centre);
    FillCircle(canvas, cx - r * 0.08, cy - r * 0.08, r * 0.1, MixColour(centre, kWhite, 0.5), 0.8);
}

// A rose seen from above: spiralling rings of petals, darker inside.
static void FillRose(Canvas& canvas, double cx, double cy, double r, Colour colour) {
    // Rings are painted from the outside in, with radii r, 0.78 r, 0.56 r and 0.34 r, so the
    // smaller, darker ones lie on top. The reverse order would bury the inner petals.
    for (int ring = 0; ring < 4; ++ring) {
        const double rr = r * (1 - ring * 0.22);
        const int petals = 5;
        for (int k = 0; k < petals; ++k) {
            // Petals are 72 degrees apart, and each ring is turned a further 0.7 radians (about 40
            // degrees), so a ring's petals fall across the gaps of the one outside it. The kPi / 2
            // added below lays a petal's long side across the radius. The outermost petals reach
            // about 0.8 r, so a rose looks smaller than its r.
            const double a = ring * 0.7 + 2 * kPi * k / petals;
            FillTurnedEllipse(canvas, cx + StableCos(a) * rr * 0.42, cy + StableSin(a) * rr * 0.42, rr * 0.55,
                              rr * 0.38, a + kPi / 2, MixColour(colour, Scale(colour, 0.55), ring / 4.0));
        }
    }
    FillCircle(canvas, cx, cy, r * 0.16, Scale(colour, 0.45));
}

// Scattered confetti in the given colours.
static void FillConfetti(Canvas& canvas, Random* random, int count, double width, double height,
                         const std::vector<Colour>& colours, double opacity, bool avoidPhotos = false) {
    // count is an upper limit when avoidPhotos is set: a piece that lands among the photos is
    // dropped, not placed again. colours must not be empty, since its size is the divisor that
    // picks a colour.
    for (int i = 0; i < count; ++i) {
        const double x = RandomRange(random, 0, width), y = RandomRange(random, 0, height);
        // The bounds are in background units, so the flag makes sense for the background canvas
        // only. A skipped piece has used two random numbers and no more; moving this test further
        // down would change where the later pieces land.
        if (avoidPhotos && x > 430 && x < 770 && y < 360) continue;  // where the photos stand
        const double angle = RandomRange(random, 0, kPi);
        const Colour colour = colours[RandomNext(random) % colours.size()];
        // About a third of the pieces are round. The angle has been drawn before this choice, even
        // though a disc has no use for it, so the draws up to here are the same for both kinds.
        if (RandomNext(random) % 3 == 0)
            FillCircle(canvas, x, y, RandomRange(random, 1.6, 3.0), colour, opacity);
        else {
            const double drawn0 = RandomRange(random, 3, 5.5);
            const double drawn1 = RandomRange(random, 1.1, 1.9);
            FillTurnedBox(canvas, x, y, drawn0, drawn1, angle, colour, opacity);
        }
    }
}

// Small stars twinkling over the area, some with a glow.
static void FillStarrySky(Canvas& canvas, Random* random, int count, double width, double height, Colour colour) {
    for (int i = 0; i < count; ++i) {
        // Multiplying two numbers from 0 to 1 crowds the stars towards the top: on average y is a
        // quarter of the height, not half. The sky thins out towards the horizon without a
        // separate density rule.
        const double x = RandomRange(random, 0, width), y = height * RandomUnit(random) * RandomUnit(random);
        const double brightness = RandomRange(random, 0.3, 1.0);
        FillCircle(canvas, x, y, RandomRange(random, 0.5, 1.2), colour, brightness);
        // Brightness runs from 0.3 to 1.0, so the limit of 0.92 gives a glow to roughly one star
        // in nine.
        if (brightness > 0.92) AddGlow(canvas, x, y, 6, colour, 0.25);
    }
}

// Soft discs of out-of-focus light, kept away from where the photos stand
// on the background (only there: photo canvases pass avoidPhotos false).
static void FillBokeh(Canvas& canvas, Random* random, int count, double top, double bottom,
                      const std::vector<Colour>& colours, bool avoidPhotos) {
    // The width comes from the picture, so the same helper fills the background and the photos;
    // the vertical span is the caller's choice. Centres may fall up to 20 units outside the sides,
    // which lets discs be cut off by the edge.
    const double width = canvas.picture->width;
    int placed = 0;
    // Unlike the confetti, a rejected disc is tried again, so exactly count discs are drawn. The
    // span from top to bottom must leave room outside the photos when avoidPhotos is set, or the
    // loop would not end.
    while (placed < count) {
        const double x = RandomRange(random, -20, width + 20), y = RandomRange(random, top, bottom);
        const double r = RandomRange(random, 10, 40), opacity = RandomRange(random, 0.07, 0.2);
        const Colour colour = colours[RandomNext(random) % colours.size()];
        // The test uses the disc's full extent, not its centre, so not even a rim reaches into the
        // area. It comes after position, radius, opacity and colour have been drawn, so a rejected
        // try uses as many draws as an accepted one.
        if (avoidPhotos && x + r > 440 && x - r < 760 && y - r < 350) continue;
        // Scaling the distance by 0.35 makes it change slowly across the rim, which spreads the
        // edge and gives the blurred look.
        PaintSolid(canvas, x - r, y - r, x + r, y + r, colour, opacity,
                   [=](double px, double py) { return CircleDistance(px, py, x, y, r) * 0.35; });
        ++placed;
    }
}

// Rolling hills from a ridge line down to the bottom, in one colour fading darker.
static void FillHills(Canvas& canvas, double base, double height, double phase, Colour top, Colour bottom) {
    // yScale turns the stored height back into display units, the units of base and height. In a
    // 256-pixel photo shown 165 high, lowest is 165, so the colour fade ends at the visible
    // bottom.
    const double width = canvas.picture->width, lowest = canvas.picture->height * canvas.yScale;
    Paint(
        canvas, 0, base - height - 2, width, lowest, 1,
        [=](double x, double y) {
            // The two sines weigh 0.35 and 0.15 around 0.5, so the bracket stays between 0 and 1
            // and the ridge between base - height and base. phase shifts both waves, which is how
            // two ranges in one picture get different outlines.
            const double ridge =
                base - height * (0.5 + 0.35 * StableSin(x * 0.008 + phase) + 0.15 * StableSin(x * 0.021 + phase * 2));
            // Below the ridge y is larger, so the value is negative there, meaning inside. It is a
            // vertical distance, which overstates the true distance on a slope; the 0.8 tempers
            // that.
            return (ridge - y) * 0.8;
        },
        [=](double, double y) {
            // The fade starts at the highest possible ridge and ends at the bottom. With base 520,
            // height 70 and lowest 600, y = 450 gives the top colour and y = 525 the halfway mix.
            // base - height has to stay above lowest, or the divisor is no longer positive.
            return MixColour(top, bottom, Clamp01((y - (base - height)) / (lowest - base + height)));
        });
}

// The finish every background gets: a gentle vignette, and the bottom 60
// rows (where the lettering scrolls) kept dark.
static void FinishBackground(Canvas& canvas) {
    // This scales the pixels that are already there, so it has to be the last step of a
    // background. Shapes painted afterwards would miss the vignette and shine through the dark
    // band.
    Picture& picture = *canvas.picture;
    for (int row = 0; row < picture.height; ++row) {
        // The factor is 1 down to row 520, then falls evenly to 0.4 at row 570 and stays there.
        // Around row 545 it is about 0.7.
        const double bottom = 1.0 - 0.6 * Clamp01((row + 0.5 - 520.0) / 50.0);
        for (int column = 0; column < picture.width; ++column) {
            const double dx = (column + 0.5 - 400) / 400, dy = (row + 0.5 - 300) / 300;
            // dx and dy run from about -1 to 1 on an 800 by 600 picture. The vignette leaves the
            // centre alone, takes the middle of an edge to about 0.86 and a corner to about 0.72.
            // Multiplied by the bottom factor, the lower corners keep about 0.29 of their light.
            const double k = (1.0 - 0.28 * Clamp01((dx * dx + dy * dy) * 0.5)) * bottom;
            // Pixels are stored row by row with three values each. The index is widened to size_t
            // before multiplying, so the product is not computed in int.
            double* pixel = &picture.rgb[(size_t(row) * picture.width + column) * 3];
            pixel[0] *= k, pixel[1] *= k, pixel[2] *= k;
        }
    }
}

// A tall glass of sparkling wine.
static void FillFlute(Canvas& canvas, double x, double y, double height, double tilt) {
    // (x, y) is the middle of the rim and height runs down to the foot. The bowl takes the upper
    // 55%, and w is the rim's half width.
    const double bowl = height * 0.55, w = height * 0.13;
    std::vector<Point> glass = {
        {x - w, y}, {x + w, y}, {x + w * 0.8, y + bowl * 0.8}, {x, y + bowl}, {x - w * 0.8, y + bowl * 0.8}};
    // The glass is described upright and then turned about its foot, so the foot stays put
    // whatever the tilt. The wine, the stem's top and the bubbles go through the same turn;
    // leaving one out would tear the glass apart when tilt is not 0.
    for (Point& p : glass) p = Unrotate(p.x, p.y, x, y + height, tilt);
    // The wine is slightly narrower than the bowl at matching heights, for example 0.92 w where
    // the glass is about 0.945 w wide, so a rim of glass stays visible. Its surface starts 22%
    // down the bowl and tilts along with it.
    std::vector<Point> wine = {{x - w * 0.92, y + bowl * 0.22},
                               {x + w * 0.92, y + bowl * 0.22},
                               {x + w * 0.74, y + bowl * 0.78},
                               {x, y + bowl * 0.95},
                               {x - w * 0.74, y + bowl * 0.78}};
    for (Point& p : wine) p = Unrotate(p.x, p.y, x, y + height, tilt);
    FillPolygon(canvas, glass, {220, 235, 245}, 0.35);
    FillPolygon(canvas, wine, {250, 215, 110}, 0.9);
    const Point stemTop = Unrotate(x, y + bowl, x, y + height, tilt);
    // This is the turning centre itself, so the result is (x, y + height). The flat ellipse drawn
    // there is not turned, which keeps the foot level on the table.
    const Point foot = Unrotate(x, y + height, x, y + height, tilt);
    FillSegment(canvas, stemTop.x, stemTop.y, foot.x, foot.y, 1.6, {225, 235, 245}, 0.8);
    FillEllipse(canvas, foot.x, foot.y, w * 0.9, 3, {225, 235, 245}, 0.8);
    // The bubbles have their own generator, seeded from the position (x = 100 gives 1000). A glass
    // therefore leaves the caller's random sequence untouched, and two glasses at different x get
    // different bubbles. x must not be negative, because the cast to an unsigned type would then
    // be undefined.
    Random bubbles{uint32_t(x * 10)};
    for (int i = 0; i < 9; ++i) {
        // The ranges are chosen in the upright glass: at 0.85 of the bowl, the lowest a bubble can
        // be, the glass is still 0.6 w wide to either side, more than the 0.5 w allowed here.
        const double across = RandomRange(&bubbles, -w * 0.5, w * 0.5), down = RandomRange(&bubbles, 0.3, 0.85);
        const Point b = Unrotate(x + across, y + bowl * down, x, y + height, tilt);
        FillCircle(canvas, b.x, b.y, RandomRange(&bubbles, 0.8, 1.6), {255, 250, 220}, 0.9);
    }
}

// A candle with its flame and halo.
static void FillCandle(Canvas& canvas, double x, double bottom, double height, double width, Colour wax) {
    // bottom is where the candle stands. The box takes a centre and half sizes, so width is half
    // the candle's thickness, and height / 2 places it exactly between bottom and bottom - height.
    FillBox(canvas, x, bottom - height / 2, width, height / 2, 2, wax);
    FillBox(canvas, x - width * 0.45, bottom - height / 2, width * 0.25, height / 2 - 2, 1, MixColour(wax, kWhite, 0.4),
            0.5);
    const double top = bottom - height;
    FillSegment(canvas, x, top - 4, x, top, 0.7, {60, 40, 40});
    // The halo is added before both flame shapes; the orange flame and then its pale core are
    // painted over it. Halo and flame sizes follow width, while the flame's height above the wax
    // is fixed at 9 to 10 units.
    AddGlow(canvas, x, top - 10, width * 7, {255, 170, 60}, 0.35);
    FillEllipse(canvas, x, top - 10, width * 0.55, width * 1.3, {255, 160, 50});
    FillEllipse(canvas, x, top - 9, width * 0.3, width * 0.75, {255, 240, 180});
}

// A wrapped present with a ribbon and a bow.
static void FillPresent(Canvas& canvas, double cx, double cy, double w, double h, Colour paper, Colour ribbon) {
    // w and h are half sizes, so the present spans cy - h to cy + h, and the bow rises above that.
    // Leave some room over cy - h when stacking presents.
    FillBox(canvas, cx, cy, w, h, 3, paper);
    // The lid takes the top 36% of the half height: with h = 40 it runs from cy - 40 to about cy -
    // 25.6. It is 8% wider than the box, and the upright ribbon is painted after it so that it
    // crosses the lid too.
    FillBox(canvas, cx, cy - h + h * 0.18, w * 1.08, h * 0.18, 3, Scale(paper, 0.85));
    FillBox(canvas, cx, cy, w * 0.14, h, 0, ribbon);
    FillTurnedEllipse(canvas, cx - w * 0.32, cy - h - h * 0.12, w * 0.34, h * 0.17, -0.4, ribbon);
    FillTurnedEllipse(canvas, cx + w * 0.32, cy - h - h * 0.12, w * 0.34, h * 0.17, 0.4, ribbon);
    // The knot comes last and in a darker shade, which hides the inner ends of the two loops.
    FillCircle(canvas, cx, cy - h - h * 0.05, w * 0.13, Scale(ribbon, 0.85));
}

// ---- Christmas

static void ChristmasBackground(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {4, 10, 34}}, {0.5, {14, 30, 70}}, {0.8, {30, 50, 90}}, {1, {8, 12, 26}}});
    // The fixed seed makes the picture come out the same on each run. Stars and snow share this
    // generator, so changing the number of stars also moves the snow.
    Random random{1225};
    FillStarrySky(canvas, &random, 200, 800, 420, {230, 235, 255});
    AddGlow(canvas, 120, 100, 90, {140, 160, 210}, 0.3);  // a full moon
    FillCircle(canvas, 120, 100, 30, {245, 245, 230});
    FillCircle(canvas, 110, 92, 6, {225, 225, 215}, 0.6);
    FillCircle(canvas, 130, 110, 4, {225, 225, 215}, 0.6);
    // The far range goes first and the nearer, darker one, with a lower ridge, is painted over it.
    // The trees and the cottage follow, so they stand in front of both.
    FillHills(canvas, 520, 70, 0.4, {70, 90, 130}, {20, 26, 44});  // snowy hills
    FillHills(canvas, 560, 50, 2.2, {50, 64, 100}, {12, 16, 30});
    for (int i = 0; i < 9; ++i) {  // pines on the hills, away from the photos
        // Position, foot and height vary with i % 3 and i % 2 instead of random numbers: heights
        // cycle through 70, 92 and 114. The last tree stands at x = 416, and the tallest tops are
        // near y = 401, below the photos.
        const double x = 30 + i * 46 + (i % 3) * 9, base = 515 + (i % 2) * 14, h = 70 + (i % 3) * 22;
        for (int tier = 0; tier < 3; ++tier) {
            // Each tier starts a quarter of the height below the one before but is 0.42 of the
            // height tall, so tiers overlap by 0.17. Half widths grow from 0.22 to 0.38 of the
            // height.
            const double top = base - h + tier * h * 0.25, half = h * (0.22 + tier * 0.08);
            FillPolygon(canvas, {{x, top}, {x + half, top + h * 0.42}, {x - half, top + h * 0.42}}, {10, 40, 36});
        }
        FillBox(canvas, x, base + 4, 3, 6, 0, {30, 20, 16});
    }
    // a cottage with lit windows
    FillBox(canvas, 640, 500, 60, 34, 0, {40, 28, 34});
    // The roof spans 570 to 710 while the walls span 580 to 700, so it overhangs by 10 on both
    // sides. It is painted after the walls and covers their top edge.
    FillPolygon(canvas, {{570, 470}, {710, 470}, {640, 420}}, {220, 225, 240});
    for (int w = 0; w < 3; ++w) {
        AddGlow(canvas, 605 + w * 35, 498, 22, {255, 180, 80}, 0.3);
        FillBox(canvas, 605 + w * 35, 498, 8, 9, 1, {255, 200, 110});
    }
    for (int i = 0; i < 420; ++i) {  // falling snow
        const double x = RandomRange(&random, 0, 800), y = RandomRange(&random, 0, 540);
        {
            // Size and opacity are two draws meant for one call, so they go into variables first:
            // C++ leaves the order in which arguments are evaluated open, and the flakes could
            // otherwise differ between compilers.
            const double drawn0 = RandomRange(&random, 0.7, 2.4);
            const double drawn1 = RandomRange(&random, 0.3, 0.85);
            FillCircle(canvas, x, y, drawn0, kWhite, drawn1);
        }
    }
    // The snow has to be in place before this, so that flakes near the bottom are darkened with
    // everything else.
    FinishBackground(canvas);
}

static void ChristmasTree(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {20, 40, 80}}, {1, {60, 30, 60}}});
    Random random{24};
    FillBokeh(canvas, &random, 18, 0, 192, {{255, 200, 120}, {255, 120, 120}, {140, 200, 255}}, false);
    // The trunk spans y 164 to 188 and is painted before the tiers; the lowest tier ends at 178
    // and covers its upper part.
    FillBox(canvas, 128, 176, 10, 12, 2, {100, 60, 40});
    for (int tier = 0; tier < 4; ++tier) {
        // Tier tops lie at 30, 62, 94 and 126 and each tier is 52 tall, so neighbours overlap by
        // 20. Painting from the top down lets a lower tier cover the hem of the one above.
        const double top = 30 + tier * 32, half = 34 + tier * 18;
        FillPolygon(canvas, {{128, top}, {128 + half, top + 52}, {128 - half, top + 52}},
                    MixColour({30, 130, 70}, {20, 90, 50}, tier / 4.0));
    }
    static const Colour baubles[] = {{230, 50, 60}, {250, 200, 70}, {80, 170, 250}, {240, 240, 250}};
    for (int i = 0; i < 16; ++i) {
        // i / 4 is integer division and gives the row, i % 4 the place in it. Odd places hang 6
        // lower, and the spread grows from 18 to 69 so the rows widen with the tree.
        const double y = 60 + (i / 4) * 30 + (i % 2) * 6, spread = 18 + (i / 4) * 17;
        // The fraction takes the values -1, -1/3, 1/3 and 1. In the first row, with spread 18, the
        // baubles land at x = 110, 122, 134 and 146.
        const double x = 128 + ((i % 4) - 1.5) / 1.5 * spread;
        FillBall(canvas, x, y, 5, 5, baubles[i % 4]);
    }
    for (int k = 0; k < 30; ++k) {  // a string of lights
        // Dividing by 29 makes the last of the 30 lights reach t = 1. The string runs from y = 50
        // to 170, its swing widens from 18 to 88, and the sine goes through five half waves, so it
        // crosses the tree five times.
        const double t = k / 29.0, y = 50 + t * 120, x = 128 + (18 + t * 70) * StableSin(t * kPi * 5);
        AddGlow(canvas, x, y, 5, {255, 230, 150}, 0.5);
    }
    AddGlow(canvas, 128, 26, 28, {255, 220, 120}, 0.5);
    // The star is centred just above the tip of the top tier (y = 30) and is painted last, so it
    // hides the point.
    FillStar(canvas, 128, 26, 13, kGold);
}

static void Snowman(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {30, 60, 120}}, {1, {120, 150, 200}}});
    Random random{7};
    FillEllipse(canvas, 128, 250, 170, 46, {235, 240, 250});
    // The three balls overlap and are stacked from the ground up: 142 to 238, then 83 to 153, then
    // 36 to 88. A higher ball therefore covers the top of the one below it.
    FillBall(canvas, 128, 190, 52, 48, {245, 248, 255});
    FillBall(canvas, 128, 118, 38, 35, {245, 248, 255});
    FillBall(canvas, 128, 62, 27, 26, {245, 248, 255});
    FillBox(canvas, 128, 34, 26, 4, 1, {30, 30, 40});  // hat
    FillBox(canvas, 128, 16, 18, 16, 2, {30, 30, 40});
    FillBox(canvas, 128, 26, 18, 3, 0, {200, 40, 50});
    FillCircle(canvas, 118, 58, 3, {20, 20, 30});
    FillCircle(canvas, 138, 58, 3, {20, 20, 30});
    FillPolygon(canvas, {{128, 64}, {154, 70}, {128, 70}}, {250, 130, 40});  // carrot
    // The five dots form a smile because the two outer ones are raised by 3 units.
    for (int i = 0; i < 5; ++i) FillCircle(canvas, 114 + i * 7, 76 + (i == 0 || i == 4 ? -3 : 0), 1.6, {20, 20, 30});
    // The scarf spans y 84 to 96 and hides the seam between head and body, so it has to come after
    // both balls.
    FillBox(canvas, 128, 90, 32, 6, 4, {210, 40, 50});  // scarf
    FillTurnedBox(canvas, 146, 108, 6, 16, 0.2, {210, 40, 50});
    for (int i = 0; i < 3; ++i) FillCircle(canvas, 128, 108 + i * 16, 3, {20, 20, 30});
    FillSegment(canvas, 92, 118, 50, 90, 2, {90, 60, 40});  // twig arms
    FillSegment(canvas, 164, 118, 206, 94, 2, {90, 60, 40});
    // The snow is painted last, so some flakes fall in front of the snowman. Three draws per flake
    // go into variables to fix their order.
    for (int i = 0; i < 90; ++i) {
        const double drawn0 = RandomRange(&random, 0, 256);
        const double drawn1 = RandomRange(&random, 0, 256);
        const double drawn2 = RandomRange(&random, 0.8, 2.2);
        FillCircle(canvas, drawn0, drawn1, drawn2, kWhite, 0.8);
    }
}

static void Bauble(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {80, 10, 30}}, {1, {30, 5, 20}}});
    Random random{99};
    FillBokeh(canvas, &random, 20, 0, 256, {{255, 210, 130}, {255, 150, 150}}, false);
    FillSegment(canvas, 60, 0, 128, 62, 0.8, {220, 200, 150}, 0.8);
    for (int i = 0; i < 5; ++i)  // fir twigs across the top
        FillTurnedEllipse(canvas, 40 + i * 45, 18 + (i % 2) * 8, 36, 8, 0.3 - (i % 2) * 0.6, {30, 100, 60});
    // The cap ends at y = 74 and the ball begins at 72. Painting the ball afterwards lets it
    // overlap the cap, so the two look joined; the thread ends at 62, inside the cap.
    FillBox(canvas, 128, 66, 12, 8, 2, {220, 190, 90});
    FillBall(canvas, 128, 150, 78, 78, {200, 30, 50});
    // Three thin ellipses lie 6 units apart around the ball's middle, at y = 144, 150 and 156, and
    // are as wide as the ball itself.
    for (int i = 0; i < 3; ++i)  // a band of gold with snowflakes
        FillEllipse(canvas, 128, 150 + (i - 1) * 6, 78, 2, kGold, 0.8);
    for (int i = 0; i < 5; ++i) FillSnowflake(canvas, 70 + i * 29, 130 + (i % 2) * 40, 9, 1.0, {255, 240, 240}, 0.9);
}

static void Presents(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {40, 20, 50}}, {0.7, {80, 40, 60}}, {1, {120, 70, 60}}});
    Random random{3};
    FillBokeh(canvas, &random, 16, 0, 150, {{255, 200, 120}, {150, 220, 255}}, false);
    FillEllipse(canvas, 128, 238, 130, 20, {240, 240, 250}, 0.9);  // snow
    FillPresent(canvas, 80, 190, 42, 40, {40, 130, 80}, {240, 50, 60});
    FillPresent(canvas, 170, 200, 36, 30, {220, 50, 70}, kGold);
    // The third present is painted last and ends at y = 144, just above the lids of the other two
    // (150 and 170), so it looks stacked on them and overlaps the left one's bow.
    FillPresent(canvas, 132, 120, 28, 24, {70, 120, 220}, {250, 250, 250});
    for (int i = 0; i < 40; ++i) {
        const double drawn0 = RandomRange(&random, 0, 256);
        const double drawn1 = RandomRange(&random, 0, 256);
        const double drawn2 = RandomRange(&random, 0.8, 2);
        FillCircle(canvas, drawn0, drawn1, drawn2, kWhite, 0.7);
    }
}

static void Snowflakes(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {70, 140, 210}}, {1, {20, 50, 110}}});
    Random random{51};
    for (int i = 0; i < 14; ++i) {
        const double drawn0 = RandomRange(&random, 10, 246);
        const double drawn1 = RandomRange(&random, 10, 246);
        const double drawn2 = RandomRange(&random, 6, 14);
        FillSnowflake(canvas, drawn0, drawn1, drawn2, 0.9, kWhite, 0.5);
    }
    // The glow and the large flake follow the small ones, so the main flake is not crossed by the
    // half-transparent ones scattered behind.
    AddGlow(canvas, 128, 128, 90, {200, 230, 255}, 0.3);
    FillSnowflake(canvas, 128, 128, 76, 3.2, kWhite);
    // The same centre gives the same arm directions, so this thinner flake runs along the inner
    // part of the white arms. At width 1.6 against 3.2 it leaves a white border.
    FillSnowflake(canvas, 128, 128, 40, 1.6, {180, 220, 255});
}

static void CandyCanes(Canvas& canvas) {  // slot 6: 256 x 165
    VerticalGradient(canvas, {{0, {30, 90, 60}}, {1, {10, 40, 30}}});
    Random random{77};
    FillStarrySky(canvas, &random, 60, 256, 165, {255, 240, 200});
    for (int c = 0; c < 3; ++c) {
        // The canes stand at x = 70, 128 and 186, the middle one 14 units lower, and the middle
        // one gets the green stripes.
        const double x = 70 + c * 58, top = 40 + (c % 2) * 14;
        const Colour stripe = c == 1 ? Colour{40, 160, 80} : Colour{220, 30, 50};
        // the hook: an arc of segments, then the straight stick
        Point previous = {x - 24, top + 8};
        for (int k = 1; k <= 14; ++k) {
            // The angle runs from kPi to 2 kPi around (x - 12, top + 8), which goes over the top
            // because y grows downwards. The arc starts at (x - 24, top + 8), the initial value of
            // previous, and ends at (x, top + 8), exactly where the stick begins.
            const double a = kPi + kPi * k / 14;
            const Point next = {x - 12 + 12 * StableCos(a), top + 8 + 12 * StableSin(a)};
            FillSegment(canvas, previous.x, previous.y, next.x, next.y, 6, kWhite);
            if (k % 3 == 0) FillCircle(canvas, next.x, next.y, 4.5, stripe);
            previous = next;
        }
        FillSegment(canvas, x, top + 8, x, 158, 6, kWhite);
        // Stripes start below the hook and stop short of the stick's end at 158. For top = 40 they
        // lie at 54, 66 and so on to 150, nine in total.
        for (double y = top + 14; y < 156; y += 12) FillTurnedBox(canvas, x, y, 6, 2.5, -0.5, stripe);
    }
    FillTurnedBox(canvas, 128, 140, 60, 6, 0, {200, 30, 50});  // a bow holding them
    FillTurnedEllipse(canvas, 112, 132, 14, 7, -0.5, {220, 40, 60});
    FillTurnedEllipse(canvas, 144, 132, 14, 7, 0.5, {220, 40, 60});
}

// ---- New Year

static void NewYearBackground(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {4, 4, 20}}, {0.55, {24, 14, 54}}, {0.85, {50, 24, 70}}, {1, {10, 6, 18}}});
    Random random{2027};
    FillStarrySky(canvas, &random, 160, 800, 400, {240, 230, 255});
    FillBurst(canvas, 130, 130, 80, {255, 200, 90}, 26);
    FillBurst(canvas, 300, 230, 56, {255, 90, 150}, 22);
    FillBurst(canvas, 80, 330, 40, {120, 220, 255}, 18);
    FillBurst(canvas, 370, 90, 36, {170, 255, 150}, 16);
    FillBurst(canvas, 720, 420, 44, {200, 140, 255}, 18);
    // Each trail leans 10 units to the left as it rises and ends at y = 430 or 390 in turn. The
    // trails begin at 520 and are painted before the towers, which then stand in front of them.
    for (int i = 0; i < 4; ++i)  // trails of rockets on their way up
        FillSegment(canvas, 180 + i * 150, 520, 170 + i * 150, 430 - (i % 2) * 40, 0.9, {255, 210, 160}, 0.45);
    // the skyline
    Random towers{9};
    double x = 0;
    // Towers are placed side by side until they pass the right edge. A width of at least 24 plus
    // the gap of 2 guarantees progress, so the loop ends after at most 31 towers.
    while (x < 800) {
        const double width = RandomRange(&towers, 24, 56), height = RandomRange(&towers, 40, 120);
        // The extra 40 in the half height extends the box in both directions: it runs from 520 -
        // height to 600. A tower with height 120 thus starts at y = 400 and reaches into the dark
        // band at the bottom.
        FillBox(canvas, x + width / 2, 560 - height / 2, width / 2, height / 2 + 40, 0, {12, 8, 22});
        // The window grid is tied to the tower's own left edge and height. About a third of the
        // windows are lit, and a dark one uses a random number too, so all grid positions advance
        // the generator alike.
        for (double wy = 560 - height + 8; wy < 540; wy += 11)
            for (double wx = x + 6; wx < x + width - 5; wx += 8)
                if (RandomNext(&towers) % 3 == 0) FillBox(canvas, wx, wy, 1.8, 2.6, 0.5, {255, 210, 120}, 0.8);
        x += width + 2;
    }
    FinishBackground(canvas);
}

static void Glasses(Canvas& canvas) {  // slot 1: 256 x 192
    VerticalGradient(canvas, {{0, {20, 10, 40}}, {1, {70, 30, 70}}});
    Random random{12};
    FillBokeh(canvas, &random, 20, 0, 192, {{255, 210, 120}, {255, 160, 200}}, false);
    // The two glasses are placed symmetrically around x = 128 with opposite tilts. As their x
    // differs, so do the seeds of their bubbles.
    FillFlute(canvas, 100, 30, 150, 0.22);
    FillFlute(canvas, 156, 30, 150, -0.22);
    AddGlow(canvas, 128, 40, 30, {255, 240, 200}, 0.6);
    for (int k = 0; k < 8; ++k) {  // the clink
        // The eight strokes are centred on straight up: (k - 3.5) * 0.3 runs from -1.05 to 1.05
        // radians. Each covers radius 12 to 22 around (128, 36).
        const double a = -kPi / 2 + (k - 3.5) * 0.3;
        FillSegment(canvas, 128 + StableCos(a) * 12, 36 + StableSin(a) * 12, 128 + StableCos(a) * 22,
                    36 + StableSin(a) * 22, 1, {255, 240, 200});
    }
    FillConfetti(canvas, &random, 30, 256, 192, {{255, 210, 90}, {240, 240, 255}, {255, 120, 170}}, 0.9);
}

static void Clock(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {30, 20, 60}}, {1, {10, 10, 30}}});
    Random random{60};
    FillStarrySky(canvas, &random, 60, 256, 256, {255, 240, 220});
    AddGlow(canvas, 128, 128, 120, {200, 160, 255}, 0.3);
    // The gold disc is 10 units larger than the cream one painted over it, and that difference is
    // the clock's rim.
    FillCircle(canvas, 128, 128, 96, {200, 160, 70});
    FillCircle(canvas, 128, 128, 86, {250, 245, 230});
    for (int k = 0; k < 12; ++k) {
        const double a = 2 * kPi * k / 12, c = StableCos(a), s = StableSin(a);
        // k = 0 points to the right, the three o'clock mark. Multiples of 3 get the thick strokes,
        // so these fall at 3, 6, 9 and 12.
        FillSegment(canvas, 128 + c * 70, 128 + s * 70, 128 + c * 80, 128 + s * 80, k % 3 ? 1.5 : 3, {60, 40, 50});
    }
    // five to midnight
    FillSegment(canvas, 128, 128, 128, 70, 4, {40, 30, 40});
    // -kPi / 2 is the twelve; five minutes are 5/60 of a turn, so the hand stands 30 degrees
    // before it. The hour hand is drawn straight up, a simplification of its true place just short
    // of twelve.
    const double a = -kPi / 2 - 2 * kPi * 5 / 60;
    FillSegment(canvas, 128, 128, 128 + StableCos(a) * 76, 128 + StableSin(a) * 76, 2.2, {40, 30, 40});
    FillCircle(canvas, 128, 128, 6, {200, 60, 80});
}

static void Sparklers(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {10, 10, 30}}, {1, {40, 20, 50}}});
    Random random{88};
    for (int s = 0; s < 2; ++s) {
        const double x = 90 + s * 80, y = 70 + s * 30;
        // The first stick slants to the left and the second to the right, both ending at y = 250.
        // The stick comes first, so that glow, sparks and core cover its burning end.
        FillSegment(canvas, x, y, x + (s ? 30 : -30), 250, 1.4, {120, 110, 120});
        AddGlow(canvas, x, y, 50, {255, 200, 120}, 0.6);
        for (int k = 0; k < 40; ++k) {
            // Angle and length are drawn in this order by two declarators, which are evaluated one
            // after the other. Both the spark line and its white end dot reuse them.
            const double a = RandomRange(&random, 0, 2 * kPi), r = RandomRange(&random, 8, 44);
            FillSegment(canvas, x, y, x + StableCos(a) * r, y + StableSin(a) * r, 0.6, {255, 230, 160}, 0.8);
            FillCircle(canvas, x + StableCos(a) * r, y + StableSin(a) * r, 1.1, kWhite);
        }
        FillCircle(canvas, x, y, 4, kWhite);
    }
}

static void Popper(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {255, 210, 120}}, {1, {230, 110, 90}}});
    Random random{5};
    FillConfetti(canvas, &random, 110, 256, 256,
                 {{230, 40, 90}, {40, 120, 220}, {250, 250, 250}, {120, 60, 200}, {40, 170, 110}}, 0.95);
    for (int s = 0; s < 6; ++s) {  // streamers bursting out
        Point previous = {70, 190};
        for (int k = 1; k <= 20; ++k) {
            // The six streamers fan out around straight up, from -0.875 to 0.875 radians. t is the
            // way travelled, up to 170 units.
            const double t = k / 20.0, a = -kPi / 2 + (s - 2.5) * 0.35;
            // The wobble of 8 units is added to x only, and s shifts its phase so that
            // neighbouring streamers do not wave in step.
            const Point next = {70 + StableCos(a) * 170 * t + 8 * StableSin(t * 12 + s), 190 + StableSin(a) * 170 * t};
            FillSegment(canvas, previous.x, previous.y, next.x, next.y, 1.8,
                        s % 2 ? Colour{200, 40, 120} : Colour{50, 100, 220});
            previous = next;
        }
    }
    // The cone is painted after the streamers, so its mouth hides the point (70, 190) where all
    // six begin.
    FillPolygon(canvas, {{64, 180}, {80, 200}, {30, 256}, {10, 240}}, {110, 50, 180});
    FillSegment(canvas, 72, 190, 20, 246, 2, kGold);
}

static void GoldBalloons(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {30, 20, 50}}, {1, {90, 60, 90}}});
    Random random{14};
    FillBokeh(canvas, &random, 14, 0, 256, {{255, 220, 150}}, false);
    struct B {
        double x, y;
        Colour colour;
    };
    const B balloons[] = {{80, 80, kGold},
                          {170, 70, {210, 215, 230}},
                          {125, 120, {250, 180, 90}},
                          {60, 160, {210, 215, 230}},
                          {196, 150, kGold}};
    // All strings are drawn before the first balloon, so no string crosses a balloon's face. A
    // string starts at the balloon's lower edge, 36 below its centre, and they gather at (128,
    // 250).
    for (const B& b : balloons) FillSegment(canvas, b.x, b.y + 36, 128, 250, 0.7, {230, 220, 200});
    for (const B& b : balloons) FillBall(canvas, b.x, b.y, 30, 36, b.colour);
    FillConfetti(canvas, &random, 30, 256, 256, {kGold, {240, 240, 255}}, 0.8);
}

static void CityFireworks(Canvas& canvas) {  // slot 6: 256 x 165
    VerticalGradient(canvas, {{0, {6, 6, 30}}, {1, {40, 20, 70}}});
    Random random{31};
    FillStarrySky(canvas, &random, 40, 256, 120, kWhite);
    FillBurst(canvas, 80, 60, 40, {255, 120, 170}, 20);
    FillBurst(canvas, 180, 46, 34, {255, 220, 100}, 18);
    FillBurst(canvas, 140, 100, 22, {120, 220, 255}, 14);
    double x = 0;
    // Here the houses share the generator with the stars, so a change to the sky also changes the
    // roofs. Widths of at least 14 let the loop reach the right edge.
    while (x < 256) {
        const double width = RandomRange(&random, 14, 28), height = RandomRange(&random, 18, 46);
        // The box spans 165 - height to 165, which is the visible bottom of this slot.
        FillBox(canvas, x + width / 2, 165 - height / 2, width / 2, height / 2, 0, {12, 8, 24});
        x += width + 1;
    }
    FillEllipse(canvas, 128, 165, 140, 10, {60, 40, 90}, 0.4);  // the river's glow
}

// ---- Wedding

static void WeddingBackground(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {30, 12, 34}}, {0.5, {70, 34, 62}}, {0.82, {110, 60, 80}}, {1, {20, 10, 16}}});
    Random random{1850};
    FillBokeh(canvas, &random, 50, 60, 520, {{255, 210, 160}, {255, 180, 200}, {250, 230, 190}}, true);
    // two garlands of little lights sagging across the top
    for (int g = 0; g < 2; ++g) {
        // Two garlands hang side by side, from 0 to 400 and from 400 to 800, the second 6 units
        // lower.
        const double left = g * 400, right = left + 400;
        for (int k = 0; k <= 30; ++k) {
            // t * (1 - t) is 0 at both ends and 0.25 in the middle, so 220 times that is a sag of
            // 55: the first garland goes from y = 20 down to 75 and back up.
            const double t = k / 30.0, x = Mix(left, right, t), y = 20 + g * 6 + 220 * t * (1 - t);
            // Each light draws the piece of wire to its right-hand neighbour. The last one, k =
            // 30, has none, hence the test. The lights hang 4 units below the wire.
            if (k < 30) {
                const double t2 = (k + 1) / 30.0;
                FillSegment(canvas, x, y, Mix(left, right, t2), 20 + g * 6 + 220 * t2 * (1 - t2), 0.6, {160, 130, 120},
                            0.7);
            }
            AddGlow(canvas, x, y + 4, 9, {255, 220, 150}, 0.45);
            FillCircle(canvas, x, y + 4, 2, {255, 240, 200});
        }
    }
    // two rings glowing at the lower left
    AddGlow(canvas, 170, 380, 120, {255, 200, 140}, 0.25);
    // The centres are 60 apart and the radius is 48, so the bands cross. The second ring is
    // painted later and lies on top at both crossings.
    FillRing(canvas, 140, 380, 48, 6, kGold);
    FillRing(canvas, 200, 380, 48, 6, {235, 225, 235});
    FillStar(canvas, 140, 328, 8, kWhite, 0.9);  // a diamond's sparkle
    for (int i = 0; i < 14; ++i) {               // rose petals drifting
        // The petals keep to x 20 to 420, left of the photos, which makes a rejection test like
        // the one for the bokeh unnecessary.
        const double drawn0 = RandomRange(&random, 20, 420), drawn1 = RandomRange(&random, 150, 520);
        const double drawn2 = RandomRange(&random, 0, kPi);
        FillTurnedEllipse(canvas, drawn0, drawn1, 6, 3.5, drawn2, {230, 120, 150}, 0.75);
    }
    FillHills(canvas, 560, 40, 1.0, {40, 20, 34}, {14, 6, 12});
    FinishBackground(canvas);
}

static void Rings(Canvas& canvas) {  // slot 1: 256 x 192
    VerticalGradient(canvas, {{0, {250, 230, 235}}, {1, {220, 180, 200}}});
    Random random{2};
    FillBokeh(canvas, &random, 12, 0, 192, {{255, 255, 255}, {255, 220, 200}}, false);
    FillEllipse(canvas, 128, 160, 110, 16, {190, 140, 160}, 0.5);
    FillRing(canvas, 100, 108, 44, 7, kGold);
    FillRing(canvas, 156, 108, 44, 7, {215, 215, 225});
    // The stone is painted after the ring and covers the top of its band, which lies between y =
    // 57 and 71.
    FillPolygon(canvas, {{146, 58}, {166, 58}, {174, 66}, {156, 80}, {138, 66}}, {230, 245, 255});
    FillStar(canvas, 160, 60, 10, kWhite, 0.9);
    FillRose(canvas, 40, 40, 24, {220, 90, 120});
    FillRose(canvas, 220, 30, 20, {240, 150, 170});
}

static void WeddingCake(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {200, 170, 200}}, {1, {140, 100, 140}}});
    Random random{4};
    FillBokeh(canvas, &random, 14, 0, 256, {{255, 240, 220}}, false);
    FillEllipse(canvas, 128, 236, 110, 12, {250, 250, 255});
    // Each row holds centre x, centre y and half width, from the bottom tier to the top one. Half
    // the height, 24, is the same for the three tiers.
    const double tiers[3][3] = {{128, 200, 80}, {128, 148, 60}, {128, 104, 42}};
    for (const auto& tier : tiers) {
        FillBox(canvas, tier[0], tier[1], tier[2], 24, 4, {252, 248, 240});
        FillBox(canvas, tier[0], tier[1] + 16, tier[2], 3, 1, {240, 200, 210});
        // Icing dots run along a tier's upper edge, inset by 8 on the left. For the lowest tier
        // they go from x = 56 to 200 in steps of 12, thirteen dots.
        for (double x = tier[0] - tier[2] + 8; x < tier[0] + tier[2] - 4; x += 12)
            FillCircle(canvas, x, tier[1] - 20, 3, {250, 250, 255});
    }
    FillRose(canvas, 100, 128, 9, {230, 110, 140});
    FillRose(canvas, 156, 170, 10, {230, 110, 140});
    FillRose(canvas, 128, 80, 10, {240, 140, 160});
    FillHeart(canvas, 128, 50, 28, {220, 60, 90});
}

static void Bouquet(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {80, 120, 90}}, {1, {30, 60, 50}}});
    // Seven stems fan out from one point at (128, 240) to x = 80 to 176. The wrap is painted over
    // them and hides where they meet.
    for (int s = 0; s < 7; ++s) FillSegment(canvas, 128, 240, 80 + s * 16, 120, 2.2, {60, 120, 60});
    FillPolygon(canvas, {{100, 180}, {156, 180}, {138, 250}, {118, 250}}, {245, 240, 230});  // wrap
    FillBox(canvas, 128, 196, 22, 5, 2, {230, 190, 200});
    Random random{6};
    // The leaves come before the roses, so their inner ends vanish under the blossoms. The 0.7 on
    // the vertical part flattens the ring of leaves into an oval.
    for (int i = 0; i < 10; ++i) {
        const double a = RandomRange(&random, 0, 2 * kPi), r = RandomRange(&random, 60, 80);
        FillTurnedEllipse(canvas, 128 + StableCos(a) * r, 110 + StableSin(a) * r * 0.7, 16, 6, a, {70, 140, 70});
    }
    const double roses[][3] = {{128, 100, 26}, {90, 118, 22},  {166, 116, 22}, {106, 72, 20},
                               {150, 70, 20},  {128, 140, 18}, {70, 84, 16},   {188, 84, 16}};
    static const Colour colours[] = {{240, 240, 245}, {240, 160, 180}, {230, 90, 120}};
    // The loop bound must match the number of entries in roses. Colours repeat after three, and
    // later roses overlap earlier ones.
    for (int i = 0; i < 8; ++i) FillRose(canvas, roses[i][0], roses[i][1], roses[i][2], colours[i % 3]);
    for (int i = 0; i < 20; ++i) {
        const double drawn0 = RandomRange(&random, 50, 206);
        const double drawn1 = RandomRange(&random, 40, 160);
        FillCircle(canvas, drawn0, drawn1, 2.2, {255, 255, 250}, 0.9);
    }
}

static void Doves(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {120, 170, 230}}, {1, {240, 210, 230}}});
    // Four clouds of four overlapping discs each; the remainders of i and k vary height and size,
    // so no random numbers are needed.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            FillCircle(canvas, 30 + i * 70 + k * 14, 210 + (i % 2) * 20 - (k % 3) * 6, 14 + (k % 2) * 4, kWhite, 0.8);
    for (int d = 0; d < 2; ++d) {
        // f is 1 for the left bird and -1 for the right one. It multiplies the horizontal offsets
        // and the wing's angle, so one description yields two birds facing each other. A new part
        // needs its x offset multiplied by f as well.
        const double x = 96 + d * 64, y = 96 + d * 10, f = d ? -1 : 1;
        FillEllipse(canvas, x, y, 24, 12, kWhite);         // body
        FillCircle(canvas, x + f * 20, y - 8, 8, kWhite);  // head
        FillPolygon(canvas, {{x + f * 27, y - 9}, {x + f * 34, y - 6}, {x + f * 27, y - 5}}, {240, 170, 80});
        FillCircle(canvas, x + f * 22, y - 10, 1.3, {30, 30, 40});
        FillTurnedEllipse(canvas, x - f * 6, y - 20, 22, 9, f * 0.9, {245, 245, 250});  // wing
        FillPolygon(canvas, {{x - f * 20, y}, {x - f * 38, y - 8}, {x - f * 36, y + 8}}, {240, 240, 248});
    }
    FillHeart(canvas, 128, 150, 40, {230, 70, 100});
}

static void Bells(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {60, 40, 80}}, {1, {140, 90, 120}}});
    Random random{10};
    FillBokeh(canvas, &random, 16, 0, 256, {{255, 220, 170}}, false);
    for (int b = 0; b < 2; ++b) {
        // each bell hangs from the bow and swings outwards
        const double pivotX = 128 + (b ? 20 : -20), pivotY = 70, turn = b ? 0.4 : -0.4;
        const double x = pivotX, top = pivotY + 8, height = 110;
        std::vector<Point> bell;
        for (int k = 0; k <= 16; ++k) {  // the right side, from the crown down to the lip
            // The outline's half width is 22 at the crown, about 29 half way down and 62 at the
            // lip. The fourth power keeps the body slim and flares it only near the bottom.
            const double t = k / 16.0, half = 22 + 10 * t + 30 * t * t * t * t;
            bell.push_back({x + half, top + 14 + t * (height - 14)});
        }
        // The left side is walked from the lip back up, so that the corners follow one another
        // around the bell. Adding them from the top down would make the outline cross itself.
        for (int k = 16; k >= 0; --k) {
            const double t = k / 16.0, half = 22 + 10 * t + 30 * t * t * t * t;
            bell.push_back({x - half, top + 14 + t * (height - 14)});
        }
        // The crown is half an ellipse over the top, from the left shoulder to the right one. k =
        // 0 and k = 10 are left out because the two sides already contain those corners.
        for (int k = 1; k < 10; ++k) {  // the round crown
            const double a = kPi + kPi * k / 10;
            bell.push_back({x + 22 * StableCos(a), top + 14 + 14 * StableSin(a)});
        }
        // The bell is built upright and turned about its pivot as a whole. The clapper and the two
        // ends of the lip use the same pivot and angle, so the parts stay together.
        for (Point& p : bell) p = Unrotate(p.x, p.y, pivotX, pivotY, turn);
        const Point clapper = Unrotate(x, top + height + 8, pivotX, pivotY, turn);
        // The clapper hangs 8 units below the lip with radius 9 and is painted before the bell, so
        // the bell covers its upper part.
        FillCircle(canvas, clapper.x, clapper.y, 9, {190, 140, 50});
        Paint(
            canvas, x - 90, top - 20, x + 90, top + height + 40, 1,
            [&bell](double px, double py) { return PolygonDistance(px, py, bell); },
            [=](double px, double py) {  // polished: light on the left, dark on the right
                // Turning the point back by -turn gives its place in the upright bell, so the
                // shine follows the bell and not the picture. The mix runs from light to dark
                // between 35 units left and 35 units right of the axis.
                const Point local = Unrotate(px, py, pivotX, pivotY, -turn);
                const double t = Clamp01(0.5 + (local.x - x) / 70);
                return MixColour(Colour{255, 240, 170}, Colour{190, 130, 40}, t);
            });
        const Point lipLeft = Unrotate(x - 62, top + height, pivotX, pivotY, turn);
        const Point lipRight = Unrotate(x + 62, top + height, pivotX, pivotY, turn);
        FillSegment(canvas, lipLeft.x, lipLeft.y, lipRight.x, lipRight.y, 4, {210, 160, 60});
    }
    // The bow comes after both bells so that it hides their pivots at x = 108 and 148.
    FillBox(canvas, 128, 64, 22, 7, 4, {245, 245, 252});  // the white bow holding them
    FillTurnedEllipse(canvas, 104, 56, 22, 10, -0.5, {245, 245, 252});
    FillTurnedEllipse(canvas, 152, 56, 22, 10, 0.5, {245, 245, 252});
    FillTurnedEllipse(canvas, 106, 57, 12, 4, -0.5, {220, 215, 230});
    FillTurnedEllipse(canvas, 150, 57, 12, 4, 0.5, {220, 215, 230});
    FillCircle(canvas, 128, 62, 9, {235, 235, 245});
    FillTurnedBox(canvas, 112, 86, 4, 18, 0.4, {245, 245, 252});
    FillTurnedBox(canvas, 144, 86, 4, 18, -0.4, {245, 245, 252});
}

static void FlowerArch(Canvas& canvas) {  // slot 6: 256 x 165
    VerticalGradient(canvas, {{0, {150, 190, 230}}, {1, {230, 220, 230}}});
    FillBox(canvas, 128, 158, 140, 10, 0, {110, 150, 90});
    Random random{16};
    for (int k = 0; k <= 40; ++k) {  // the arch
        // The arch is half an ellipse around (128, 150): it starts at x = 38, rises to y = 30 in
        // the middle and comes down at x = 218.
        const double a = kPi + kPi * k / 40, x = 128 + 90 * StableCos(a), y = 150 + 120 * StableSin(a);
        FillCircle(canvas, x, y, 9, {70, 130, 70});
        // Every third leaf carries a flower, fourteen in all. Multiples of 3 are even and odd in
        // turn, so k % 2 alternates the two colours. The call contains a single random draw, so
        // its argument order does not matter.
        if (k % 3 == 0)
            FillFlower(canvas, x + RandomRange(&random, -4, 4), y, 8, 5,
                       k % 2 ? Colour{250, 250, 255} : Colour{245, 170, 190}, {250, 220, 100}, k * 0.3);
    }
    FillHeart(canvas, 128, 100, 36, {230, 80, 110}, 0.9);
}

// ---- New baby

static void BabyBackground(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {16, 22, 60}}, {0.55, {40, 50, 100}}, {0.85, {70, 70, 120}}, {1, {14, 14, 30}}});
    Random random{1868};
    FillStarrySky(canvas, &random, 160, 800, 420, {255, 245, 220});
    for (int i = 0; i < 8; ++i) {  // a few bigger gentle stars
        // The range of x ends at 420, which keeps the larger stars to the left of the photos.
        const double drawn0 = RandomRange(&random, 20, 420), drawn1 = RandomRange(&random, 40, 380);
        const double drawn2 = RandomRange(&random, 5, 10), drawn3 = RandomRange(&random, 0, 1);
        FillStar(canvas, drawn0, drawn1, drawn2, {255, 235, 170}, 0.8, drawn3);
    }
    // a sleepy crescent moon with a soft face
    AddGlow(canvas, 180, 170, 110, {200, 190, 160}, 0.35);
    PaintSolid(canvas, 120, 110, 240, 230, {255, 240, 190}, 1, [](double x, double y) {
        // Taking the larger of a distance and a negated distance means inside the first circle and
        // outside the second. The second circle lies up and to the right, so a crescent open
        // towards the upper right remains. The crib's and the mobile's moons are made the same
        // way.
        return std::max(CircleDistance(x, y, 180, 170, 56), -CircleDistance(x, y, 206, 150, 50));
    });
    FillSegment(canvas, 148, 180, 158, 184, 1.6, {200, 170, 120});  // a closed eye
    // clouds drifting low
    static const Colour cloud = {90, 90, 140};
    for (int c = 0; c < 5; ++c) {
        const double x = 60 + c * 170, y = 470 + (c % 2) * 26;
        // Five overlapping discs, spread 52 units to either side of x, form a cloud. Dividing c by
        // 6.0 makes the clouds darker from left to right, up to two thirds of the way to the dark
        // shade.
        for (int k = 0; k < 5; ++k)
            FillCircle(canvas, x + k * 26 - 52, y - (k % 2) * 14, 28 + (k % 3) * 6,
                       MixColour(cloud, {40, 40, 80}, c / 6.0), 0.85);
    }
    FillHills(canvas, 560, 30, 0.7, {40, 40, 80}, {12, 12, 26});
    FinishBackground(canvas);
}

static void Crib(Canvas& canvas) {  // slot 1: 256 x 192
    VerticalGradient(canvas, {{0, {190, 215, 245}}, {1, {245, 220, 235}}});
    Random random{20};
    for (int i = 0; i < 12; ++i) {
        const double drawn0 = RandomRange(&random, 10, 246);
        const double drawn1 = RandomRange(&random, 8, 70);
        const double drawn2 = RandomRange(&random, 3, 6);
        FillStar(canvas, drawn0, drawn1, drawn2, {255, 250, 220}, 0.8);
    }
    const Colour wood = {250, 245, 240}, shade = {210, 195, 200};
    // The paint order builds the depth: floor rail, top rail and posts, then the blanket, then the
    // bars and the lower rail in front of it.
    FillBox(canvas, 128, 150, 96, 8, 3, shade);  // the floor rail
    FillBox(canvas, 128, 90, 96, 5, 3, wood);    // the top rail
    FillBox(canvas, 36, 120, 6, 52, 3, wood);    // posts
    FillBox(canvas, 220, 120, 6, 52, 3, wood);
    FillEllipse(canvas, 128, 128, 86, 16, {180, 210, 250});                           // blanket
    // Twelve bars, from x = 48 to 202 in steps of 14. They are painted over the blanket, so it
    // appears to lie behind them.
    for (double x = 48; x < 212; x += 14) FillBox(canvas, x, 118, 3, 30, 1.5, wood);  // bars
    FillBox(canvas, 128, 146, 92, 6, 3, wood);
    FillSegment(canvas, 128, 0, 128, 30, 0.8, {160, 150, 160});  // a mobile above
    FillSegment(canvas, 96, 30, 160, 30, 1, {160, 150, 160});
    FillStar(canvas, 96, 46, 9, {255, 220, 100});
    FillHeart(canvas, 128, 48, 16, {250, 150, 180});
    PaintSolid(canvas, 150, 34, 172, 58, {255, 240, 170}, 1, [](double x, double y) {
        return std::max(CircleDistance(x, y, 160, 46, 9), -CircleDistance(x, y, 165, 42, 8));
    });
    FillSegment(canvas, 96, 30, 96, 38, 0.6, {160, 150, 160});
    FillSegment(canvas, 160, 30, 160, 37, 0.6, {160, 150, 160});
}

static void Bottle(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {250, 220, 230}}, {1, {230, 190, 210}}});
    Random random{22};
    for (int i = 0; i < 20; ++i) {
        const double drawn0 = RandomRange(&random, 0, 256);
        const double drawn1 = RandomRange(&random, 0, 256);
        const double drawn2 = RandomRange(&random, 3, 8);
        FillCircle(canvas, drawn0, drawn1, drawn2, kWhite, 0.5);
    }
    FillBox(canvas, 128, 160, 42, 70, 18, {240, 245, 255});  // the bottle
    // The milk box is smaller than the bottle on all sides: it spans y 134 to 226 inside 90 to
    // 230, which leaves the glass visible around it and empty above.
    FillBox(canvas, 128, 180, 38, 46, 14, {255, 252, 240});  // milk
    for (int i = 0; i < 4; ++i) FillBox(canvas, 100, 120 + i * 22, 8, 1.5, 0.5, {150, 170, 200});
    FillBox(canvas, 128, 86, 46, 10, 4, {150, 200, 250});                              // the ring
    PaintSolid(canvas, 100, 30, 156, 80, {250, 200, 150}, 1, [](double x, double y) {  // the teat
        // The smaller of two distances joins the shapes: a wide ellipse as the base and a narrow
        // one above it, overlapping between y = 52 and 58, are filled as one piece without a seam.
        return std::min(EllipseDistance(x, y, 128, 66, 22, 14), EllipseDistance(x, y, 128, 44, 9, 14));
    });
    FillTurnedEllipse(canvas, 108, 150, 6, 30, 0, kWhite, 0.6);
}

static void Duck(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {170, 220, 250}}, {1, {80, 160, 220}}});
    Random random{26};
    for (int i = 0; i < 12; ++i) {  // bubbles
        const double drawn0 = RandomRange(&random, 10, 246), drawn1 = RandomRange(&random, 10, 140);
        const double drawn2 = RandomRange(&random, 4, 10);
        // A band of 0.8 gives a thin outline, so the rings read as bubbles and the sky shows
        // through.
        FillRing(canvas, drawn0, drawn1, drawn2, 0.8, kWhite, 0.7);
    }
    for (int w = 0; w < 3; ++w)  // ripples
        FillEllipse(canvas, 128, 200 + w * 10, 120 - w * 10, 8, {60, 130, 200}, 0.5);
    const Colour yellow = {255, 215, 50};
    // The tail goes first, so the body covers its base. Lighter, half-transparent patches then
    // model the body and head before wing, beak and eye are added.
    FillPolygon(canvas, {{66, 160}, {42, 132}, {80, 172}}, yellow);
    FillEllipse(canvas, 120, 170, 66, 40, yellow);
    FillEllipse(canvas, 112, 160, 44, 22, {255, 235, 120}, 0.6);
    FillCircle(canvas, 150, 100, 34, yellow);
    FillCircle(canvas, 140, 90, 14, {255, 240, 150}, 0.6);
    FillTurnedEllipse(canvas, 100, 168, 30, 14, -0.3, {240, 180, 30});  // wing
    FillTurnedEllipse(canvas, 190, 108, 18, 7, 0.1, {255, 130, 40});    // beak
    FillCircle(canvas, 160, 92, 5, {30, 30, 40});
    FillCircle(canvas, 162, 90, 1.6, kWhite);
}

static void Pram(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {220, 240, 220}}, {1, {180, 220, 200}}});
    Random random{28};
    for (int i = 0; i < 14; ++i) {
        const double drawn0 = RandomRange(&random, 10, 246);
        const double drawn1 = RandomRange(&random, 10, 100);
        const double drawn2 = RandomRange(&random, 8, 14);
        FillHeart(canvas, drawn0, drawn1, drawn2, {250, 170, 190}, 0.6);
    }
    const Colour body = {120, 170, 230};
    PaintSolid(canvas, 40, 70, 200, 190, body, 1, [](double x, double y) {  // the basket: half a disc
        // 120 - y is negative below y = 120, so the larger of the two values keeps the lower half
        // of the disc.
        return std::max(CircleDistance(x, y, 128, 120, 78), 120 - y);
    });
    PaintSolid(canvas, 40, 40, 130, 130, {90, 140, 210}, 1, [](double x, double y) {  // the hood
        // The hood is cut from the same circle as the basket, so their outlines meet. The two
        // extra limits keep what is above y = 120 and left of x = 128, a quarter disc that leaves
        // the right side open.
        return std::max(std::max(CircleDistance(x, y, 128, 120, 78), y - 120), x - 128);
    });
    FillBox(canvas, 128, 120, 80, 3, 1, {250, 250, 255});
    FillSegment(canvas, 206, 120, 228, 80, 3, {80, 80, 100});  // handle
    FillSegment(canvas, 222, 80, 240, 80, 4, {80, 80, 100});
    for (int w = 0; w < 2; ++w) {
        FillRing(canvas, 84 + w * 90, 214, 18, 4, {70, 70, 90});
        FillCircle(canvas, 84 + w * 90, 214, 4, {70, 70, 90});
    }
    // The two struts run from the basket to the wheel centres at x = 84 and 174, which are 84 + w
    // * 90 in the loop above; move them together.
    FillSegment(canvas, 100, 196, 84, 214, 2, {80, 80, 100});
    FillSegment(canvas, 156, 196, 174, 214, 2, {80, 80, 100});
}

static void Teddy(Canvas& canvas) {  // slot 6: 256 x 165
    VerticalGradient(canvas, {{0, {250, 230, 200}}, {1, {240, 200, 180}}});
    Random random{30};
    for (int i = 0; i < 16; ++i) {
        const double drawn0 = RandomRange(&random, 8, 248);
        const double drawn1 = RandomRange(&random, 8, 157);
        const double drawn2 = RandomRange(&random, 3, 6);
        FillStar(canvas, drawn0, drawn1, drawn2, {255, 250, 240}, 0.9);
    }
    const Colour fur = {170, 110, 70}, light = {220, 170, 120};
    // Large shapes come before the small ones that sit on them: the light belly on the body, the
    // muzzle on the head, the nose on the muzzle. The bow tie further down hides the line where
    // head and body meet.
    FillCircle(canvas, 128, 120, 40, fur);  // body
    FillCircle(canvas, 128, 126, 24, light);
    FillCircle(canvas, 128, 62, 30, fur);  // head
    FillCircle(canvas, 102, 38, 12, fur);  // ears
    FillCircle(canvas, 154, 38, 12, fur);
    FillCircle(canvas, 102, 38, 6, light);
    FillCircle(canvas, 154, 38, 6, light);
    FillEllipse(canvas, 128, 74, 13, 10, light);
    FillEllipse(canvas, 128, 69, 5, 3.5, {60, 40, 30});
    FillCircle(canvas, 117, 56, 3, {40, 30, 30});
    FillCircle(canvas, 139, 56, 3, {40, 30, 30});
    FillCircle(canvas, 90, 112, 13, fur);  // arms
    FillCircle(canvas, 166, 112, 13, fur);
    FillCircle(canvas, 104, 154, 15, fur);  // feet
    FillCircle(canvas, 152, 154, 15, fur);
    FillBox(canvas, 128, 93, 20, 4, 3, {120, 180, 240});  // a bow tie
    FillTurnedEllipse(canvas, 116, 93, 9, 6, 0, {120, 180, 240});
    FillTurnedEllipse(canvas, 140, 93, 9, 6, 0, {120, 180, 240});
}

static void Mobile(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {40, 50, 110}}, {1, {110, 100, 170}}});
    Random random{32};
    FillStarrySky(canvas, &random, 50, 256, 256, {255, 245, 220});
    FillSegment(canvas, 128, 0, 128, 40, 1, {200, 200, 220});
    FillSegment(canvas, 50, 40, 206, 40, 1.6, {230, 220, 200});
    // Four threads, 52 units apart, with the outer two at the ends of the bar drawn above.
    const double hang[4] = {50, 102, 154, 206};
    for (int i = 0; i < 4; ++i) {
        const double y = 110 + (i % 2) * 40;
        // The thread ends 16 units above the toy's centre, inside or close to its edge, and the
        // toy is painted afterwards over that end.
        FillSegment(canvas, hang[i], 40, hang[i], y - 16, 0.7, {200, 200, 220});
        if (i == 0) FillStar(canvas, hang[i], y, 18, {255, 220, 110});
        if (i == 1) FillHeart(canvas, hang[i], y, 32, {250, 150, 190});
        if (i == 2) FillBall(canvas, hang[i], y, 16, 16, {140, 200, 250});
        if (i == 3) {
            PaintSolid(canvas, hang[i] - 20, y - 20, hang[i] + 20, y + 20, {255, 240, 180}, 1,
                       [=](double x, double py) {
                           return std::max(CircleDistance(x, py, hang[i], y, 17),
                                           -CircleDistance(x, py, hang[i] + 8, y - 6, 14));
                       });
        }
    }
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 4; ++k)
            FillCircle(canvas, 40 + c * 90 + k * 14, 236 - (k % 2) * 8, 16, {230, 230, 250}, 0.8);
}

// ---- Congratulations

static void CongratulationsBackground(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {8, 24, 44}}, {0.5, {14, 50, 80}}, {0.85, {30, 40, 90}}, {1, {6, 10, 24}}});
    Random random{1824};
    for (int b = 0; b < 4; ++b) {  // spotlight beams from below
        const double x = 60 + b * 110, spread = 60;
        PaintSolid(canvas, 0, 0, 800, 560, {200, 220, 255}, 0.09, [=](double px, double py) {
            // A beam is 10 units wide to either side at its foot (py = 560) and 70 at the top of
            // the picture.
            const double half = spread * (560 - py) / 560 + 10;
            // The beams lean apart: at the top, the first has moved 294 units to the left and the
            // last 294 to the right. The factor 0.05 makes the value change slowly across the
            // edge, which blurs the beam's sides.
            return (std::fabs(px - (x + (b - 1.5) * 0.35 * (560 - py))) - half) * 0.05;
        });
    }
    FillConfetti(canvas, &random, 260, 800, 520,
                 {{250, 200, 70}, {240, 80, 110}, {90, 200, 250}, {150, 240, 140}, {240, 240, 250}}, 0.85, true);
    for (int i = 0; i < 12; ++i) {
        const double drawn0 = RandomRange(&random, 20, 420);
        const double drawn1 = RandomRange(&random, 30, 480);
        const double drawn2 = RandomRange(&random, 6, 14);
        const double drawn3 = RandomRange(&random, 0, 1);
        FillStar(canvas, drawn0, drawn1, drawn2, kGold, 0.9, drawn3);
    }
    for (int s = 0; s < 3; ++s) {  // streamers curling down the left
        // The 40.0 is needed: in braces, turning a non-constant int into a double is a narrowing
        // conversion, and the compiler would reject it.
        Point previous = {40.0 + s * 120, 0};
        for (int k = 1; k <= 40; ++k) {
            const double t = k / 40.0;
            // Each streamer makes two full waves of 26 units to either side on its way down to y =
            // 420; adding s shifts the waves against each other.
            const Point next = {40 + s * 120 + 26 * StableSin(t * kPi * 4 + s), t * 420};
            FillSegment(canvas, previous.x, previous.y, next.x, next.y, 2.4,
                        s == 1 ? Colour{240, 80, 110} : Colour{250, 200, 70}, 0.8);
            previous = next;
        }
    }
    FillHills(canvas, 565, 30, 1.5, {20, 26, 50}, {8, 10, 20});
    FinishBackground(canvas);
}

static void Trophy(Canvas& canvas) {  // slot 1: 256 x 192
    VerticalGradient(canvas, {{0, {20, 60, 100}}, {1, {10, 30, 60}}});
    Random random{40};
    AddGlow(canvas, 128, 80, 110, {255, 220, 140}, 0.35);
    FillConfetti(canvas, &random, 40, 256, 192, {{250, 200, 70}, {240, 80, 110}, {240, 240, 250}}, 0.9);
    Paint(
        canvas, 70, 20, 186, 120, 1,
        [](double x, double y) { return std::max(CircleDistance(x, y, 128, 40, 56), 24 - y); },
        [](double x, double) {
            // Brightness depends on x alone, with the lightest column at x = 110, left of the
            // middle. The darkest shade is reached 60 units away, at x = 170, which suggests a
            // round body.
            return MixColour(Colour{255, 235, 140}, Colour{190, 140, 40}, Clamp01(std::fabs(x - 110) / 60));
        });
    FillRing(canvas, 74, 56, 18, 4, {220, 170, 60});  // handles
    FillRing(canvas, 182, 56, 18, 4, {220, 170, 60});
    FillBox(canvas, 128, 116, 8, 20, 2, {210, 160, 50});
    FillBox(canvas, 128, 146, 40, 10, 3, {210, 160, 50});
    FillBox(canvas, 128, 168, 56, 14, 3, {90, 50, 40});
    FillStar(canvas, 128, 60, 16, {255, 250, 220});
}

static void Medal(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {240, 230, 250}}, {1, {200, 190, 230}}});
    // The two ribbon strips cross near y = 120 and end at 130. The medal's disc begins at 114 and
    // is painted afterwards, so it covers their ends.
    FillPolygon(canvas, {{80, 0}, {116, 0}, {140, 120}, {110, 130}}, {40, 80, 200});
    FillPolygon(canvas, {{176, 0}, {140, 0}, {116, 120}, {146, 130}}, {220, 40, 60});
    AddGlow(canvas, 128, 170, 80, {255, 220, 120}, 0.4);
    FillCircle(canvas, 128, 170, 56, {210, 160, 50});
    FillCircle(canvas, 128, 170, 46, {250, 210, 90});
    FillStar(canvas, 128, 172, 30, {255, 240, 170});
    FillTurnedEllipse(canvas, 108, 150, 10, 18, 0.6, kWhite, 0.5);
}

static void GraduationCap(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {90, 160, 230}}, {1, {200, 220, 250}}});
    Random random{44};
    FillConfetti(canvas, &random, 50, 256, 256, {{250, 200, 70}, {240, 80, 110}, {255, 255, 255}}, 0.9);
    FillPolygon(canvas, {{80, 130}, {176, 130}, {176, 176}, {80, 176}}, {30, 30, 40});  // the cap
    FillEllipse(canvas, 128, 176, 48, 12, {30, 30, 40});
    // The board is painted over the cap's upper edge. The second, lighter and slightly smaller
    // polygon leaves a dark border around it.
    FillPolygon(canvas, {{128, 70}, {236, 112}, {128, 154}, {20, 112}}, {40, 40, 55});  // the board
    FillPolygon(canvas, {{128, 76}, {226, 112}, {128, 148}, {30, 112}}, {55, 55, 70});
    FillCircle(canvas, 128, 112, 5, kGold);
    FillSegment(canvas, 128, 112, 200, 140, 1.6, kGold);  // the tassel
    // The tassel first runs across the board to (200, 140), just past its lower edge, and from
    // there hangs straight down to the tuft.
    FillSegment(canvas, 200, 140, 200, 190, 1.6, kGold);
    FillBox(canvas, 200, 198, 5, 12, 2, kGold);
    FillPolygon(canvas, {{60, 200}, {150, 190}, {156, 214}, {66, 226}}, {250, 245, 230});  // a diploma
    FillBox(canvas, 104, 209, 6, 12, 1, {220, 40, 60});
}

static void StarBurst(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {60, 20, 90}}, {1, {20, 10, 40}}});
    // Each ray is a triangle 0.18 radians wide, about 10 degrees out of the 22.5 between rays. Its
    // length of 200 exceeds the 181 units to a corner, so the rays run off the picture on all
    // sides.
    for (int k = 0; k < 16; ++k) {  // rays
        const double a = 2 * kPi * k / 16;
        FillPolygon(canvas,
                    {{128, 128},
                     {128 + StableCos(a - 0.09) * 200, 128 + StableSin(a - 0.09) * 200},
                     {128 + StableCos(a + 0.09) * 200, 128 + StableSin(a + 0.09) * 200}},
                    {255, 200, 120}, 0.12);
    }
    AddGlow(canvas, 128, 128, 100, {255, 210, 120}, 0.5);
    FillStar(canvas, 128, 132, 78, kGold);
    // The paler star has the same centre, and its radius of 52 inside 78 leaves a gold border.
    FillStar(canvas, 128, 132, 52, {255, 240, 170});
    Random random{46};
    for (int i = 0; i < 10; ++i) {
        const double drawn0 = RandomRange(&random, 10, 246);
        const double drawn1 = RandomRange(&random, 10, 246);
        const double drawn2 = RandomRange(&random, 4, 9);
        const double drawn3 = RandomRange(&random, 0, 1);
        FillStar(canvas, drawn0, drawn1, drawn2, {255, 240, 200}, 0.9, drawn3);
    }
}

static void Champagne(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {20, 30, 60}}, {1, {60, 40, 80}}});
    Random random{48};
    FillBokeh(canvas, &random, 16, 0, 256, {{255, 220, 140}}, false);
    const double turn = -0.5;
    std::vector<Point> bottle = {{112, 250}, {144, 250}, {144, 130}, {134, 100},
                                 {134, 60},  {122, 60},  {122, 100}, {112, 130}};
    // Bottle, label and neck are given for a bottle standing upright on (128, 250) and turned with
    // the same centre and angle, so they stay aligned. To tilt it differently, change turn alone.
    for (Point& p : bottle) p = Unrotate(p.x, p.y, 128, 250, turn);
    FillPolygon(canvas, bottle, {30, 80, 50});
    std::vector<Point> label = {{114, 190}, {142, 190}, {142, 150}, {114, 150}};
    for (Point& p : label) p = Unrotate(p.x, p.y, 128, 250, turn);
    FillPolygon(canvas, label, {240, 220, 160});
    // This is a point 4 units beyond the bottle's mouth at y = 60, turned along with it. Spray and
    // cork are placed relative to it.
    const Point neck = Unrotate(128, 56, 128, 250, turn);
    for (int k = 0; k < 40; ++k) {  // the spray
        // -kPi / 2, about -1.57, is straight up, so these angles spread the spray upwards, up to
        // 48 degrees to the left and 56 to the right.
        const double a = RandomRange(&random, -2.4, -0.6), r = RandomRange(&random, 10, 110);
        FillCircle(canvas, neck.x + StableCos(a) * r, neck.y + StableSin(a) * r, RandomRange(&random, 1, 3.5),
                   {255, 240, 190}, 0.9);
    }
    FillTurnedBox(canvas, neck.x + 60, neck.y - 70, 6, 9, 0.8, {220, 190, 130});  // the cork flying
}

static void Ribbons(Canvas& canvas) {  // slot 6: 256 x 165
    VerticalGradient(canvas, {{0, {250, 220, 120}}, {1, {240, 150, 90}}});
    Random random{50};
    FillConfetti(canvas, &random, 80, 256, 165, {{200, 40, 90}, {40, 110, 210}, {255, 255, 255}, {110, 60, 190}}, 0.95);
    // The three blocks have different heights but end alike at y = 165, the visible bottom of this
    // slot: 130 + 35, 145 + 20 and 150 + 15. The side blocks are painted later and overlap the
    // middle one by 12 units.
    FillBox(canvas, 128, 130, 40, 35, 2, {240, 240, 250});  // a podium
    FillBox(canvas, 70, 145, 30, 20, 2, {220, 220, 235});
    FillBox(canvas, 186, 150, 30, 15, 2, {220, 220, 235});
    FillStar(canvas, 128, 70, 26, kGold);
    FillStar(canvas, 70, 104, 14, {210, 215, 230});
    FillStar(canvas, 186, 114, 12, {210, 140, 80});
}

// ---- Love

static void LoveBackground(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {30, 4, 16}}, {0.5, {70, 10, 34}}, {0.82, {100, 24, 50}}, {1, {20, 4, 10}}});
    Random random{1867};
    FillBokeh(canvas, &random, 40, 40, 520, {{255, 120, 150}, {255, 180, 190}, {250, 90, 120}}, true);
    int placed = 0;
    while (placed < 34) {  // hearts floating up, smaller far away
        const double x = RandomRange(&random, 10, 790), y = RandomRange(&random, 30, 520);
        const double width = RandomRange(&random, 10, 46);
        // The full width is used as a margin on each side, although a heart extends less than half
        // of it from its centre, so there is some air around the photos. Rejected hearts are tried
        // again, and 34 are placed in the end.
        if (x + width > 440 && x - width < 760 && y - width < 350) continue;
        {
            // The colour's random share is drawn before the opacity. Putting both draws into the
            // call would leave their order to the compiler.
            const Colour drawn0 = MixColour({240, 60, 100}, {255, 170, 190}, RandomUnit(&random));
            const double drawn1 = RandomRange(&random, 0.35, 0.85);
            FillHeart(canvas, x, y, width, drawn0, drawn1);
        }
        ++placed;
    }
    AddGlow(canvas, 190, 330, 150, {255, 90, 130}, 0.25);
    // The large heart follows the small ones and covers those that landed beneath it.
    FillHeart(canvas, 190, 330, 150, {230, 40, 80}, 0.9);
    FillHills(canvas, 565, 30, 3.0, {40, 8, 20}, {14, 2, 8});
    FinishBackground(canvas);
}

static void BigHeart(Canvas& canvas) {  // slot 1: 256 x 192
    VerticalGradient(canvas, {{0, {255, 200, 210}}, {1, {240, 140, 170}}});
    Random random{60};
    for (int i = 0; i < 24; ++i) {
        const double drawn0 = RandomRange(&random, 0, 256);
        const double drawn1 = RandomRange(&random, 0, 192);
        const double drawn2 = RandomRange(&random, 8, 16);
        FillHeart(canvas, drawn0, drawn1, drawn2, kWhite, 0.6);
    }
    AddGlow(canvas, 128, 100, 100, {255, 255, 255}, 0.3);
    FillHeart(canvas, 128, 100, 150, {220, 30, 70});
    // The shaft is painted over the heart, with its ends at (30, 150) and (226, 40). The head and
    // the feathers below repeat these two points, so they must be moved together.
    FillSegment(canvas, 30, 150, 226, 40, 2.4, kGold);  // an arrow through it
    FillPolygon(canvas, {{226, 40}, {206, 44}, {216, 58}}, kGold);
    FillPolygon(canvas, {{30, 150}, {20, 144}, {16, 160}, {38, 162}}, {250, 250, 250});
}

static void Rose(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {40, 10, 20}}, {1, {90, 20, 40}}});
    Random random{62};
    FillBokeh(canvas, &random, 14, 0, 256, {{255, 150, 170}}, false);
    // The stem begins at y = 120, inside the blossom, which reaches down to about 142 and is
    // painted afterwards to hide the joint.
    FillSegment(canvas, 128, 120, 120, 250, 3.4, {50, 110, 50});
    FillTurnedEllipse(canvas, 100, 190, 24, 9, 0.6, {60, 130, 60});
    FillTurnedEllipse(canvas, 150, 170, 24, 9, -0.6, {60, 130, 60});
    FillRose(canvas, 128, 96, 58, {220, 30, 60});
    FillTurnedEllipse(canvas, 200, 220, 7, 4, 0.4, {220, 30, 60}, 0.9);  // a fallen petal
}

static void TwoHearts(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {250, 230, 240}}, {1, {220, 180, 220}}});
    Random random{64};
    FillBokeh(canvas, &random, 12, 0, 256, {{255, 255, 255}}, false);
    FillHeart(canvas, 100, 124, 110, {230, 50, 90});
    FillHeart(canvas, 160, 138, 96, {250, 130, 160});
    FillSegment(canvas, 40, 200, 216, 70, 2, kGold);
    FillPolygon(canvas, {{216, 70}, {198, 74}, {208, 88}}, kGold);
}

static void Letter(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {250, 220, 200}}, {1, {230, 180, 170}}});
    Random random{66};
    for (int i = 0; i < 16; ++i) {
        const double drawn0 = RandomRange(&random, 0, 256);
        const double drawn1 = RandomRange(&random, 0, 256);
        const double drawn2 = RandomRange(&random, 8, 14);
        FillHeart(canvas, drawn0, drawn1, drawn2, {240, 120, 150}, 0.5);
    }
    FillBox(canvas, 128, 150, 96, 62, 4, {250, 245, 235});  // the envelope
    // The flap's tip is at y = 160, while the lower fold peaks at 150 and is painted over it. The
    // two thin lines then redraw the flap's edges in full, and the seal covers the tip.
    FillPolygon(canvas, {{32, 88}, {224, 88}, {128, 160}}, {235, 225, 215});
    FillPolygon(canvas, {{32, 212}, {128, 150}, {224, 212}}, {240, 232, 222});
    FillSegment(canvas, 32, 88, 128, 160, 1, {200, 180, 170});
    FillSegment(canvas, 224, 88, 128, 160, 1, {200, 180, 170});
    FillHeart(canvas, 128, 154, 36, {210, 30, 60});  // the seal
}

static void HeartBalloons(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {120, 170, 240}}, {1, {240, 200, 230}}});
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 4; ++k)
            FillCircle(canvas, 30 + c * 90 + k * 16, 220 + (c % 2) * 20 - (k % 3) * 8, 16 + (k % 2) * 5, kWhite, 0.85);
    const double balloons[3][3] = {{96, 90, 80}, {164, 70, 70}, {130, 140, 60}};
    // Each row is centre x, centre y and width. A heart's tip lies about 0.43 of its width below
    // its centre, so 0.45 starts the string right under it. The hearts below repeat the same
    // numbers and must be kept in step with the table.
    for (const auto& b : balloons) FillSegment(canvas, b[0], b[1] + b[2] * 0.45, 128, 240, 0.8, kWhite);
    FillHeart(canvas, 96, 90, 80, {230, 40, 80});
    FillHeart(canvas, 164, 70, 70, {250, 110, 150});
    FillHeart(canvas, 130, 140, 60, {200, 30, 70});
}

static void Candlelight(Canvas& canvas) {  // slot 6: 256 x 165
    VerticalGradient(canvas, {{0, {30, 10, 20}}, {1, {70, 24, 30}}});
    FillBox(canvas, 128, 150, 140, 18, 0, {90, 30, 40});
    // Both candles stand at y = 146, on the table whose upper edge is at 132; the glass, 78 high
    // from y = 70, stands at 148.
    FillCandle(canvas, 90, 146, 70, 6, {250, 240, 225});
    FillCandle(canvas, 166, 146, 56, 6, {250, 240, 225});
    FillFlute(canvas, 126, 70, 78, 0.05);
    FillRose(canvas, 210, 136, 16, {210, 30, 60});
    FillRose(canvas, 40, 140, 13, {230, 80, 110});
}

// ---- Thank you

static void ThankYouBackground(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {20, 14, 8}}, {0.5, {60, 38, 20}}, {0.82, {90, 56, 30}}, {1, {16, 10, 6}}});
    Random random{2026};
    FillBokeh(canvas, &random, 46, 40, 520, {{255, 200, 110}, {255, 230, 160}, {250, 160, 90}}, true);
    for (int i = 0; i < 40; ++i) {  // fireflies
        const double x = RandomRange(&random, 0, 800), y = RandomRange(&random, 200, 520);
        // A firefly that falls among the photos is dropped and not drawn again, so there may be
        // fewer than 40.
        if (x > 440 && x < 760 && y < 350) continue;
        AddGlow(canvas, x, y, 8, {255, 230, 130}, 0.5);
    }
    // meadow flowers along the bottom left, stems rising from the dark
    for (int i = 0; i < 16; ++i) {
        // Remainders of i vary spacing and height. The flowers stay between x = 20 and about 420
        // and below y = 400, clear of the photos.
        const double x = 20 + i * 26 + (i % 3) * 7, top = 420 + (i % 4) * 22;
        // The stem's upper end uses the same offset, 8 or -6, as the flower's centre two
        // statements later; change both together. The hills are painted afterwards and cover the
        // lower ends of the stems.
        FillSegment(canvas, x, 560, x + (i % 2 ? 8 : -6), top, 1.6, {40, 70, 30});
        static const Colour petals[] = {{250, 200, 80}, {250, 130, 90}, {240, 230, 220}, {230, 110, 140}};
        FillFlower(canvas, x + (i % 2 ? 8 : -6), top, 12 + (i % 3) * 3, 6 + i % 3, petals[i % 4], {120, 70, 30},
                   i * 0.4);
    }
    FillHills(canvas, 565, 30, 2.5, {36, 28, 14}, {12, 8, 4});
    FinishBackground(canvas);
}

static void Flowers(Canvas& canvas) {  // slot 1: 256 x 192
    VerticalGradient(canvas, {{0, {250, 240, 220}}, {1, {240, 210, 180}}});
    FillPolygon(canvas, {{96, 120}, {160, 120}, {150, 192}, {106, 192}}, {120, 170, 220});  // a vase
    FillEllipse(canvas, 128, 120, 32, 6, {90, 140, 200});
    for (int s = 0; s < 6; ++s) FillSegment(canvas, 128, 130, 76 + s * 21, 60, 1.6, {60, 120, 50});
    static const Colour petals[] = {{250, 200, 60}, {240, 100, 120}, {250, 250, 255}, {250, 150, 80}, {200, 120, 220}};
    // Odd flowers sit 16 higher, while the stems all end at y = 60. A flower of radius 20 at y =
    // 44 still reaches down that far, so the stem meets it. There are five colours for six
    // flowers, so the last repeats the first.
    for (int f = 0; f < 6; ++f)
        FillFlower(canvas, 76 + f * 21, 60 - (f % 2) * 16, 20, 7 + f % 2, petals[f % 5], {130, 80, 30}, f * 0.5);
    FillTurnedEllipse(canvas, 90, 110, 16, 6, 0.6, {70, 140, 60});
    FillTurnedEllipse(canvas, 168, 106, 16, 6, -0.6, {70, 140, 60});
}

static void TeaCup(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {220, 200, 170}}, {1, {160, 120, 90}}});
    for (int s = 0; s < 3; ++s) {  // steam
        Point previous = {104.0 + s * 24, 120};
        for (int k = 1; k <= 16; ++k) {
            const double t = k / 16.0;
            const Point next = {104 + s * 24 + 8 * StableSin(t * kPi * 3 + s), 120 - t * 90};
            // The opacity falls from almost 0.5 near the cup to 0 at the top, where t is 1, so the
            // steam dissolves at y = 30.
            FillSegment(canvas, previous.x, previous.y, next.x, next.y, 2.2, kWhite, 0.5 * (1 - t));
            previous = next;
        }
    }
    FillEllipse(canvas, 128, 214, 92, 16, {240, 240, 245});                             // saucer
    PaintSolid(canvas, 60, 130, 196, 216, {250, 250, 252}, 1, [](double x, double y) {  // the cup
        return std::max(CircleDistance(x, y, 128, 130, 66), 130 - y);
    });
    FillRing(canvas, 196, 160, 16, 5, {250, 250, 252});
    // The tea is a flat ellipse across the cup's straight upper edge at y = 130. It is painted
    // after the cup, or the white half disc would cover it.
    FillEllipse(canvas, 128, 132, 64, 10, {150, 90, 50});
    FillHeart(canvas, 128, 170, 30, {230, 90, 110});
}

static void Sunflower(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {110, 180, 240}}, {1, {200, 230, 250}}});
    FillSegment(canvas, 128, 140, 128, 256, 4, {70, 130, 50});
    FillTurnedEllipse(canvas, 104, 210, 26, 10, 0.5, {80, 150, 60});
    FillTurnedEllipse(canvas, 152, 190, 26, 10, -0.5, {80, 150, 60});
    FillFlower(canvas, 128, 110, 90, 18, {255, 200, 40}, {110, 60, 20});
    Random random{70};
    for (int i = 0; i < 40; ++i) {  // seeds
        // The square root spreads the seeds evenly over the area; without it they would crowd in
        // the middle. A draw of 0.25 gives radius 11, half of 22, and that inner disc is a quarter
        // of the area. The flower's centre has radius 25.2, so the seeds stay inside it.
        const double a = RandomRange(&random, 0, 2 * kPi), r = 22 * std::sqrt(RandomUnit(&random));
        FillCircle(canvas, 128 + StableCos(a) * r, 110 + StableSin(a) * r, 1.6, {70, 40, 10});
    }
}

static void Card(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {200, 230, 210}}, {1, {150, 200, 180}}});
    Random random{72};
    FillConfetti(canvas, &random, 40, 256, 256, {{250, 200, 70}, {240, 120, 140}, {255, 255, 255}}, 0.8);
    FillTurnedBox(canvas, 128, 134, 82, 60, -0.12, {250, 248, 240});
    // The same centre and angle as the card, but 12 units smaller on each side, which gives a
    // faint printed panel parallel to the edges.
    FillTurnedBox(canvas, 128, 134, 70, 48, -0.12, {240, 120, 130}, 0.15);
    FillHeart(canvas, 128, 128, 56, {230, 70, 100});
    FillFlower(canvas, 190, 72, 20, 6, {250, 200, 60}, {140, 80, 30});
}

static void ThankYouGift(Canvas& canvas) {
    VerticalGradient(canvas, {{0, {250, 200, 150}}, {1, {220, 140, 110}}});
    Random random{76};
    FillBokeh(canvas, &random, 12, 0, 256, {{255, 255, 230}}, false);
    FillEllipse(canvas, 128, 236, 96, 12, {150, 80, 60}, 0.5);
    FillPresent(canvas, 128, 180, 70, 52, {240, 240, 250}, {230, 70, 100});
    // The thread starts on the present's upper part, so it follows the present, and the tag covers
    // its other end.
    FillSegment(canvas, 160, 120, 200, 150, 0.8, {120, 80, 60});  // a tag with a heart
    FillTurnedBox(canvas, 206, 160, 18, 12, 0.6, {250, 240, 210});
    FillHeart(canvas, 206, 160, 16, {230, 70, 100});
    for (int i = 0; i < 8; ++i) {
        const double drawn0 = RandomRange(&random, 20, 236);
        const double drawn1 = RandomRange(&random, 10, 80);
        const double drawn2 = RandomRange(&random, 10, 18);
        FillHeart(canvas, drawn0, drawn1, drawn2, {240, 90, 120}, 0.8);
    }
}

static void Meadow(Canvas& canvas) {  // slot 6: 256 x 165
    VerticalGradient(canvas, {{0, {120, 190, 240}}, {0.6, {220, 230, 200}}, {1, {120, 180, 90}}});
    AddGlow(canvas, 200, 40, 60, {255, 230, 150}, 0.6);
    FillCircle(canvas, 200, 40, 18, {255, 240, 170});
    // For this slot the helper works out the bottom as 165, so the green fade is complete at the
    // visible edge.
    FillHills(canvas, 150, 50, 0.3, {110, 180, 80}, {70, 140, 60});
    Random random{74};
    static const Colour petals[] = {{250, 250, 255}, {250, 200, 60}, {240, 110, 140}};
    for (int i = 0; i < 30; ++i) {
        const double drawn0 = RandomRange(&random, 0, 256);
        const double drawn1 = RandomRange(&random, 118, 160);
        const double drawn2 = RandomRange(&random, 4, 8);
        FillFlower(canvas, drawn0, drawn1, drawn2, 5, petals[i % 3], {250, 200, 80}, i * 0.7);
    }
}

// ---- public functions

Picture OccasionBackground(int occasion) {
    // An occasion outside the known range falls back to the built-in background, just like the
    // birthday. The test also protects the table lookup below, whose first entry is null.
    if (occasion <= kOccasionBirthday || occasion >= kOccasionCount) return DefaultBackground();
    Picture picture = NewPicture(kBackgroundWidth, kBackgroundHeight);
    // A vertical scale of 1.0 means that background coordinates are plain pixels.
    Canvas canvas{&picture, 1.0};
    // The table is indexed by the occasion's number, so the functions have to stay in that order.
    // If kOccasionCount grows and no function is added, the new entry is null and calling it would
    // crash.
    static void (*const kBackgrounds[kOccasionCount])(Canvas&) = {
        nullptr,        ChristmasBackground,       NewYearBackground, WeddingBackground,
        BabyBackground, CongratulationsBackground, LoveBackground,    ThankYouBackground};
    kBackgrounds[occasion](canvas);
    return picture;
}

Picture OccasionPhoto(int occasion, int slot) {
    // A bad slot is replaced by slot 0. A valid slot with the birthday or an unknown occasion
    // keeps its number and gets the built-in photo for it.
    if (occasion <= kOccasionBirthday || occasion >= kOccasionCount || slot < 0 || slot >= kPhotoCount)
        return DefaultPhoto(slot < 0 || slot >= kPhotoCount ? 0 : slot);
    Picture picture = NewPicture(kPhotoSize, kPhotoSize);
    // The scale is the shown height over the stored height, computed in double because integer
    // division would give 0. For 192 out of 256 it is 0.75: the drawing functions use y from 0 to
    // 192, while the stored picture stays square.
    Canvas canvas{&picture, double(kPhotoSlotDrawnHeight[slot]) / double(kPhotoSize)};
    // Rows follow the occasion numbers and columns the slots, counted from 0, so the first column
    // is drawn for the 192-unit height and the last for 165. Moving a function to another column
    // would squash or crop its picture. The birthday's row is empty and is kept out of reach by
    // the test above.
    static void (*const kPhotos[kOccasionCount][kPhotoCount])(Canvas&) = {
        {},
        {ChristmasTree, Snowman, Bauble, Presents, Snowflakes, CandyCanes},
        {Glasses, Clock, Sparklers, Popper, GoldBalloons, CityFireworks},
        {Rings, WeddingCake, Bouquet, Doves, Bells, FlowerArch},
        {Crib, Bottle, Duck, Pram, Mobile, Teddy},
        {Trophy, Medal, GraduationCap, StarBurst, Champagne, Ribbons},
        {BigHeart, Rose, TwoHearts, Letter, HeartBalloons, Candlelight},
        {Flowers, TeaCup, Sunflower, Card, ThankYouGift, Meadow},
    };
    kPhotos[occasion][slot](canvas);
    return picture;
}
