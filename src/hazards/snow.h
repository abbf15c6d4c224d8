// The snow world's hazards.
// - SnowMan: a yeti on its own platform. While the turtle is away it throws snowballs at a
//   fixed rhythm; once the turtle steps onto its platform it stops throwing for good, walks
//   after the turtle and beats it. An obstacle close to it makes it tired; when the tired
//   animation ends it turns toward the turtle again and roars.
// - YetiSnowBall: the thrown snowball, which bursts on its first contact (fire aside). The
//   same behaviour with forAnimator set sits on the yeti's figure only to report the end of
//   the tired animation.
// - SnowFall: a block of snow hanging over the path; when the turtle passes under it, it
//   shakes, falls and breaks on the ground, a platform or the turtle.
// None of them harms the turtle in code: their colliders' tags do.
#pragma once

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

class Registry;

class SnowMan : public Component {
 public:
  // Level data.
  AudioClipPtr monsterRoar;
  AudioClipPtr attackAud;
  bool flipMonsterRequired = false;
  Ptr<GameObject> trigger;       // throw marker: the throw animation shows it at the release
  Ptr<GameObject> snowBallHand;  // where a snowball is released
  float initialSnowBallThroughTime = 1;
  float gabBetweenSnowBalls = 2;
  Prefab snowBall;
  float snowBallThroughSpeed = 40;  // throw force per unit of distance to the aim point
  float movmentSpeed = 1;           // chase speed, units per second
  float stoppingDistance = 1;
  Ptr<GameObject> avatar;  // the animated figure that moves and turns
  float OverlabCircleRadius = 0.5f;
  bool subTitle = false;

  // Run time.
  Ptr<Animator> animator;
  bool isIdle = true;  // throwing; false for good once the turtle has come
  bool turtleOnPlatform = false;
  Ptr<GameObject> player;
  Vec3 lastPlayerPosition{};
  bool snowThrough = false;
  float time = 0;
  bool leftDirection = false;
  Vec2 localScale{1, 1};
  Ptr<AudioSource> audSource;
  bool tiredCheck = false;
  bool subTitleForOnce = true;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

  void InitialSnowBallAttack();
  void SubTitleCalls();
  void GetTrigger();
  void MoveToAttack();

 private:
  bool CanThrow() const;
  void Chase();
  void BeatingStep();
  void SetFigureScale(float x);
  float FigureX() const;
  float TurtleX() const;
  void SetAnim(const char* name, bool on);
};

class YetiSnowBall : public Component {
 public:
  bool forAnimator = false;
  AudioClipPtr breakHit;

  // The yeti's tired animation has just ended. Shared by all; every instance clears it.
  static inline bool tiredAnim = false;

  void Start() override;
  void OnCollisionEnter2D(const Collision2D& c) override;
  void TiredAnimationCompleted();
};

class SnowFall : public Component {
 public:
  Ptr<GameObject> snowFall;  // the falling block; kinematic until it falls
  Ptr<GameObject> gizmo;     // the block's ground probe
  Ptr<AudioSource> aud;
  AudioClipPtr shakeAud;
  AudioClipPtr breakAud;
  bool subTitleWorld = false;

  // Run time.
  bool turtleTrigger = false;
  Ptr<Animator> anim;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;

  void SnowBrake();
  void AnimationCompleteTrigger();
  void LatSubtitleCall();
  void DesableCollider();
};

void RegisterSnow(Registry& r);
