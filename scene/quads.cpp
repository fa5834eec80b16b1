// Projections and the textured quads, drawn in immediate mode.
#include "assets/assets.h"
#include "platform/gl.h"
#include "scene/scene.h"
#include "scene/scene_internal.h"

// Constants -----------------------------------------------------------------------
static const int kScreenWidth = 800;
static const int kScreenHeight = 600;
static const float kPerspectiveAspect = -4.0f / 3.0f;  // negative: the 3D scene is mirrored left to right
static const float kPhotoCentreX = 600.0f;
static const float kPhotoCentreY = 400.0f;
static const float kBillboardHalfSize = 3.0f;

// Helpers -------------------------------------------------------------------------
// A quad with the texture's corners (0,0), (0,1), (1,1), (1,0) on the given box.
static Quad BoxQuad(float translateX, float translateY, float left, float bottom, float right, float top) {
    Quad quad = {};
    quad.translateX = translateX;
    quad.translateY = translateY;
    // The corners run up the left side and down the right; t grows with y, so the texture's first
    // row lies along the box's bottom edge.
    const float s[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float t[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float x[4] = {left, left, right, right};
    const float y[4] = {bottom, top, top, bottom};
    for (int corner = 0; corner < 4; corner++) {
        quad.s[corner] = s[corner];
        quad.t[corner] = t[corner];
        quad.x[corner] = x[corner];
        quad.y[corner] = y[corner];
    }
    return quad;
}

// One GL_QUADS batch of the quad's four corners.
static void EmitQuad(const Quad& quad) {
    glBegin(GL_QUADS);
    for (int corner = 0; corner < 4; corner++) {
        glTexCoord2f(quad.s[corner], quad.t[corner]);
        glVertex2f(quad.x[corner], quad.y[corner]);
    }
    glEnd();
}

// The sequence the three 2D quads share.
static void DrawScreenQuad(uint32_t texture, float alpha, const Quad& quad, bool translate) {
    // Replaces both the projection and the modelview, so 3D drawing after this must set up its
    // camera again, as DrawSceneBase does.
    SetScreenProjection();
    // The screen quads lie at z = 0, and GL_LESS rejects equal depth; clearing first lets a later
    // quad cover an earlier one, so call order decides what is on top.
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    // The blend function is not set here: it is the one from SetInitialGlState, which
    // DrawParticleField puts back after its additive pass.
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glPushMatrix();
    if (translate) glTranslatef(quad.translateX, quad.translateY, 0.0f);
    EmitQuad(quad);
    glPopMatrix();
    glDisable(GL_BLEND);
}

// Public functions ----------------------------------------------------------------
Quad BackgroundQuad() {
    return BoxQuad(0.0f, 0.0f, 0.0f, 0.0f, (float)kScreenWidth, (float)kScreenHeight);
}

Quad PhotoQuad(int width, int height) {
    // Integer halves keep the corners on whole pixels; an odd size loses one pixel, so 301 is
    // drawn 300 wide.
    int hw = width / 2;
    int hh = height / 2;
    return BoxQuad(kPhotoCentreX, kPhotoCentreY, (float)-hw, (float)-hh, (float)hw, (float)hh);
}

Quad StripQuad(int x, int y) {
    return BoxQuad((float)x, (float)y, 0.0f, 0.0f, (float)kStripWidth, (float)kStripHeight);
}

Quad ParticleQuad() {
    // Centred on 0, so that the rotations in DrawParticle turn it about its middle.
    return BoxQuad(0.0f, 0.0f, -kBillboardHalfSize, -kBillboardHalfSize, kBillboardHalfSize, kBillboardHalfSize);
}

void SetScreenProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left.
    glOrtho(0.0, (double)kScreenWidth, 0.0, (double)kScreenHeight, -1.0, 1.0);
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SetPerspectiveProjection(float fovy) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective((double)fovy, (double)kPerspectiveAspect, 0.1, 5000.0);
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SetInitialGlState() {
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A starting value only: SetScreenProjection and SetPerspectiveProjection both reset the
    // projection before loading their own.
    gluPerspective(45.0, (double)(4.0f / 3.0f), 0.1, 100.0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    // BoxQuad's corners run clockwise on the screen, which GL takes as back faces by default;
    // culling those would remove the 2D quads.
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void DrawBackground(uint32_t texture) {
    DrawScreenQuad(texture, 1.0f, BackgroundQuad(), false);
}

void DrawPhoto(uint32_t texture, int width, int height, float alpha) {
    DrawScreenQuad(texture, alpha, PhotoQuad(width, height), true);
}

void DrawStrip(uint32_t texture, int x, int y) {
    DrawScreenQuad(texture, 1.0f, StripQuad(x, y), true);
}

void DrawParticle(const Particle& particle, float angleX, float angleY) {
    // Built on the first call and shared by the particles; its translation stays 0, since the
    // position comes from the particle.
    static const Quad quad = ParticleQuad();
    glPushMatrix();
    glColor4f(1.0f, 1.0f, 1.0f, particle.alpha);
    // GL applies the last of these calls to the vertices first: the quad turns about its own
    // centre and is then moved. Rotating before translating would swing it around the scene's
    // origin.
    glTranslatef(particle.x, particle.y, particle.z);
    glRotatef(angleX, 1.0f, 0.0f, 0.0f);
    glRotatef(angleY, 0.0f, 1.0f, 0.0f);
    EmitQuad(quad);
    glPopMatrix();
}
