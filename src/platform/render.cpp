/*
 * Keeps the state that a backend draws and does the arithmetic behind it: sprite sizes, particle
 * motion, camera conversions, and screen and cursor settings. Particle systems and cameras enter
 * lists on the engine when enabled and leave them when disabled. Camera, Screen and Cursor share
 * the engine's renderState. The backend is optional and is told of changes only after the state
 * has been updated.
 */
#include "platform/render.h"

#include "platform/backend.h"
#include "platform/random.h"
#include "platform/resources.h"

int Renderer::sortingLayerIndex() const {
  return gameObject->engine.resources->SortingLayerIndex(sortingLayerName);
}

Vec2 SpriteRenderer::SpriteWorldSize() const {
  // Both sides must be positive; otherwise the sprite's natural size applies even in Tiled mode.
  if (drawMode == SpriteDrawMode::Tiled && size.x > 0 && size.y > 0) return size;
  if (sprite.empty()) return {};
  return gameObject->engine.resources->SpriteSize(sprite.name);
}

// ---- particles -------------------------------------------------------------------------

void ParticleSystem::OnEnable() {
  gameObject->engine.particleSystems.push_back(this);
  if (playOnAwake && !playing_) Play();
}

// Leaves the particles and the playing flag as they are, so enabling again carries on instead of
// restarting.
void ParticleSystem::OnDisable() { std::erase(gameObject->engine.particleSystems, this); }

void ParticleSystem::Play() {
  playing_ = true;
  // Only the clock restarts; live particles and the emission remainder are kept.
  elapsed_ = 0;
}

// Ends emission only: Advance goes on moving and ageing the particles that are left.
void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Simulate(float t) {
  // Large jumps advance in small steps so that emission and ageing stay right.
  while (t > 0) {
    // A jump of 0.12 runs as steps of 0.05, 0.05 and 0.02.
    float dt = std::min(t, 0.05f);
    Advance(dt);
    t -= dt;
  }
}

void ParticleSystem::Advance(float dt) {
  if (dt <= 0) return;
  for (auto& p : particles) {
    p.age += dt;
    p.velocity.y -= 9.81f * gravityModifier * dt;
    p.position += p.velocity * dt;
  }
  // Removing dead particles before emission frees their places under maxParticles within the same
  // step.
  std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
  // This test comes after the ageing loop so that a stopped system can still run dry.
  if (!playing_) return;
  elapsed_ += dt;
  if (!looping && elapsed_ >= duration) {
    playing_ = false;
    return;
  }
  // Carries fractions between steps: 10 per second at steps of 0.05 adds about half a particle
  // each time, so one appears roughly every second step.
  emitDebt_ += rateOverTime * dt;
  Vec3 origin = transform().position();
  while (emitDebt_ >= 1 && static_cast<int>(particles.size()) < maxParticles) {
    emitDebt_ -= 1;
    // Particles have their own generator: drawing must not change the game's random numbers.
    seed_ = seed_ * 1664525u + 1013904223u;
    float a = static_cast<float>(seed_ >> 8) / 16777216.0f * 2 * kPi;
    seed_ = seed_ * 1664525u + 1013904223u;
    float r = static_cast<float>(seed_ >> 8) / 16777216.0f * shapeRadius;
    Vec2 dir{std::cos(a), std::sin(a)};
    particles.push_back({Vec2{origin.x, origin.y} + dir * r, dir * startSpeed, 0, startLifetime,
                         startSize, startColor});
  }
  // At the particle limit the debt would keep growing and burst out once room appears, so at most
  // one particle is carried over.
  if (emitDebt_ > 1) emitDebt_ = 1;
}

// ---- camera and screen -----------------------------------------------------------------

void Camera::OnEnable() { gameObject->engine.cameras.push_back(this); }
void Camera::OnDisable() { std::erase(gameObject->engine.cameras, this); }

// Prefers the first enabled camera tagged MainCamera, then the first enabled one; null when there
// is none.
Camera* Camera::main() {
  Camera* any = nullptr;
  for (Camera* c : Engine::Current().cameras) {
    if (c->gameObject->tag == "MainCamera") return c;
    if (!any) any = c;
  }
  return any;
}

float Camera::aspect() const {
  auto& rs = gameObject->engine.renderState;
  return rs.screenHeight > 0 ? static_cast<float>(rs.screenWidth) / rs.screenHeight : 16.0f / 9;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  auto& rs = gameObject->engine.renderState;
  float h = orthographicSize * 2, w = h * aspect();
  Vec3 c = transform().position();
  // With orthographicSize 5 the view is 10 units high; at 1920 by 1080 it is about 17.8 wide, so
  // the right edge lies about 8.9 from the camera. The max avoids dividing by zero before a size
  // is set.
  float x = c.x + (s.x / std::max(1, rs.screenWidth) - 0.5f) * w;
  float y = c.y + (s.y / std::max(1, rs.screenHeight) - 0.5f) * h;
  return {x, y, c.z + s.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 p) const {
  auto& rs = gameObject->engine.renderState;
  float h = orthographicSize * 2, w = h * aspect();
  Vec3 c = transform().position();
  return {((p.x - c.x) / w + 0.5f) * rs.screenWidth, ((p.y - c.y) / h + 0.5f) * rs.screenHeight,
          p.z - c.z};
}

int Screen::width() { return Engine::Current().renderState.screenWidth; }
int Screen::height() { return Engine::Current().renderState.screenHeight; }
void Screen::SetSize(int w, int h) {
  auto& rs = Engine::Current().renderState;
  // At least 1, so that aspect has a height to divide by.
  rs.screenWidth = std::max(1, w);
  rs.screenHeight = std::max(1, h);
}
void Screen::SetNeverSleep(bool on) {
  Engine& e = Engine::Current();
  e.renderState.neverSleep = on;
  if (e.backend) e.backend->KeepAwakeChanged(on);
}
bool Screen::neverSleep() { return Engine::Current().renderState.neverSleep; }

void Cursor::SetCursor(const SpriteRef& image, Vec2 hotspot, CursorMode) {
  Engine& e = Engine::Current();
  e.renderState.cursor = image.name;
  e.renderState.cursorHotspotX = hotspot.x;
  e.renderState.cursorHotspotY = hotspot.y;
  // Counts every call, even one that sets the same image again.
  ++e.renderState.cursorChanges;
  if (e.backend) e.backend->CursorChanged(e);
}

const std::string& Cursor::current() { return Engine::Current().renderState.cursor; }
