// Fits the camera to the display, slides the four backdrop layers while the turtle walks and
// plays the rain and lightning of world 2.
#pragma once

#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

class TurtleController;

// Keeps the visible width at 17.45 units on displays narrower than 16:9.
class CameraController : public Component {
 public:
  Ptr<GameObject> backgroundScale;  // the backdrop root, enlarged on narrow displays

  static constexpr float kHalfHeight = 54.0f / 11.0f;  // 4.909091
  static constexpr float kWideAspect = 16.0f / 9.0f;

  void Start() override;
};

class BackgroundParallaxController : public Component {
 public:
  Ptr<GameObject> bg_backwd;  // farthest
  Ptr<GameObject> bg_back;
  Ptr<GameObject> bg_mid;
  Ptr<GameObject> bg_front;  // nearest
  Ptr<TurtleController> controller;

  void Update() override;
};

class World2ClimateController : public Component {
 public:
  std::vector<Ptr<GameObject>> lightnings;
  Ptr<AudioSource> rainingSound;

  void Start() override;
  void Update() override;
};
