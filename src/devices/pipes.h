// The pipes of the acid-water levels. A pipe switch sends its stream out of its left or its
// right outlet, each tap swapping the two, while the level's acid rises at a speed that can
// depend on a partner pipe. A sail wheel is turned by the level's physics: while it is turned
// far enough clockwise its water runs and the acid rises, and when it turns back the acid sinks
// to where it started. Both stop raising the acid for good once the result panel has been shown
// with a star (LevelFinishHandler::triggerforAcidwater).
#pragma once

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"

class Registry;

class PipePathShift : public Component {
 public:
  Ptr<GameObject> acidWater;   // the acid that rises (may be empty)
  float speedAcidtoUp = 0;     // current rise speed, world units per second of game time
  float maxSpeed = 0;          // the rise speed while this pipe is right and its partner left
  bool multiLinePipe = false;  // the pipe has a partner
  Ptr<GameObject> anotherPipePathShift;  // the partner, an object carrying a PipePathShift
  SpriteRef turnOn;                      // an outlet's picture while active
  SpriteRef turnOff;                     // and while idle
  Ptr<SpriteRenderer> leftImage;         // the two outlets
  Ptr<SpriteRenderer> rightImage;
  // The two streams; exactly one is active. The first child of each is its collider, which
  // slides up into place from its parking position.
  Ptr<GameObject> leftParticles;
  Ptr<GameObject> rightParticles;
  bool subTitle = false;  // speaks the pipes line the first time the fast rise starts

  void Start() override;
  void Update() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;

  void PipeChangeHandler();

  bool pointsRight() const { return leftOrright; }
  float normalSpeed() const { return staticAcidSpeed; }
  GameObject* streamCollider(bool right) const {
    return right ? rightCollider.get() : leftCollider.get();
  }

 private:
  void RiseAcid();
  void FollowPartner();
  void SlideStream(GameObject* active, GameObject* idle);
  void Park(GameObject* streamCollider);

  bool leftOrright = false;  // false: the left outlet is active; true: the right one
  float staticAcidSpeed = 0;
  Ptr<GameObject> leftCollider;
  Ptr<GameObject> rightCollider;
  Vec2 defaultPosition{};
  Ptr<AudioSource> aud;
  bool subTitlePlayOnce = false;
};

class SailWheel : public Component {
 public:
  Ptr<GameObject> waterParticle;  // the stream that runs while the wheel is turned
  Ptr<GameObject> acidWater;
  float speedAcidtoUp = 0;  // rise and sinking speed, world units per second of game time
  bool subTitle = false;    // speaks the rising-acid line the first time the water runs

  void Start() override;
  void Update() override;

  // The z component of the wheel's rotation quaternion: the sine of half its angle.
  float turn() const;
  bool flowing() const { return waterParticle && waterParticle->activeSelf(); }
  float startLevel() const { return lastposY; }

 private:
  Vec3 defaultPos{};
  float lastposY = 0;
  Ptr<AudioSource> turnAudio;
  bool playOnceSubtitle = false;
};

// Registers PipePathShift and SailWheel; src/devices/register.cpp calls it with the others.
void RegisterPipes(Registry& r);
