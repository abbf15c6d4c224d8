// Four small level objects of the later worlds that stand in the turtle's way.
// - CatctusHandler: a cactus that stays until it is burnt down. A "HealthDebit" collider in
//   its trigger (the magnifying glass's sun spot) dries it: it darkens, catches fire below 40
//   health and goes once its fire has died down. Away from the ray it recovers at twice the
//   drying rate.
// - CemeterySkeleton: grabs at the turtle when it comes close; the dropped wrench ball
//   "Cemetery_WrenchBall" smashes it. If the turtle dies first, the skeleton hauls its wrench
//   ball up and away. The two counted skeletons unlock ACH_11 in either order.
// - Kicker: bobs up and down for half a second at each bump of the turtle.
// - BreakableTitle: a tile that crumbles 1.2 s after the turtle, or a heavy object named in
//   its list, lands on it.
// None of them harms the turtle in code: their colliders' tags do.
#pragma once

#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/routine.h"

class Registry;

class CatctusHandler : public Component {
 public:
  // Level data.
  float detectionSpeed = 10;     // health per second under the ray
  Ptr<GameObject> fireParticle;  // fire with a particle emitter and a sound source
  bool subTitle = false;
  bool isLevelSeven = false;

  // Run time.
  float catctusHealth = 100;
  bool sunRayHit = false;
  Ptr<AudioSource> fireAudio;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

  void HealthDetection();
  void LateSubTitleCall();

 private:
  void Shade();
  void Recover();
};

class CemeterySkeleton : public Component {
 public:
  // Level data.
  Ptr<SpriteRenderer> overlayOrder;
  Ptr<AudioSource> brokenBone;
  Ptr<AudioSource> findTurtle;
  Ptr<GameObject> wrenchBall;  // optional
  bool subTitle = false;
  bool isLevelEight = false;
  bool isLevelNine = false;

  // Run time.
  Ptr<Animator> animController;
  Ptr<CircleCollider2D> skltnHead;
  Ptr<AudioSource> chainSound;
  bool subTitleForOnce = false;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnCollisionEnter2D(const Collision2D& c) override;

 private:
  void Smashed(GameObject* ball);
  void CountForAchievement() const;
  void HaulBallAway();
  void SetLayer(std::string_view layer);
};

class Kicker : public Component {
 public:
  bool subTitle = false;  // level data

  // Run time.
  Ptr<Animator> anim;
  Ptr<AudioSource> aud;
  bool turnOffSubTitleRepeat = false;

  void Start() override;
  void OnCollisionEnter2D(const Collision2D& c) override;

  // Sets "upsanddown" and clears it again after time seconds of game time.
  void AnimController(float time);
  void SubTitleCaller();

 private:
  static bool ByTurtle(const Collision2D& c);
  Routine Bob(float time);
};

class BreakableTitle : public Component {
 public:
  // Level data.
  std::vector<std::string> objectNames;  // heavy objects that break the tile too
  Ptr<GameObject> destroyAnim;           // crumble effect, hidden until the tile breaks
  bool breakSubTitle = false;
  bool lastPlatform = false;

  // Run time.
  bool isTurtleOn = false;
  bool isStrongThingOn = false;
  float value = 0;
  Ptr<AudioSource> crackAudio;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;

  void DestroyingPlatform();
};

void RegisterCactus(Registry& r);
