// Small behaviours that level designers attach to level objects: a shuttling platform, an
// endless conveyor, carriers, a locking hinge, a trap, stacking boxes and a star that breaks.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

// Shuttles between two points. All platforms of a level share one phase (trigger, t).
class MovingPlatform : public Component {
 public:
  Ptr<GameObject> posA;
  Ptr<GameObject> posB;
  float speed = 5;  // seconds per one-way trip for a single platform
  bool subTitileCall = false;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

  static bool towardsB() { return trigger; }
  static float phase() { return t; }

 private:
  static inline bool trigger = true;
  static inline float t = 0;
};

// A conveyor: its children travel towards the mirror position across x = 0 and start over.
class InfinitePlatformMoves : public Component {
 public:
  float speed = 1;  // units per second

  void Start() override;
  void FixedUpdate() override;

 private:
  float actualSpeed = 0;
  float distance = 0;
  bool directionNegative = false;
};

// A carrier: takes the turtle along while it is inside, and a star while touching it.
class MakeasChild : public Component {
 public:
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
  void OnCollisionEnter2D(const Collision2D& c) override;
  void OnCollisionExit2D(const Collision2D& c) override;
};

// Boxes of the same name stack on each other and move together.
class BoxGrouper : public Component {
 public:
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& c) override;
  void OnTriggerStay2D(Collider2D& other) override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
};

// A hinge whose body locks (static) while the turtle stands on it.
class HingeNormal : public Component {
 public:
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

 private:
  bool StillInside(const Collider2D& other) const;
};

// A trap: pins every object (not the turtle) that enters at the last entry position.
class BlockObjects : public Component {
 public:
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerStay2D(Collider2D& other) override;

  Vec2 lastPosition() const { return lastknowPos; }

 private:
  Vec2 lastknowPos{};
};

// A star that is lost when something carrying one of the listed tags touches it.
class DestroyItself : public Component {
 public:
  std::vector<std::string> destroyCollisionTags;
  bool subTitle = false;
  bool starDown = false;
  bool difficultedStar = false;

  void OnCollisionEnter2D(const Collision2D& c) override;
};
