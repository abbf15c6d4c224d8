// Flipper cells and portals: level objects the turtle meets rather than the player taps. A
// flipper cell is a winged pick-up that hovers on a path; touched by the turtle it opens the
// gate collider ("NoFlipper" becomes "Flipper"). A portal switches its shadows, particles,
// mask, walkable platform and hum on or off every frame by its role (its object name) and the
// turtle's progress.
#pragma once

#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

class Registry;
class TurtleController;

class FlipperCell : public Component {
 public:
  bool isFlying = false;  // travels its path from the start
  Ptr<GameObject> leftWing;
  Ptr<GameObject> rightWing;
  float flyRotate = 85;     // the wings' full beat angle, degrees
  float wingFlySpeed = 10;  // a beat opens over 1 / wingFlySpeed s of physics step lengths
  // The path, in the cell's parent space: start, top and the alternative descent point.
  Vec3 pos_A{};
  Vec3 pos_B{};
  Vec3 pos_C{};
  bool needtoflybackfromposC = false;  // a descent makes pos_C the new start
  float speed = 5;                     // seconds per leg
  Ptr<GameObject> flipperCollider;     // the gate: "NoFlipper" until collected, then "Flipper"
  bool worldClimateSubTitle = false;
  bool flyingSubTitle = false;

  // One value for every cell of the level, both reset when any cell is created: a request
  // (a star, a health-debit area or the wrench ball touched a cell, or a thorn caught fire)
  // that makes every cell travel, and the progress of the current leg.
  static inline bool ifPlayingRequestFromOutside = false;
  static inline float t = 0;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;

  // One frame of travel and wing beat.
  void Fly();

  float wingAngle() const { return rotation; }
  bool rising() const { return upWard; }

 private:
  void Rise();
  void Descend();
  void SetWings(float degrees);
  void Collect();

  float rotation = 0;
  float time = 0;  // the beat clock
  bool upWard = true;
  Ptr<AudioSource> collectAudio;
};

class PortalHandler : public Component {
 public:
  std::vector<Ptr<GameObject>> shadows;         // fade in to EntryColor when open
  std::vector<Ptr<GameObject>> particleColors;  // "OuterWave", "Impression", "Portal" tinted
  Ptr<GameObject> maskObj;
  Color EntryColor = Color::White();

  void Start() override;
  void Update() override;

  // Switches the portal's parts on or off and advances its colours.
  void PortalWorkFlow(bool active);

  bool threeStars() const { return trigger; }
  float fade() const { return t; }

 private:
  Ptr<TurtleController> player;
  bool trigger = false;  // the turtle has held three stars; never goes back
  Ptr<AudioSource> portalAudio;
  float t = 0;
  Ptr<BoxCollider2D> platformWalk;
};

void RegisterFlippers(Registry& r);
