// Shooters that keep launching physical projectiles into the level, and the projectiles.
// - ArrowShooter fires an Arrow along its own up direction at a fixed rhythm. An arrow flies
//   straight, sticks where it hits a platform or the turtle, and fades away.
// - PumpkinPlant lobs Pumpkins upward while the turtle is near it; a pumpkin bursts when it
//   touches the turtle, or on its own after 2 s.
// - DesertBallHandler rolls hay balls (DesertBall, made from the template "DesertBall") toward
//   -x; a ball that rolls into a "HealthDebit" area catches fire and is a "FireObject" for 3 s.
// The projectiles harm the turtle through their tags and the turtle's own contact rules.
// Launch forces are continuous forces added once (the next physics step applies them).
#pragma once

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

class Registry;

class ArrowShooter : public Component {
 public:
  // Level data.
  Prefab arrow;
  float firstMove = 1;     // seconds to the first shot
  float repeatMove = 2;    // seconds between shots
  float arrowSpeed = 500;  // launch force along the shooter's up direction
  bool sideWay = false;    // horizontal arrows
  bool subTitle = false;

  // Run time.
  bool neverRepeat = false;  // the arrow line has been spoken

  void Start() override;
  void ArrowShoot();
};

class Arrow : public Component {
 public:
  // Level data.
  Ptr<GameObject> crack;                // shown where the arrow sticks in a platform
  float collisionDetectionTime = 0.1f;  // the skip window after launch
  bool arrowDirection = false;          // horizontal: y locked, removed beyond x = +-50

  // Run time.
  bool skipper = true;  // the skip window is open
  bool gotHit = false;  // hit something and fading
  Ptr<Rigidbody2D> rb;
  float alpha = 255;  // opacity on a 0..255 scale

  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& c) override;
  void EnableCollider();

 private:
  void Fade();
};

class PumpkinPlant : public Component {
 public:
  // Level data.
  Ptr<GameObject> shootingPos;  // the shooting animation shows it at the release
  Prefab pumpkin;
  bool subTitle = false;

  // Run time.
  Ptr<Animator> anmtr;
  bool enableShoot = false;  // the turtle is inside the plant's trigger

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
  void Shoot(bool enable);
};

class Pumpkin : public Component {
 public:
  void Start() override;
  void OnCollisionEnter2D(const Collision2D& c) override;
  // Waits time seconds of game time, then bursts.
  Routine AfterWhile(float time);

 private:
  void Burst();
};

class DesertBallHandler : public Component {
 public:
  // Level data.
  float startDelay = 1;
  float repeatTime = 3;

  // Run time: the template "DesertBall".
  Prefab desertBall;

  void Start() override;
  void BallOfHay();
};

class DesertBall : public Component {
 public:
  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void EnableCollider();
};

void RegisterProjectiles(Registry& r);
