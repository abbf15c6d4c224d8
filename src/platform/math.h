// Small vector and colour types shared by the engine and the game.
#pragma once

#include <cmath>
#include <cstdint>

// Provides the value types and scalar helpers for 2D work: vectors, colours, clamping,
// interpolation, and angles in degrees. The types are plain values whose arithmetic returns new
// ones, apart from the compound assignments. Interpolation differs between them: the vector and
// colour Lerp functions extrapolate when t is outside 0..1, while Mathf::Lerp clamps t first.
constexpr float kPi = 3.14159265358979f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Compares components exactly, with no tolerance, so results of different calculations may
  // differ by a rounding error.
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  // Enough for comparing distances, and it saves the square root.
  float SqrLength() const { return x * x + y * y; }
  Vec2 Normalized() const {
    float l = Length();
    // A vector too short to have a usable direction becomes zero, which avoids dividing by a
    // length near 0.
    return l > 1e-9f ? Vec2{x / l, y / l} : Vec2{};
  }
  static constexpr Vec2 Zero() { return {0, 0}; }
  static constexpr Vec2 One() { return {1, 1}; }
  static constexpr Vec2 Up() { return {0, 1}; }
  static constexpr Vec2 Down() { return {0, -1}; }
  static constexpr Vec2 Left() { return {-1, 0}; }
  static constexpr Vec2 Right() { return {1, 0}; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
  static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
  // Steps towards target without overshooting. From (0,0) to (3,4) with maxDelta 2 the length is
  // 5, so the result is (1.2, 1.6); with maxDelta 5 or more it is the target itself.
  static Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDelta) {
    Vec2 d = target - current;
    float len = d.Length();
    // The second test prevents a division by zero when the points coincide and maxDelta is
    // negative.
    if (len <= maxDelta || len < 1e-9f) return target;
    return current + d / len * maxDelta;
  }
};
inline constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Together with the conversion below, this lets 2D and 3D vectors be passed for each other.
  // Going through Vec2 drops z, and coming back sets it to 0.
  constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit like the rules expect
  constexpr operator Vec2() const { return {x, y}; }  // NOLINT
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  Vec3 Normalized() const {
    float l = Length();
    return l > 1e-9f ? Vec3{x / l, y / l, z / l} : Vec3{};
  }
  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
  static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float len = d.Length();
    if (len <= maxDelta || len < 1e-9f) return target;
    return current + d / len * maxDelta;
  }
  // Multiplies component by component; it is not a dot product.
  static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};
inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// Colour with components in 0..1.
struct Color {
  // The default is opaque white, so a colour used as a tint changes nothing until it is set.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
  static Color Lerp(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
  }
};

// 32-bit colour with components in 0..255.
struct Color32 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const Color32&) const = default;
  // Maps 0..255 onto 0..1, so 255 gives exactly 1.
  Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

namespace Mathf {
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float MoveTowards(float c, float t, float d) {
  // Returning t itself when it is within reach makes the value land exactly on the target.
  if (std::fabs(t - c) <= d) return t;
  return c + (t > c ? d : -d);
}
// Zero counts as positive, so the result is never 0.
inline float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
inline float Abs(float v) { return std::fabs(v); }
// Runs up and down between 0 and len. For t = 7 and len = 5, m is 7 and the result is 5 - 2 = 3.
inline float PingPong(float t, float len) {
  if (len <= 0) return 0;
  float m = std::fmod(std::fabs(t), len * 2);
  return len - std::fabs(m - len);
}
// Using floor keeps negative input in range: Repeat(-1, 5) is -1 + 5 = 4, where fmod would give
// -1. A length of zero or less gives 0.
inline float Repeat(float t, float len) { return len > 0 ? t - std::floor(t / len) * len : 0; }
// The shortest signed turn from a to b. From 350 to 10 the difference -340 wraps to 20; from 10 to
// 350 it is 340, which becomes -20. A half turn comes out as +180.
inline float DeltaAngle(float a, float b) {
  float d = Repeat(b - a, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}
// Rounds halves to the even neighbour.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace Mathf

// Rotates a 2D vector by degrees.
inline Vec2 Rotate(Vec2 v, float degrees) {
  // Positive angles turn counter-clockwise with y pointing up: (1,0) by 90 degrees becomes about
  // (0,1).
  float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
