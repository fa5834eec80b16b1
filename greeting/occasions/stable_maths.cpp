// Maths with machine-independent results.
#include <cmath>  // floor and sqrt: exact in IEEE 754, unlike sin or exp

#include "greeting/occasions/occasions.h"

static const double kPi = 3.14159265358979311600;
static const double kTwoPi = 6.28318530717958623200;

// Sine from a fixed polynomial after reducing the angle to [-pi/2, pi/2], so
// the bits never depend on the C library's version.
double StableSin(double x) {
    double r = x - std::floor(x / kTwoPi + 0.5) * kTwoPi;  // -pi..pi
    if (r > kPi / 2) r = kPi - r;
    if (r < -kPi / 2) r = -kPi - r;
    const double r2 = r * r;
    double term = r;
    double sum = r;
    for (int n = 1; n <= 9; ++n) {
        term = -term * r2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double StableCos(double x) {
    return StableSin(x + kPi / 2);
}

uint32_t RandomNext(Random* random) {
    random->state = random->state * 1664525u + 1013904223u;
    return random->state >> 16;
}

double RandomUnit(Random* random) {
    return double(RandomNext(random)) / 65536.0;
}

double RandomRange(Random* random, double low, double high) {
    return low + (high - low) * RandomUnit(random);
}
