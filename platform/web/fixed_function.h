// The arithmetic of the browser's GL 1.1 subset, without any GL: 4 x 4
// matrices as GL keeps them (column major, single precision), the matrices
// glOrtho, glTranslatef, glRotatef, gluPerspective and gluLookAt multiply
// with, and the picture resampling of gluBuild2DMipmaps (nearest power of two,
// area-weighted box filter, halving down to 1 x 1). gl11.cpp draws with it;
// the native tests hold it against the desktop's GL and GLU.
// Threads: pure functions, any thread.
#pragma once

#include <cstdint>
#include <vector>

struct Matrix4 {
    float m[16];  // column major: m[column * 4 + row]
};

Matrix4 IdentityMatrix();
// a x b (b applied first, as glMultMatrix multiplies on the right).
Matrix4 MultiplyMatrices(const Matrix4& a, const Matrix4& b);
// The matrix times (x, y, z, 1): clip coordinates out[4].
void TransformPoint(const Matrix4& matrix, float x, float y, float z, float* out);

Matrix4 OrthoMatrix(double left, double right, double bottom, double top, double nearZ, double farZ);
Matrix4 TranslationMatrix(float x, float y, float z);
// angle in degrees about the axis (x, y, z), which need not be of unit length.
Matrix4 RotationMatrix(float angle, float x, float y, float z);
// Identity when the frustum is degenerate (zero depth, zero angle or aspect), as GLU leaves it.
Matrix4 PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar);
Matrix4 LookAtMatrix(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ, double upX,
                     double upY, double upZ);

// The power of two GLU picks for a texture side: the top two bits of the size
// decide (binary 11... rounds up, 10... down); 0 for 0.
int NearestPowerOfTwo(int size);
// RGBA8 picture from width x height to newWidth x newHeight: each target
// pixel is the area-weighted mean of the source pixels under it.
void ScaleRgba(const uint8_t* source, int width, int height, uint8_t* target, int newWidth, int newHeight);
// The next mipmap level: 2 x 2 averages, rounded (pairs, truncated, once a side is 1).
// A side of 1 stays 1. newWidth/newHeight get the new size.
void HalveRgba(const uint8_t* source, int width, int height, uint8_t* target, int* newWidth, int* newHeight);

// One level of a mipmap chain, RGBA8, rows bottom (first given) first.
struct MipLevel {
    int width, height;
    std::vector<uint8_t> pixels;
};
// The whole chain gluBuild2DMipmaps uploads for an RGBA8 picture: level 0 at
// the nearest powers of two (halved again while a side exceeds maxSize),
// then every halving down to 1 x 1. Empty for a size below 1.
std::vector<MipLevel> BuildMipChain(const uint8_t* pixels, int width, int height, int maxSize);
