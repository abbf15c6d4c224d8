// Machine hazards that move on their own.
// - Crusher: rises slowly from its resting place, drops back twice as fast, rests and rises
//   again. The winding sound's pitch climbs during the rise; the slam plays at the drop.
// - PyramidBlade: a saw blade that spins all the time and, when it moves, travels back and
//   forth between two marks; a mask can follow it sideways so that the blade seems to run
//   inside a slot of a pyramid wall.
// Both move by interpolating between two positions with a progress value that grows with the
// frame time. Direction and progress are class-wide: every crusher of a level shares one pair
// (and every blade another), so each one adds its own frame step to the shared progress. Two
// crushers therefore move in step, each movement takes half its time and the rest is halved.
// Neither harms the turtle in code: their colliders' tags do.
#pragma once

#include "platform/audio.h"
#include "platform/engine.h"

class Registry;

class Crusher : public Component {
 public:
  // Level data.
  float distance = 2;  // how far it rises along local y
  bool playAudio = true;
  float waitTime = 2;         // the wait counter starts at 1, so it rests waitTime - 1 seconds
  float speed = 2;            // seconds the rise takes; the drop takes half that
  Ptr<AudioSource> upWard;    // winding sound of the rise, its pitch climbs
  Ptr<AudioSource> downWard;  // slam of the drop

  // Run time.
  Vec3 posA{};  // resting place: the local position at creation
  Vec3 posB{};  // top
  float speedMultiplier = 2;

  // Class-wide, reset by every crusher's first step.
  static inline bool trigger = true;  // rising
  static inline float t = 0;
  static inline float waitingTime = 1;
  static inline bool upAudioTrigger = true;
  static inline bool downAudioTrigger = false;
  static inline float pitchHandler = 0.6f;

  void Awake() override;
  void Start() override;
  void Update() override;

  void CrusherHandler();

 private:
  void Rise();
  void DropAndWait();
};

class PyramidBlade : public Component {
 public:
  // Level data.
  bool maskRequired = true;
  bool movementRequired = true;
  float bladerotationSpeed = 90;  // the blade turns by -2 x this, degrees per second
  Ptr<GameObject> pyramidMask;    // follows the blade's x
  Ptr<GameObject> backgroundReq;  // shown instead of the mask when there is none
  Ptr<GameObject> blade;
  float speed = 5;  // seconds of one travel between the marks
  Ptr<GameObject> startPos;
  Ptr<GameObject> endPos;
  bool subTitle = false;

  // Class-wide, reset by every blade's first step.
  static inline bool trigger = true;  // travelling from startPos to endPos
  static inline float t = 0;

  void Start() override;
  void Update() override;

  void BladeMove();
  void BladeRotate();
  void SawSubTitle();

 private:
  void Travel(GameObject* from, GameObject* to);
};

void RegisterBlades(Registry& r);
