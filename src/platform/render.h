// The render model: what a backend draws. Headless runs keep the same state and draw nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

enum class SpriteDrawMode { Simple, Tiled };

class Renderer : public Component {
 public:
  // A name missing from the layer list gets index 0, the same as the first layer.
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
  int sortingLayerIndex() const;
};

class SpriteRenderer : public Renderer {
 public:
  SpriteRef sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;
  SpriteDrawMode drawMode = SpriteDrawMode::Simple;
  Vec2 size{0, 0};  // tiled size in world units; 0 = the sprite's own size
  Vec2 SpriteWorldSize() const;
};

// Positions are reached by index, and indexes outside the list are tolerated by both accessors.
class LineRenderer : public Renderer {
 public:
  std::vector<Vec3> positions;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  bool useWorldSpace = true;
  int positionCount() const { return static_cast<int>(positions.size()); }
  // Growing adds default points and keeps the old ones; a negative count empties the list.
  void SetPositionCount(int n) { positions.resize(n < 0 ? 0 : n); }
  void SetPosition(int i, Vec3 p) {
    // An index out of range is ignored, so the count has to be set before the points.
    if (i >= 0 && i < positionCount()) positions[i] = p;
  }
  Vec3 GetPosition(int i) const { return i >= 0 && i < positionCount() ? positions[i] : Vec3{}; }
};

// Holds its own lifetime, size and colour, so it does not depend on the system's settings once
// emitted.
struct Particle {
  Vec2 position;
  Vec2 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 0.1f;
  Color color;
};

// Emits and moves particles when Advance or Simulate is called. Its random numbers come from
// seed_, not from the engine's generator.
class ParticleSystem : public Renderer {
 public:
  float rateOverTime = 10;
  Color startColor = Color::White();
  float startSize = 0.1f;
  float startSpeed = 1;
  float startLifetime = 1;
  // Ends emission only when looping is false.
  float duration = 5;
  bool looping = true;
  bool playOnAwake = true;
  float gravityModifier = 0;
  float shapeRadius = 0.1f;
  SpriteRef sprite;
  int maxParticles = 500;

  void OnEnable() override;
  void OnDisable() override;
  void Play();
  void Stop();
  void Clear() { particles.clear(); }
  void Simulate(float t);  // advances by t seconds at once
  // One step of dt seconds; zero or negative does nothing.
  void Advance(float dt);
  bool isPlaying() const { return playing_; }
  std::vector<Particle> particles;

 private:
  bool playing_ = false;
  float elapsed_ = 0;
  // Particles owed but not yet emitted, as a fraction; Advance leaves it at 1 or less.
  float emitDebt_ = 0;
  // The same start value in every system, so equal settings and steps give equal patterns.
  uint32_t seed_ = 12345;
};

class TextMesh : public Renderer {
 public:
  std::string text;
  float characterSize = 0.1f;
  int fontSize = 40;
  Color color = Color::White();
  std::string anchor = "MiddleCenter";
};

class SpriteMask : public Component {
 public:
  SpriteRef sprite;
};

class Camera : public Component {
 public:
  // Half the height of the view in world units; the width follows from aspect.
  float orthographicSize = 5;
  Color backgroundColor{0.2f, 0.3f, 0.45f, 1};
  int depth = 0;

  void OnEnable() override;
  void OnDisable() override;
  // Can be null, so callers have to check.
  static Camera* main();
  float aspect() const;
  // The z of the input is taken as distance from the camera and added to the camera's z;
  // WorldToScreenPoint subtracts it again.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
};

// Screen size and the keep-awake switch; the backend keeps the size current.
class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int w, int h);
  static void SetNeverSleep(bool on);
  static bool neverSleep();
};

enum class CursorMode { Auto, ForceSoftware };

class Cursor {
 public:
  static void SetCursor(const SpriteRef& image, Vec2 hotspot, CursorMode mode = CursorMode::Auto);
  // Refers to the string in the current engine's renderState, so a later SetCursor changes what it
  // shows.
  static const std::string& current();
};

