// The one seeded random generator. Conversions are our own so that a seed gives the same
// numbers with every standard library.
#pragma once

#include <cstdint>
#include <random>

#include "platform/math.h"

class RandomGen {
 public:
  explicit RandomGen(uint32_t seed) : gen_(seed) {}
  void Seed(uint32_t seed) { gen_.seed(seed); }
  uint32_t Next() { return static_cast<uint32_t>(gen_()); }
  float Value() { return static_cast<float>(Next() >> 8) / 16777215.0f; }  // [0, 1]
  int Range(int minInclusive, int maxExclusive);
  float Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
  }
  Vec3 InsideUnitSphere();
  Vec2 InsideUnitCircle();

 private:
  std::mt19937 gen_;
};

// Facade over the current engine's generator.
class Random {
 public:
  static int Range(int minInclusive, int maxExclusive);
  static float Range(float minInclusive, float maxInclusive);
  static float value();
  static Vec3 insideUnitSphere();
  static Vec2 insideUnitCircle();
};
