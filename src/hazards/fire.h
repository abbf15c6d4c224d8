// Fire, thorns and the thunder mushroom: a small fire system set off by lightning, and a
// burning stick.
// - ThunderMushroom: struck by lightning at a fixed rhythm; while a bolt shows, the class-wide
//   isLightning is up. The frog's tongue breaks its stalk away and the cap falls; a cap that
//   lands in thorns comes to rest there.
// - ThornBehav: on a thorn bush named "Thorn" or a plank named "WoodenBridge_Bridge". A cap
//   lying in the bush while lightning strikes sets it on fire (the flipper cell flies, and the
//   bush burns away); a plank that held the cap during lightning catches fire from thorns.
// - DestroyByFire: a thorn bush that catches fire from any "Thorn" touching it.
// - FireStick: a stick that catches fire and drops after a delay, burns, then burns out.
// Harm to the turtle comes from names and tags in the data: "Thorn" pricks it, a plank whose
// first child (its fire) is shown burns it, and the stick's fire is tagged "FireObject".
#pragma once

#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

class Registry;

// The burn-out of a burning object, shared by the thorns, the bushes and the fire stick: each
// tick lowers the count by one (from 255, not below 0), sets the fire emitter's rate to the
// count and darkens and fades the object's sprite to (c, c, c, c) with c = count / 255. At 0
// the object is removed. So a burn-out lasts 255 ticks (frames or physics steps).
namespace BurnOut {
constexpr int kFull = 255;
// One tick; true on the tick that reached 0 (the object is then removed at the end of the
// frame). A count already at 0 does nothing: its removal is under way.
bool Tick(GameObject& obj, int& particleCount, ParticleSystem* emission);
// The fire's object shown or hidden; a missing emitter is skipped.
void ShowFire(ParticleSystem* fire, bool on);
}  // namespace BurnOut

class ThunderMushroom : public Component {
 public:
  // Level data.
  Ptr<BoxCollider2D> touchDetector;  // what the tongue hits; off once it has
  Ptr<GameObject> bottomPart;        // the stalk, removed by the tongue's hit
  Ptr<AudioSource> hitAudio;
  Ptr<AudioSource> thunderSound;
  float waitTime = 4;           // seconds between strikes
  Ptr<BoxCollider2D> platform;  // holds the cap up; off with the stalk
  bool subTitle = false;        // the trail line at the first strike

  // Run time.
  Prefab lightningGB;  // the resource "LightningEffect"
  bool neverRepeatSubTitle = false;

  // A bolt is visible now. Cleared by every mushroom's start, so a level never begins with
  // the lightning of the one before.
  static inline bool isLightning = false;

  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& c) override;
  void OnTriggerStay2D(Collider2D& other) override;

  void Lightning();
  void CheckAndDestroy();
};

class ThornBehav : public Component {
 public:
  // Level data.
  Ptr<ParticleSystem> fireParticle;  // its object is hidden until the fire starts
  bool flippyFlySubTitle = false;    // the catch line and ACH_06 when the bush is lit

  // Run time.
  bool isMushRoomDown = false;  // the cap lay here during lightning; for a bush, it burns
  bool woodDestroy = false;     // for a plank: it burns
  Ptr<ParticleSystem> emissionModule;
  int particleCount = BurnOut::kFull;

  void Start() override;
  void Update() override;
  void OnTriggerStay2D(Collider2D& other) override;

  // One burn-out tick when whichtoDestroy is set, nothing otherwise.
  void ParticleHandler(bool whichtoDestroy);

 private:
  bool catchLineSpoken = false;
};

class DestroyByFire : public Component {
 public:
  Ptr<ParticleSystem> fireParticle;  // level data; hidden until lit

  // Run time.
  bool isThornFired = false;
  Ptr<ParticleSystem> emissionModule;
  int particleCount = BurnOut::kFull;

  void Start() override;
  void Update() override;
  void OnTriggerStay2D(Collider2D& other) override;
};

class FireStick : public Component {
 public:
  // Level data.
  std::vector<SpriteRef> woods;        // stick pictures
  int whichwood = 0;                   // the one shown
  int waitTime = 2;                    // seconds until it catches fire and drops
  int burnTime = 3;                    // seconds it burns before the burn-out
  Ptr<ParticleSystem> fireParticle;    // hidden at start; its object carries the fire sound
  bool playSubTitleFirstTime = false;  // the all-scroll line once it has burnt out

  // Run time.
  bool waitTimeFinished = false;
  bool timesUp = false;
  Ptr<ParticleSystem> emissionModule;
  int particleCount = BurnOut::kFull;
  Ptr<AudioSource> fireAudio;

  void Start() override;
  void FixedUpdate() override;

  void ChangeToKenematic();
  void DestroySometime();
};

// Registers ThunderMushroom, ThornBehav, DestroyByFire and FireStick.
void RegisterFire(Registry& r);
