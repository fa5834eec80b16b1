// Matrices and mipmap resampling for the browser's GL 1.1 subset.
#include "platform/web/fixed_function.h"

#include <cmath>  // sin, cos, sqrt

// Constants -------------------------------------------------------------------------
static const double kPi = 3.14159265358979323846;

// Helpers ---------------------------------------------------------------------------

static void NormalizeSingle(float* v) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero-length vector is left as it is, since dividing by 0 would fill it with NaN.
    // LookAtMatrix relies on this for its forward and side vectors.
    if (length == 0.0f) return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

// Each component is written while a and b are still being read, so out must not be the same array
// as either input. LookAtMatrix may pass up as out in its second call because the inputs there are
// side and forward.
static void CrossSingle(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Public functions ------------------------------------------------------------------

Matrix4 IdentityMatrix() {
    // The empty braces zero all sixteen elements, so setting the diagonal is enough. By the column
    // * 4 + row rule the diagonal sits at 0, 5, 10 and 15.
    Matrix4 matrix = {};
    matrix.m[0] = matrix.m[5] = matrix.m[10] = matrix.m[15] = 1.0f;
    return matrix;
}

// The product is built in a local and returned by value, so a caller may store the result over one
// of the operands, as MultiplyCurrent in gl11.cpp does.
Matrix4 MultiplyMatrices(const Matrix4& a, const Matrix4& b) {
    Matrix4 product;
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            product.m[column * 4 + row] = sum;
        }
    }
    return product;
}

void TransformPoint(const Matrix4& matrix, float x, float y, float z, float* out) {
    for (int row = 0; row < 4; row++) {
        // The point's w is taken as 1, so the fourth column is added unscaled. Nothing is divided
        // by out[3] here; the GPU does that after the vertex shader.
        out[row] = matrix.m[row] * x + matrix.m[4 + row] * y + matrix.m[8 + row] * z + matrix.m[12 + row];
    }
}

Matrix4 OrthoMatrix(double left, double right, double bottom, double top, double nearZ, double farZ) {
    Matrix4 matrix = IdentityMatrix();
    // Identity for an empty range avoids a division by zero and, once multiplied in, leaves the
    // caller's matrix as it was.
    if (left == right || bottom == top || nearZ == farZ) return matrix;
    // With left 0 and right 800, m[0] is 0.0025 and m[12] is -1, so x = 0 lands on -1 and x = 800
    // on 1.
    matrix.m[0] = float(2.0 / (right - left));
    matrix.m[5] = float(2.0 / (top - bottom));
    matrix.m[10] = float(-2.0 / (farZ - nearZ));
    matrix.m[12] = float(-(right + left) / (right - left));
    matrix.m[13] = float(-(top + bottom) / (top - bottom));
    matrix.m[14] = float(-(farZ + nearZ) / (farZ - nearZ));
    return matrix;
}

Matrix4 TranslationMatrix(float x, float y, float z) {
    Matrix4 matrix = IdentityMatrix();
    matrix.m[12] = x;
    matrix.m[13] = y;
    matrix.m[14] = z;
    return matrix;
}

Matrix4 RotationMatrix(float angle, float x, float y, float z) {
    float axis[3] = {x, y, z};
    Matrix4 matrix = IdentityMatrix();
    float length = std::sqrt(x * x + y * y + z * z);
    // No direction means no rotation; the unit-length formula below would otherwise scale by the
    // cosine.
    if (length == 0.0f) return matrix;
    NormalizeSingle(axis);
    double radians = double(angle) * kPi / 180.0;
    float s = float(std::sin(radians));
    float c = float(std::cos(radians));
    float one = 1.0f - c;
    float ax = axis[0], ay = axis[1], az = axis[2];
    // The terms form a pure rotation just for a unit axis, hence the normalising above. For 90
    // degrees about z, s is 1 and c about 0, so m[1] is 1 and m[4] is -1: (1, 0, 0) turns to (0,
    // 1, 0), counterclockwise seen from +z.
    matrix.m[0] = ax * ax * one + c;
    matrix.m[1] = ay * ax * one + az * s;
    matrix.m[2] = ax * az * one - ay * s;
    matrix.m[4] = ax * ay * one - az * s;
    matrix.m[5] = ay * ay * one + c;
    matrix.m[6] = ay * az * one + ax * s;
    matrix.m[8] = ax * az * one + ay * s;
    matrix.m[9] = ay * az * one - ax * s;
    matrix.m[10] = az * az * one + c;
    return matrix;
}

Matrix4 PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar) {
    Matrix4 matrix = IdentityMatrix();
    // The formula needs half the vertical angle. A fovy of 90 gives 45 degrees and a cotangent of
    // 1, so m[5] is 1 and, with aspect 2, m[0] is 0.5.
    double radians = fovy / 2.0 * kPi / 180.0;
    double deltaZ = zFar - zNear;
    double sine = std::sin(radians);
    if (deltaZ == 0.0 || sine == 0.0 || aspect == 0.0) return matrix;
    double cotangent = std::cos(radians) / sine;
    matrix.m[0] = float(cotangent / aspect);
    matrix.m[5] = float(cotangent);
    matrix.m[10] = float(-(zFar + zNear) / deltaZ);
    // Together with the 0 in m[15] this makes clip w equal to -z, so the later division shrinks
    // distant points.
    matrix.m[11] = -1.0f;
    // With zNear 1 and zFar 3, m[10] is -2 and m[14] is -3. At z = -1 that gives -1 over w = 1,
    // and at z = -3 it gives 3 over w = 3, so the two planes map to -1 and 1.
    matrix.m[14] = float(-2.0 * zNear * zFar / deltaZ);
    matrix.m[15] = 0.0f;
    return matrix;
}

Matrix4 LookAtMatrix(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ, double upX,
                     double upY, double upZ) {
    // The differences are taken in double before narrowing, which keeps precision when eye and
    // centre are close together but far from the origin.
    float forward[3] = {float(centreX - eyeX), float(centreY - eyeY), float(centreZ - eyeZ)};
    float up[3] = {float(upX), float(upY), float(upZ)};
    NormalizeSingle(forward);
    float side[3];
    CrossSingle(forward, up, side);
    // The given up vector need not be perpendicular to forward, so their cross product can be
    // shorter than 1 and has to be normalised.
    NormalizeSingle(side);
    // The caller's up is replaced by one perpendicular to both other axes. It needs no
    // normalising, as side and forward are perpendicular unit vectors.
    CrossSingle(side, forward, up);
    Matrix4 matrix = IdentityMatrix();
    for (int i = 0; i < 3; i++) {
        // The axes go into the rows, not the columns, which gives the inverse of the camera's
        // rotation. Forward is negated because the eye looks down -z.
        matrix.m[i * 4 + 0] = side[i];
        matrix.m[i * 4 + 1] = up[i];
        matrix.m[i * 4 + 2] = -forward[i];
    }
    // The translation is on the right and so applied first: the eye moves to the origin before the
    // axes turn.
    return MultiplyMatrices(matrix, TranslationMatrix(float(-eyeX), float(-eyeY), float(-eyeZ)));
}

int NearestPowerOfTwo(int size) {
    if (size <= 0) return 0;
    int power = 1;
    unsigned value = unsigned(size);
    for (;;) {
        // Shifting ends at 1 when the top two bits were 10 and at 3 when they were 11. Size 5 goes
        // 5, 2, 1 and returns 4; size 6 goes 6, 3 with power 2 and returns 8.
        if (value == 1) return power;
        if (value == 3) return power * 4;
        value >>= 1;
        power *= 2;
    }
}

void ScaleRgba(const uint8_t* source, int width, int height, uint8_t* target, int newWidth, int newHeight) {
    // Source pixels per target pixel. From width 3 to 2 the step is 1.5, so target column 0 takes
    // all of source column 0 and half of column 1, and the sum is divided by the area. When
    // enlarging, the step is below 1.
    double stepX = double(width) / double(newWidth);
    double stepY = double(height) / double(newHeight);
    double area = stepX * stepY;
    for (int row = 0; row < newHeight; row++) {
        double top = row * stepY;
        double bottom = top + stepY;
        for (int column = 0; column < newWidth; column++) {
            double left = column * stepX;
            double right = left + stepX;
            double totals[4] = {0.0, 0.0, 0.0, 0.0};
            // The test against height keeps a rounding error in bottom from reading a row past the
            // end of the source; the x loop does the same with width.
            for (int y = int(top); y < height && double(y) < bottom; y++) {
                double coverY = std::fmin(bottom, double(y + 1)) - std::fmax(top, double(y));
                if (coverY <= 0.0) continue;
                for (int x = int(left); x < width && double(x) < right; x++) {
                    double coverX = std::fmin(right, double(x + 1)) - std::fmax(left, double(x));
                    if (coverX <= 0.0) continue;
                    const uint8_t* pixel = source + (size_t(y) * size_t(width) + size_t(x)) * 4;
                    for (int k = 0; k < 4; k++) totals[k] += pixel[k] * coverX * coverY;
                }
            }
            uint8_t* out = target + (size_t(row) * size_t(newWidth) + size_t(column)) * 4;
            for (int k = 0; k < 4; k++) {
                // Adding 0.5 makes the cast round to nearest, and the cap keeps the result within
                // a byte.
                double value = totals[k] / area + 0.5;
                out[k] = uint8_t(value >= 255.0 ? 255.0 : value);
            }
        }
    }
}

void HalveRgba(const uint8_t* source, int width, int height, uint8_t* target, int* newWidth, int* newHeight) {
    int halfWidth = width > 1 ? width / 2 : 1;
    int halfHeight = height > 1 ? height / 2 : 1;
    for (int row = 0; row < halfHeight; row++) {
        for (int column = 0; column < halfWidth; column++) {
            uint8_t* out = target + (size_t(row) * size_t(halfWidth) + size_t(column)) * 4;
            int x0 = width > 1 ? column * 2 : 0;
            int y0 = height > 1 ? row * 2 : 0;
            // On a side of 1 both samples are the same pixel, so nothing beyond the picture is
            // read.
            int x1 = width > 1 ? x0 + 1 : x0;
            int y1 = height > 1 ? y0 + 1 : y0;
            const uint8_t* a = source + (size_t(y0) * size_t(width) + size_t(x0)) * 4;
            const uint8_t* b = source + (size_t(y0) * size_t(width) + size_t(x1)) * 4;
            const uint8_t* c = source + (size_t(y1) * size_t(width) + size_t(x0)) * 4;
            const uint8_t* d = source + (size_t(y1) * size_t(width) + size_t(x1)) * 4;
            for (int k = 0; k < 4; k++) {
                if (width > 1 && height > 1) {
                    // The 2 rounds to nearest: 1, 2, 2, 2 sum to 7 and give 2, where plain
                    // division would give 1.
                    out[k] = uint8_t((a[k] + b[k] + c[k] + d[k] + 2) / 4);
                } else {
                    // A line halves by pairs, truncating, as GLU does.
                    const uint8_t* other = width > 1 ? b : c;
                    out[k] = uint8_t((a[k] + other[k]) / 2);
                }
            }
        }
    }
    *newWidth = halfWidth;
    *newHeight = halfHeight;
}

std::vector<MipLevel> BuildMipChain(const uint8_t* pixels, int width, int height, int maxSize) {
    std::vector<MipLevel> chain;
    if (!pixels || width < 1 || height < 1) return chain;
    MipLevel level;
    level.width = NearestPowerOfTwo(width);
    level.height = NearestPowerOfTwo(height);
    // Both sides halve together to keep the proportions, until one reaches 1. With maxSize 2048,
    // 4096 x 1024 becomes 2048 x 512. A maxSize of 0 or less means no limit.
    while (maxSize > 0 && (level.width > maxSize || level.height > maxSize)) {
        if (level.width > 1) level.width /= 2;
        if (level.height > 1) level.height /= 2;
    }
    level.pixels.resize(size_t(level.width) * size_t(level.height) * 4);
    // A picture already at its final size is copied byte for byte, without resampling.
    if (level.width == width && level.height == height) {
        level.pixels.assign(pixels, pixels + level.pixels.size());
    } else {
        ScaleRgba(pixels, width, height, level.pixels.data(), level.width, level.height);
    }
    chain.push_back(std::move(level));
    while (chain.back().width > 1 || chain.back().height > 1) {
        // This reference points into chain, and push_back may move the elements, so it is fetched
        // anew on each pass and not used after the push.
        const MipLevel& last = chain.back();
        MipLevel next;
        next.width = last.width > 1 ? last.width / 2 : 1;
        next.height = last.height > 1 ? last.height / 2 : 1;
        // HalveRgba writes straight into the buffer, so it must have its full size first; the size
        // computed here follows the same rule as the one HalveRgba hands back.
        next.pixels.resize(size_t(next.width) * size_t(next.height) * 4);
        HalveRgba(last.pixels.data(), last.width, last.height, next.pixels.data(), &next.width, &next.height);
        chain.push_back(std::move(next));
    }
    return chain;
}
