// The rat: patrols a stretch of floor between two marks, looks ahead along its walking
// direction, runs when it sees the turtle, stops it and attacks when it reaches it. Fire and
// "Scrollex" streams hurt it; a hurt rat flees at four times its step. A rat with a health bar
// dies when the health runs out, drops the stars it carried and grants ACH_10.
//
// All rats of a level share one direction, one health level, one sight flag and one attack
// flag (the class-wide fields below); every rat resets them when it is created.
#pragma once

#include <vector>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

class Registry;

class RatController : public Component {
 public:
  // Level data. Positions are local (relative to the rat's parent); only x is used.
  Vec3 posA{};         // left end: turns toward +x below it (moved when the patrol extends)
  Vec3 posB{};         // right end: turns toward -x at or past it
  Vec3 extendedPos{};  // right end once the patrol has extended
  bool isExtendRequire = false;
  Prefab healthBar;     // none: no health, no death
  float speed = 0.02f;  // distance per physics step
  float turtleFindSpeed = 2;
  Ptr<Animator> animController;
  Ptr<GameObject> rayCastPosFront;  // origin of the line of sight
  Ptr<AudioSource> hurt;
  Ptr<AudioSource> dead;
  std::vector<Ptr<GameObject>> stars;  // hidden until the rat dies
  Prefab deadParticle;
  bool shakeRequired = false;
  bool subTitle = false;
  bool bigRatSubTitle = false;

  // Run time.
  bool hurtbyAcid = false;
  bool turtleHitBackSide = false;
  Ptr<GameObject> canvasObj;
  Ptr<GameObject> hb;
  Ptr<Image> healthIndicater;
  Ptr<GameObject> camTransform;  // the main camera's object
  float shakeAmount = 0;
  Vec3 originalPos{};

  // Class-wide, reset by every rat's creation.
  static inline bool trigger = true;  // true: walking toward +x
  static inline bool turtleFound = false;
  static inline bool attackHappening = false;
  static inline bool iamDead = false;
  // Without a health bar nothing resets it; it starts full so that a bar-less rat in a new
  // run still squeaks when hurt.
  static inline float healthLevel = 100;
  static inline float startSpeed = 0;
  static inline Vec3 ratLocalScale{1, 1, 1};
  static inline bool extendCall = false;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerStay2D(Collider2D& other) override;

  void LeftRightMovment();
  void RayCastHandler();
  void SubTitle();
  void BigRatSubTitle();

 private:
  void CreateHealthBar();
  void HealthStep();
  void DeathStep();
  void PaceStep();
  void CameraTremble();
  void SetAnim(const char* name, bool on);
  void StepAlongX(float dx, Vec3 scale);
};

void RegisterRats(Registry& r);
