#pragma once
// Row-vector matrix maths (a point is transformed as p * M; a chain reads left to right), with the
// left-handed projection helpers the shapes use.

namespace vtn::gfx {

struct Vector3 {
    float x{}, y{}, z{};
};

struct Matrix {
    float m[4][4]{};
};

Matrix MatrixIdentity();
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
// p * M with the perspective divide.
Vector3 TransformCoord(const Vector3& p, const Matrix& m);

}  // namespace vtn::gfx
