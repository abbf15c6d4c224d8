/*
 * Draws random integers, floats and points from one seeded generator, and gives static access to
 * the generator owned by the current engine.
 */
#include "platform/random.h"

#include "platform/engine.h"

int RandomGen::Range(int lo, int hi) {
  // An empty or reversed range gives lo and uses up no draw.
  if (hi <= lo) return lo;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  // Scales the 32-bit draw by span and keeps the high half: Range(0, 10) with a draw of 2147483648
  // gives 5.
  return lo + static_cast<int>((static_cast<uint64_t>(Next()) * span) >> 32);
}

Vec3 RandomGen::InsideUnitSphere() {
  for (;;) {
    // Points outside the ball are drawn again, so the number of draws used varies.
    Vec3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.x * v.x + v.y * v.y + v.z * v.z <= 1) return v;
  }
}

Vec2 RandomGen::InsideUnitCircle() {
  for (;;) {
    Vec2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.SqrLength() <= 1) return v;
  }
}

int Random::Range(int lo, int hi) { return Engine::Current().random->Range(lo, hi); }
float Random::Range(float lo, float hi) { return Engine::Current().random->Range(lo, hi); }
float Random::value() { return Engine::Current().random->Value(); }
Vec3 Random::insideUnitSphere() { return Engine::Current().random->InsideUnitSphere(); }
Vec2 Random::insideUnitCircle() { return Engine::Current().random->InsideUnitCircle(); }
