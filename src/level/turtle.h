// The turtle: walks by itself along its own x axis, turns once at a "Flipper", jumps, can be
// held still, collects stars, carries an optional health bar (thirst or cold) and ends every
// level by showing the result panel, after the exit, a wrong turn or one of its deaths.
#pragma once

#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

class InitGamePlay;

class TurtleController : public Component {
 public:
  // Locomotion. Pace value: seconds per unit, signed by the walking direction; 0 = stopped.
  float turtleSpeed = 1;
  Ptr<InitGamePlay> gameplayManager;
  Ptr<Animator> turtleWalk;
  Ptr<CapsuleCollider2D> capslColBtm;
  bool isIdle = false;
  bool fliper = false;  // false: walks towards +x; true: towards -x (set once by "Flipper")
  float jumpingDistance = 1.5f;
  Ptr<AudioSource> jumpAudio;
  Ptr<AudioSource> turtleClick;
  bool subTitileCall = false;

  // Stars, the result panel and death.
  int starCount = 0;
  std::vector<Ptr<GameObject>> canvasStars;
  Prefab starCoinAnimator;
  Ptr<GameObject> levelCompleted;
  Ptr<GameObject> soulAnim;
  Ptr<AudioSource> awSound;
  bool isExit = false;
  bool flipperCellCollect = false;

  // Health bar: falling (thirst, 100 is full) or rising (cold, 0 is warm).
  bool isHealthBarRequired = false;
  bool doHealthBarUp = false;
  Prefab healthBar;
  SpriteRef healthImage;
  Color healthBarColor = Color::White();
  float healthDownSpeed = 1;
  float healthDownMultiplier = 1;
  Ptr<GameObject> frozenObject;

  // Class-wide level state.
  static inline bool isTurtleDead = false;
  static inline bool isitFirstLevel = false;   // "World_1/1" is played
  static inline bool flipperSubTitle = false;  // "World_2/1" is played
  static inline bool lastSubTitle = false;     // "World_8/9" is played

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerStay2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
  void OnCollisionEnter2D(const Collision2D& c) override;

  void IdleController(bool idleStatus);
  void JumpingFunction();
  void LateSubTitleUpdate();
  void NewSubTitle();
  void ActiveGameOverPanel();
  void SlowDead();
  void SlowDead2();

  // Read-only views of private state, for the run report and tests.
  static float health() { return healthLevel; }
  bool dyingSlowly() const { return isdyingSlowly; }
  bool jumpedThisFrame() const { return isJumpingUp; }
  float nextJumpHeight() const { return yMoveUp; }
  bool inCemetery() const { return speedTriggerOutSide; }
  bool onMovingPlatform() const { return turtleOnMovingPlatform; }
  bool inHealthDebit() const { return healthDebitContact; }
  GameObject* healthBarCopy() const { return hb.get(); }
  float skidTime() const { return skidCountDown; }

 private:
  void Walk();
  void ApplyScaleAndFacing();
  void PlayJumpEffects();
  void Flicker();
  void StarCoolDown();
  void UpdateHealthBar();
  void CheckIdleSkid();
  void CreateHealthBar();
  void Cry(bool unlessPlaying);
  void StartSlowDeath(bool unlessPlaying);
  void DieAtOnce();
  void HideSprite();
  bool PanelShown() const;
  void CollectStar(GameObject& star);
  void CountAcid();
  void CountFlipperCell();
  void EndAtTrigger(bool exit);

  static inline float healthLevel = 0;

  Vec3 turtleScale{1, 1, 1};
  Ptr<GameObject> levelData;
  Ptr<SpriteRenderer> sprite;
  bool speedTriggerOutSide = false;
  bool turtleOnMovingPlatform = false;
  float yMoveUp = 0;
  bool isJumpingUp = false;
  bool isdyingSlowly = false;
  bool starHit = true;
  float delayTimeForNextStar = 1;
  bool collectFlipperOnce = true;
  bool acidDeadCount = true;
  bool healthDebitContact = false;
  Ptr<GameObject> canvasObj;
  Ptr<GameObject> hb;
  Ptr<Image> healthIndicater;
  // World 8 idle skid: the x where the turtle was last held or released, and how long it
  // has been more than 0.2 units past it while idle.
  float movePosFromIdel = 0;
  float skidCountDown = 0;
};
