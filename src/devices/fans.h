// The fan of the acid-water levels: each tap switches it on or off. While it runs its blades
// turn, its wind pushes a movable platform and the fan itself is deadly to the turtle (its
// object is tagged "FireObject"); a stopped fan is silent and harmless.
#pragma once

#include "platform/audio.h"
#include "platform/engine.h"

class Registry;

class FanController : public Component {
 public:
  Ptr<GameObject> fan;              // the blades that turn
  Ptr<GameObject> movablePlatform;  // with a physics body; the wind pushes it (may be empty)
  // Signed strength of the push: each frame the platform gets a force of speed x frame time
  // along +x, so a positive speed pushes right and a negative one left.
  float speed = 0;
  Ptr<GameObject> acidWater4Anim;  // the acid whose "SpeedMultiplier" shows the flow
  Ptr<AudioSource> fanSound;
  bool subTitle = false;  // speaks the smell line at the start

  void Start() override;
  void Update() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;

  void FanRotate();

  bool running() const { return turnOnFan; }

 private:
  void SetFlow(float multiplier);

  bool turnOnFan = false;
};

// Registers FanController; src/devices/register.cpp calls it with the other families.
void RegisterFans(Registry& r);
