// The particle field: 500 particles on straight rays from (-20, 10, 0),
// drawn as additive sprites.
#include <cmath>  // fmod, atan

#include "assets/assets.h"
#include "platform/gl.h"
#include "scene/scene.h"
#include "scene/scene_internal.h"

// Constants -----------------------------------------------------------------------
static const double kRandomScale = 1.0 / 16384.0;  // 2^-14
static const double kMillisecondsPerStep = 50.0;
static const double kRayLength = 200.0;
static const double kGlowRadius = 5.0;
static const double kRayOriginX = -20.0;
static const double kRayOriginY = 10.0;
static const double kDegreesPerRadian = 57.324840764331206;  // 180 / 3.14
static const double kTilt = 3.14;

// State ---------------------------------------------------------------------------
static struct {
    Camera camera;
    Particle particles[kParticleCount];
    uint32_t randomState;  // the generator, started afresh by each InitParticleField
} state;

// Helpers -------------------------------------------------------------------------
// One draw scaled to -1 .. 0.99993896484375, kept in single precision.
static float RandomFactor(uint32_t* randomState) {
    return (float)((double)NextRandom(randomState) * kRandomScale - 1.0);
}

// arctangent of a single-precision quotient, in single precision.
static float SingleAtan(float value) {
    return (float)atan((double)value);
}

// Public functions ----------------------------------------------------------------
uint32_t NextRandom(uint32_t* randomState) {
    *randomState = *randomState * 214013u + 2531011u;
    // Takes the upper bits because the low bits of such a generator repeat after short periods.
    // State 1 becomes 2745024, which yields 41.
    return (*randomState >> 16) & 0x7FFF;
}

void InitParticles(Particle* particles, int count, uint32_t* randomState) {
    for (int index = 0; index < count; index++) {
        Particle& particle = particles[index];
        particle.dx = RandomFactor(randomState);
        particle.dy = RandomFactor(randomState);
        // Although nothing moves along z, this draw must stay: without it the phase and the
        // particles after this one would get different numbers.
        particle.dz = RandomFactor(randomState);
        particle.phase = NextRandom(randomState);
    }
}

void PlaceParticle(Particle* particle, double n) {
    float s = (float)((double)particle->phase + n);
    // Sends the particle back to the ray's origin every 200 steps, which is 10 seconds at 50 ms a
    // step. A phase of 41 at n = 200 gives 241, so f is 41 again.
    float f = (float)fmod((double)s, kRayLength);
    float x = (float)((double)f * (double)particle->dx);
    float y = (float)((double)f * (double)particle->dy);
    // Uses x and y before the ray origin is added, because the glow depends on the distance
    // travelled. With f = 20, dx = 0.6 and dy = 0.8 the offset is (12, 16), the distance 20 and
    // the alpha 5 / 20 = 0.25; the position becomes (-8, 26).
    float sum = (float)((double)x * (double)x + (double)y * (double)y);
    // At the ray's origin the distance is 0: the alpha is +infinity, which GL clamps to fully opaque.
    particle->alpha = (float)(kGlowRadius / (double)SingleSqrt(sum));
    particle->x = (float)((double)x + kRayOriginX);
    particle->y = (float)((double)y + kRayOriginY);
    particle->z = 0.0f;
}

void BillboardAngles(const Camera& camera, float* angleX, float* angleY) {
    // Both quotients divide by the z distance, so eye and centre must differ in z.
    float quotientY = (camera.centre.x - camera.eye.x) / (camera.centre.z - camera.eye.z);
    float quotientX = (camera.centre.y - camera.eye.y) / (camera.centre.z - camera.eye.z);
    *angleY = (float)((double)SingleAtan(quotientY) * kDegreesPerRadian);
    *angleX = (float)(kTilt - (double)SingleAtan(quotientX) * kDegreesPerRadian);
}

void InitParticleField() {
    // The same 500 particles every time: the generator starts again at 1
    // (a second start-up in one process, a test run in any order).
    state.randomState = 1;
    state.camera.centre = {0.0f, 0.0f, 0.0f};
    state.camera.eye = {0.0f, 0.0f, 50.0f};
    InitParticles(state.particles, kParticleCount, &state.randomState);
}

void DrawParticleField(int32_t particleTime) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    // The particles share one plane and may overlap. If they wrote depth, one could hide parts of
    // another instead of adding its light.
    glDepthMask(GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, Textures().sprite);
    double n = (double)particleTime / kMillisecondsPerStep;
    for (Particle& particle : state.particles) {
        PlaceParticle(&particle, n);
        float angleX = 0.0f;
        float angleY = 0.0f;
        BillboardAngles(state.camera, &angleX, &angleY);
        DrawParticle(particle, angleX, angleY);
    }
    // Must be restored before the next depth clear, since glClear leaves the depth buffer alone
    // while its mask is off. The blend function goes back to the one the photos and strips rely
    // on.
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

const Particle* Particles() {
    return state.particles;
}
// Holds a usable view only after InitParticleField; before that, eye and centre are both zero.
const Camera& SceneCamera() {
    return state.camera;
}
