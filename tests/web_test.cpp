// The browser's GL 1.1 subset, its arithmetic held against the desktop's GL
// and GLU in an offscreen Mesa context: the matrices each call multiplies
// with, the power-of-two size gluBuild2DMipmaps picks, and every mipmap level
// it uploads for pictures of the scene's shapes.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/web/fixed_function.h"
#include "tests/offscreen_gl.h"

namespace {

// Each comparison runs a call twice, once through desktop GL or GLU in the current context and
// once through the browser's function, then reads the desktop result back and compares the two.
// The browser side returns plain values, a Matrix4 or a vector of MipLevel, and needs no context
// of its own. The parameterized tests therefore make the context current before their first GL
// call, while the two WebMipmaps tests do without one. Nothing is drawn: this buffer only gives
// the context a surface of 16 x 16 pixels at four bytes each.
uint8_t colour[16 * 16 * 4];

bool Context() {
    return MakeOffscreenContext(colour, 16, 16);
}

// One call in both forms: desktop multiplies onto GL's current matrix, web returns the matrix
// alone. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct MatrixCase {
    const char* name;
    std::function<void()> desktop;
    std::function<Matrix4()> web;
};

class WebMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(WebMatrix, EqualsTheDesktopMatrix) {
    ASSERT_TRUE(Context());
    glMatrixMode(GL_MODELVIEW);
    // The desktop calls multiply onto whatever matrix is current, so only from the identity does
    // the read-back hold the call's own matrix. Projections go through the modelview stack too,
    // since that is the one read below.
    glLoadIdentity();
    GetParam().desktop();
    float expected[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, expected);
    Matrix4 actual = GetParam().web();
    for (int i = 0; i < 16; i++) {
        // The tolerance grows with the element: a zero may be off by 1e-6, while sceneCamera's
        // translation of -50 may be off by 0.000051, as a float's own steps widen with its size.
        EXPECT_NEAR(actual.m[i], expected[i], 1e-6 + 1e-6 * std::fabs(expected[i])) << "element " << i;
    }
}

// The mirrored perspective has a negative aspect, which turns the x scale negative. With an aspect
// of 0 gluPerspective returns without multiplying, so the browser must give the identity there
// instead of dividing by zero. The skew axis is not of unit length and must be normalised as
// glRotatef does.
INSTANTIATE_TEST_SUITE_P(
    Calls, WebMatrix,
    testing::Values(MatrixCase{"screenOrtho", [] { glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0); },
                               [] { return OrthoMatrix(0.0, 800.0, 0.0, 600.0, -1.0, 1.0); }},
                    MatrixCase{"scenePerspectiveMirrored",
                               [] { gluPerspective(60.0, double(-4.0f / 3.0f), 0.1, 5000.0); },
                               [] { return PerspectiveMatrix(60.0, double(-4.0f / 3.0f), 0.1, 5000.0); }},
                    MatrixCase{"startPerspective", [] { gluPerspective(45.0, double(4.0f / 3.0f), 0.1, 100.0); },
                               [] { return PerspectiveMatrix(45.0, double(4.0f / 3.0f), 0.1, 100.0); }},
                    MatrixCase{"degeneratePerspective", [] { gluPerspective(60.0, 0.0, 0.1, 100.0); },
                               [] { return PerspectiveMatrix(60.0, 0.0, 0.1, 100.0); }},
                    MatrixCase{"sceneCamera", [] { gluLookAt(0.0, 0.0, 50.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0); },
                               [] { return LookAtMatrix(0.0, 0.0, 50.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0); }},
                    MatrixCase{"obliqueCamera", [] { gluLookAt(3.0, -7.0, 20.0, 1.0, 2.0, -4.0, 0.2, 1.0, 0.1); },
                               [] { return LookAtMatrix(3.0, -7.0, 20.0, 1.0, 2.0, -4.0, 0.2, 1.0, 0.1); }},
                    MatrixCase{"billboardTilt", [] { glRotatef(3.14f, 1.0f, 0.0f, 0.0f); },
                               [] { return RotationMatrix(3.14f, 1.0f, 0.0f, 0.0f); }},
                    MatrixCase{"billboardTurn", [] { glRotatef(-37.5f, 0.0f, 1.0f, 0.0f); },
                               [] { return RotationMatrix(-37.5f, 0.0f, 1.0f, 0.0f); }},
                    MatrixCase{"skewAxis", [] { glRotatef(30.0f, 1.0f, 2.0f, 3.0f); },
                               [] { return RotationMatrix(30.0f, 1.0f, 2.0f, 3.0f); }},
                    MatrixCase{"translateThenRotate",
                               [] {
                                   glTranslatef(12.5f, -3.0f, 0.0f);
                                   glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
                               },
                               [] {
                                   // The order matters: GL multiplies each new matrix on the
                                   // right, giving translation times rotation. Swapped, the
                                   // quarter turn about y would carry the offset (12.5, -3, 0) to
                                   // (0, -3, -12.5).
                                   return MultiplyMatrices(TranslationMatrix(12.5f, -3.0f, 0.0f),
                                                           RotationMatrix(90.0f, 0.0f, 1.0f, 0.0f));
                               }}),
    [](const testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

TEST(WebMipmaps, NearestPowerOfTwoAsGluPicks) {
    struct Case {
        int size, power;
    };
    // Halfway sizes go up: 768 lies midway between 512 and 1024 and gives 1024, while 767 gives
    // 512. In the same way 3 gives 4 and 6 gives 8, but 5 stays at 4. Zero stays zero.
    const Case cases[] = {{0, 0},     {1, 1},      {2, 2},     {3, 4},      {5, 4},       {6, 8},  {60, 64},
                          {600, 512}, {800, 1024}, {767, 512}, {768, 1024}, {5000, 4096}, {64, 64}};
    for (const Case& item : cases) EXPECT_EQ(NearestPowerOfTwo(item.size), item.power) << item.size;
}

struct MipCase {
    const char* name;
    int width, height;
};

class WebMipChain : public testing::TestWithParam<MipCase> {};

// Every level the browser uploads is within one step of what the desktop's
// GLU uploads for the same picture (noise: the hardest case for a filter).
TEST_P(WebMipChain, LevelsMatchTheDesktop) {
    ASSERT_TRUE(Context());
    const MipCase& item = GetParam();
    std::vector<uint8_t> picture(size_t(item.width) * item.height * 4);
    // A fixed seed makes the same noise on each run. The unsigned product wraps at 32 bits by
    // definition, and the top byte is taken because the low bits of such a generator repeat after
    // short periods.
    uint32_t seed = 12345;
    for (uint8_t& byte : picture) {
        seed = seed * 1103515245u + 12345u;
        byte = uint8_t(seed >> 24);
    }
    GLint maxSize = 0;
    // BuildMipChain gets this context's own limit, so both sides choose their sizes under the same
    // maximum.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ASSERT_EQ(
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, item.width, item.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.data()),
        0);
    std::vector<MipLevel> chain = BuildMipChain(picture.data(), item.width, item.height, maxSize);
    ASSERT_FALSE(chain.empty());
    for (size_t level = 0; level < chain.size(); level++) {
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, GLint(level), GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, GLint(level), GL_TEXTURE_HEIGHT, &height);
        // A wrong size must end the test here, because the loop below indexes the browser's pixels
        // by the desktop's byte count. A level the desktop doesn't have reports width 0, so a
        // chain that is too long fails here as well.
        ASSERT_EQ(chain[level].width, width) << "level " << level;
        ASSERT_EQ(chain[level].height, height) << "level " << level;
        // RGBA rows are always a multiple of four bytes, so GL's default pack alignment adds no
        // padding and this size is exact.
        std::vector<uint8_t> desktop(size_t(width) * height * 4);
        glGetTexImage(GL_TEXTURE_2D, GLint(level), GL_RGBA, GL_UNSIGNED_BYTE, desktop.data());
        int worst = 0;
        for (size_t i = 0; i < desktop.size(); i++)
            worst = std::max(worst, std::abs(desktop[i] - chain[level].pixels[i]));
        EXPECT_LE(worst, 1) << "level " << level << " (" << width << " x " << height << ")";
    }
    // One level more would be a 1 x 1 level halved again.
    EXPECT_EQ(chain.back().width, 1);
    EXPECT_EQ(chain.back().height, 1);
    glDeleteTextures(1, &texture);
}

// The shapes cover shrinking, growing and unchanged sides. By the rounding rule above 3 x 5
// becomes 4 x 4 with three levels, and 1 x 7 becomes 1 x 8 with four, its width staying 1 while
// the height halves.
INSTANTIATE_TEST_SUITE_P(SceneShapes, WebMipChain,
                         testing::Values(MipCase{"background800x600", 800, 600}, MipCase{"strip5000x60", 5000, 60},
                                         MipCase{"sprite64", 64, 64}, MipCase{"photo256", 256, 256},
                                         MipCase{"tinyOdd3x5", 3, 5}, MipCase{"column1x7", 1, 7}),
                         [](const testing::TestParamInfo<MipCase>& info) { return std::string(info.param.name); });

TEST(WebMipmaps, NoPictureNoChain) {
    uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_TRUE(BuildMipChain(nullptr, 4, 4, 4096).empty());
    // The array holds a single pixel whatever the size arguments claim, so a bad size has to be
    // refused before any pixel is read.
    EXPECT_TRUE(BuildMipChain(pixel, 0, 4, 4096).empty());
    EXPECT_TRUE(BuildMipChain(pixel, 4, -1, 4096).empty());
    std::vector<MipLevel> one = BuildMipChain(pixel, 1, 1, 4096);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].pixels, std::vector<uint8_t>(pixel, pixel + 4));
}

}  // namespace
