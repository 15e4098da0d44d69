// Basic value types of the host SDK: integers, floats, vectors and matrices.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Int = std::int64_t;
using UInt = std::uint64_t;
using Float32 = float;
using Float64 = double;
using Float = double;
using Bool = bool;
using Char = char;
using UChar = unsigned char;

// The largest finite double value.
inline constexpr Float kMaxFloat = 1.7976931348623157e308;

template <typename T>
struct Vec3 {
  // The braces zero each component for arithmetic types, so a default Vec3 is (0, 0, 0).
  T x{}, y{}, z{};

  constexpr Vec3() = default;
  constexpr Vec3(T ax, T ay, T az) : x(ax), y(ay), z(az) {}
  // Explicit, so a lone scalar never turns into a vector by implicit conversion: Vector(2.0) gives
  // (2, 2, 2) only when written out.
  constexpr explicit Vec3(T all) : x(all), y(all), z(all) {}
  // Converts each component with static_cast; for example, Vector32 from Vector narrows every
  // double to a float.
  template <typename U>
  constexpr explicit Vec3(const Vec3<U>& other)
      : x(static_cast<T>(other.x)), y(static_cast<T>(other.y)), z(static_cast<T>(other.z)) {}

  // Only 0 and 1 pick x and y; every other index, 2 or 5 or -1 alike, yields z.
  constexpr T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(T s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(T s) const { return {x / s, y / s, z / s}; }
  // The compound operators reuse the binary ones, so they share their component-wise behaviour.
  constexpr Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
  constexpr Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
  constexpr Vec3& operator*=(T s) { return *this = *this * s; }
  // Defaulted equality compares components exactly, with no tolerance for rounding.
  constexpr bool operator==(const Vec3&) const = default;

  T GetSquaredLength() const { return x * x + y * y + z * z; }
  T GetLength() const { return std::sqrt(GetSquaredLength()); }
  // Divides by the length: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
  Vec3 GetNormalized() const {
    const T len = GetLength();
    // A zero length fails the test and gives the zero vector instead of dividing by zero; a NaN
    // length fails it too.
    return len > T(0) ? *this / len : Vec3{};
  }
};

// T is deduced from both arguments, so 2.0 * Vector compiles but an int scalar times a Vector does
// not.
template <typename T>
constexpr Vec3<T> operator*(T s, const Vec3<T>& v) {
  return v * s;
}
template <typename T>
constexpr T Dot(const Vec3<T>& a, const Vec3<T>& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <typename T>
constexpr Vec3<T> Cross(const Vec3<T>& a, const Vec3<T>& b) {
  // Right-handed: Cross((1,0,0), (0,1,0)) = (0*0 - 0*1, 0*0 - 1*0, 1*1 - 0*0) = (0, 0, 1).
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

using Vector = Vec3<Float>;
using Vector64 = Vec3<Float64>;
using Vector32 = Vec3<Float32>;
using Color = Vector;
using Color32 = Vector32;

// An affine transform: offset plus the three axes (columns) of the linear part.
struct Matrix {
  // These defaults make a default Matrix the identity with zero offset.
  Vector off{0, 0, 0};
  Vector v1{1, 0, 0};
  Vector v2{0, 1, 0};
  Vector v3{0, 0, 1};

  constexpr Matrix() = default;
  constexpr Matrix(const Vector& offset, const Vector& a1, const Vector& a2, const Vector& a3)
      : off(offset), v1(a1), v2(a2), v3(a3) {}

  // Treats v as a point: the axes are scaled by its components and the offset is added.
  constexpr Vector operator*(const Vector& v) const { return off + v1 * v.x + v2 * v.y + v3 * v.z; }
  constexpr Matrix operator*(const Matrix& m) const {
    // Applies m first and then this matrix; m's offset is mapped as a point and its axes as
    // directions, so they are not shifted.
    return {*this * m.off, TransformDirection(m.v1), TransformDirection(m.v2), TransformDirection(m.v3)};
  }
  // As operator* on a vector, but without the offset, for directions and normals.
  constexpr Vector TransformDirection(const Vector& v) const { return v1 * v.x + v2 * v.y + v3 * v.z; }
  constexpr bool operator==(const Matrix&) const = default;

  // Triple product v1 · (v2 × v3); MatrixScale({2, 3, 4}) gives 2 * 3 * 4 = 24.
  Float GetDeterminant() const { return Dot(v1, Cross(v2, v3)); }
  // The inverse transform; a singular matrix inverts to the identity.
  Matrix operator~() const;
};

inline Matrix Matrix::operator~() const {
  const Float det = GetDeterminant();
  // Only an exact zero counts as singular; nearly singular matrices are still divided through.
  if (det == 0.0) return Matrix{};
  const Float inv = 1.0 / det;
  // Rows of the inverse linear part are the cross products of the columns.
  const Vector r1 = Cross(v2, v3) * inv;
  const Vector r2 = Cross(v3, v1) * inv;
  const Vector r3 = Cross(v1, v2) * inv;
  Matrix m;
  // The reciprocal rows r1..r3 are transposed into the columns of the result.
  m.v1 = Vector(r1.x, r2.x, r3.x);
  m.v2 = Vector(r1.y, r2.y, r3.y);
  m.v3 = Vector(r1.z, r2.z, r3.z);
  // The new offset is the inverted linear part applied to the negated old offset, so MatrixMove(t)
  // inverts to an offset of -t.
  m.off = -(m.v1 * off.x + m.v2 * off.y + m.v3 * off.z);
  return m;
}

// A 4x4 matrix of doubles for projections, element (row, column) at index 4 row + column; it maps
// column vectors (v' = M v).
struct Matrix4d {
  // Starts as the identity; element (1, 2) lives at index 4 * 1 + 2 = 6.
  std::array<Float64, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  constexpr Float64& operator()(int row, int column) { return m[static_cast<size_t>(4 * row + column)]; }
  constexpr Float64 operator()(int row, int column) const { return m[static_cast<size_t>(4 * row + column)]; }
  constexpr bool operator==(const Matrix4d&) const = default;
};

// Identity axes with offset t: a point p maps to p + t.
inline constexpr Matrix MatrixMove(const Vector& t) {
  return {t, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}
// Zero offset; each axis is scaled by its own component of s.
inline constexpr Matrix MatrixScale(const Vector& s) {
  return {{}, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}};
}

// A NaN fails both comparisons and comes back unchanged.
inline constexpr Float Clamp01(Float v) {
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// Defines the bit operators the host's flag enums need.
#define HOST_ENUM_FLAGS(E)                                                                            \
  constexpr E operator|(E a, E b) {                                                                   \
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) |                                 \
                          static_cast<std::underlying_type_t<E>>(b));                                 \
  }                                                                                                   \
  constexpr E operator&(E a, E b) {                                                                   \
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) &                                 \
                          static_cast<std::underlying_type_t<E>>(b));                                 \
  }                                                                                                   \
  constexpr E& operator|=(E& a, E b) {                                                                \
    return a = a | b;                                                                                 \
  }                                                                                                   \
  constexpr E& operator&=(E& a, E b) {                                                                \
    return a = a & b;                                                                                 \
  }                                                                                                   \
  constexpr bool operator!(E a) {                                                                     \
    return static_cast<std::underlying_type_t<E>>(a) == 0;                                            \
  }                                                                                                   \
  constexpr bool HasFlag(E a, E b) {                                                                  \
    return (static_cast<std::underlying_type_t<E>>(a) & static_cast<std::underlying_type_t<E>>(b)) == \
           static_cast<std::underlying_type_t<E>>(b);                                                 \
  }
