/*
 * Builds 4x4 matrices for row vectors in a left-handed space: a point is multiplied from the left,
 * translation sits in row 3, and depth maps to 0..1. The builders fill in only the non-zero
 * elements and rely on a new Matrix being all zero. TransformCoord applies the result to a point.
 */
#include "platform/gfx/Math.h"

#include <cmath>

namespace vtn::gfx {

Matrix MatrixIdentity() {
    Matrix r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

// With row vectors the product applies a first and then b, so world * view * projection is the
// order to multiply in.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix r = MatrixIdentity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixScaling(float x, float y, float z) {
    Matrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    r.m[3][3] = 1.0f;
    return r;
}

// A positive angle turns +Y towards +Z: at 90 degrees (0,1,0) picks out row 1, which is (0,0,1).
Matrix MatrixRotationX(float angle) {
    Matrix r = MatrixIdentity();
    const float c = std::cos(angle), s = std::sin(angle);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

// Here +Z turns towards +X, which is why the minus sign sits in row 0, unlike in the other two
// rotations.
Matrix MatrixRotationY(float angle) {
    Matrix r = MatrixIdentity();
    const float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationZ(float angle) {
    Matrix r = MatrixIdentity();
    const float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar) {
    Matrix r;
    r.m[0][0] = 2.0f / width;
    r.m[1][1] = 2.0f / height;
    // Maps zNear to 0 and zFar to 1: for 1 and 101 this is z * 0.01 - 0.01.
    r.m[2][2] = 1.0f / (zFar - zNear);
    r.m[3][2] = zNear / (zNear - zFar);
    r.m[3][3] = 1.0f;
    return r;
}

namespace {
Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 Normalize(const Vector3& v) {
    const float len = std::sqrt(Dot(v, v));
    // A zero vector comes back unchanged, which avoids dividing by zero.
    if (len == 0.0f) return v;
    return {v.x / len, v.y / len, v.z / len};
}
}  // namespace

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    const Vector3 z = Normalize(Sub(at, eye));
    // Needs an up vector that is not parallel to the view direction; otherwise the cross product
    // is zero and x and y vanish.
    const Vector3 x = Normalize(Cross(up, z));
    // Already of unit length, since z and x are perpendicular unit vectors.
    const Vector3 y = Cross(z, x);
    Matrix r = MatrixIdentity();
    // The camera's axes go into the columns, so that multiplying a point gives its dot product
    // with each axis. Row 3 then moves the eye to the origin.
    r.m[0][0] = x.x;
    r.m[1][0] = x.y;
    r.m[2][0] = x.z;
    r.m[0][1] = y.x;
    r.m[1][1] = y.y;
    r.m[2][1] = y.z;
    r.m[0][2] = z.x;
    r.m[1][2] = z.y;
    r.m[2][2] = z.z;
    r.m[3][0] = -Dot(x, eye);
    r.m[3][1] = -Dot(y, eye);
    r.m[3][2] = -Dot(z, eye);
    return r;
}

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    Matrix r;
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    // With a 90 degree fovY yScale is 1, and an aspect of 2 halves x to 0.5.
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    r.m[2][2] = zFar / (zFar - zNear);
    // Copies the view-space z into w for the later divide. With near 1 and far 101, z = 101 gives
    // (102.01 - 1.01) / 101 = 1, and z = 1 gives 0.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    return r;
}

Vector3 TransformCoord(const Vector3& p, const Matrix& m) {
    const float v[4] = {p.x, p.y, p.z, 1.0f};
    float o[4];
    for (int j = 0; j < 4; ++j) {
        o[j] = 0.0f;
        for (int k = 0; k < 4; ++k) o[j] += v[k] * m.m[k][j];
    }
    // Dividing by w brings projected points back to 3D; for affine matrices w is 1 and nothing
    // changes. A w of 0 leaves the point undivided.
    if (o[3] != 0.0f) return {o[0] / o[3], o[1] / o[3], o[2] / o[3]};
    return {o[0], o[1], o[2]};
}

}  // namespace vtn::gfx
