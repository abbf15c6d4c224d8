// A test world for the glove, wrench ball, frog, frozen star and magnifying glass: a camera,
// the application manager and these device families registered, with small helpers to reach
// components, count sounds and read the subtitle lines played.
#pragma once

#include <memory>
#include <string>

#include "devices/device_stage.h"
#include "devices/frog.h"
#include "devices/gloves.h"
#include "devices/mag_glass.h"
#include "level/result_panel.h"
#include "platform/events.h"
#include "platform/physics.h"
#include "support/harness.h"

class GlovesWorld : public ::testing::Test {
 public:
  using json = nlohmann::json;

  void SetUp() override { Fresh(); }
  void TearDown() override { LevelFinishHandler::levelFinished = false; }

  // A new engine, for the next case of a table.
  void Fresh() {
    w.reset();
    LevelFinishHandler::levelFinished = false;
    w = std::make_unique<TestWorld>();
    RegisterGloves(w->engine().registry);
    RegisterFrogs(w->engine().registry);
    RegisterMagGlass(w->engine().registry);
  }

  // Builds the camera, the application manager and the given objects (a list, or a scene
  // document), and runs one frame.
  void Start(json scene) {
    json& objects = scene.is_array() ? scene : scene["objects"];
    objects.push_back(StageCamera(5));
    objects.push_back(StageManager());
    w->Build(scene);
    w->Step();
  }

  GameObject* Find(const std::string& name) { return w->Find(name); }
  template <class T>
  T& Get(const std::string& name) {
    GameObject* o = w->Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o->GetComponent<T>();
  }
  int Sounds(const std::string& name) { return Get<AudioSource>(name).playCount; }

  // Voiced lines played so far with this clip.
  int Lines(const std::string& clip) {
    int n = 0;
    for (auto& e : w->engine().events->events)
      if (e["type"] == "subtitle" && e["clip"] == clip) ++n;
    return n;
  }
  std::string LineText(const std::string& clip) {
    for (auto& e : w->engine().events->events)
      if (e["type"] == "subtitle" && e["clip"] == clip) return e["text"];
    return "";
  }

  std::unique_ptr<TestWorld> w;
};

// An object with a dynamic body and no gravity, a box or circle collider and the given tag.
inline nlohmann::json LooseBody(const std::string& name, const std::string& tag, Vec2 at,
                                bool trigger = false) {
  return {{"name", name},
          {"tag", tag},
          {"position", {at.x, at.y}},
          {"components",
           {{{"type", "Rigidbody2D"}, {"gravityScale", 0}, {"sleepMode", "NeverSleep"}},
            {{"type", "CircleCollider2D"}, {"radius", 0.3}, {"isTrigger", trigger}}}}};
}
