// The kick glove and the wrench ball. A kick glove is spring-loaded: each tap swings it, and for
// 0.2 s after the tap it shoves a star or the turtle that runs into it. A wrench ball hangs from
// chains on a pivot that swings back and forth by itself; one tap breaks the chains, which fade
// while the ball drops as a free body (and, if set, is pushed sideways).
#pragma once

#include <vector>

#include "devices/interaction.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

class Registry;

class KickGlove : public Component {
 public:
  float starKickForce = 0;    // the shove given to a star
  float palyerKickForce = 0;  // the shove given to the turtle
  Vec2 hitDirection{1, 0};    // the force is strength x hitDirection

  void Start() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;
  void OnCollisionEnter2D(const Collision2D& c) override;

  // Closes the kick window; called by name 0.2 s after each tap.
  void ResetKick();

  bool kicking() const { return kickHappen; }

 private:
  Ptr<Animator> anim;  // on the glove or its nearest parent that has one
  Ptr<AudioSource> aud;
  bool kickHappen = false;
};

class WrenchBallHandler : public Component {
 public:
  float wrenchBallRotDist = 50;  // degrees: the pivot swings between + and - this
  float speed = 3;               // seconds for one half swing
  bool isRotatable = false;
  bool isBreakable = false;             // a tap can still break the chains
  Ptr<GameObject> wrenchBall;           // the ball, with a body; may be empty
  std::vector<Ptr<GameObject>> chains;  // the links that fade
  bool needForce = false;               // push the ball sideways once it is loose
  bool subTitleForWrenchBall = false;
  bool subTitleforEighthLevel = false;

  // Progress of the current half swing, one value for every wrench ball of the level: each
  // swinging ball adds its own step, so two of them disturb each other.
  static inline float t = 0;

  void Start() override;
  void Update() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;

  // One frame of the swing.
  void RotationHandler();
  // One frame of the break: the chains fade, the ball is released, then pushed and detached.
  void BreakChain();
  void SubTitle();
  void EightSubTitle();

  bool breaking() const { return unlinkChain; }
  float angle() const { return localRotation; }
  bool swingingDown() const { return rotTrigger; }  // from + to -
  float opacity() const { return alpha.opacity; }
  float sinceBreak() const { return minorTimeDelay; }

 private:
  bool rotTrigger = true;
  float localRotation = 0;
  bool unlinkChain = false;
  Interaction::Fader alpha;  // the chains' opacity
  float minorTimeDelay = 0;
};

// Registers KickGlove and WrenchBallHandler; src/devices/register.cpp calls it with the others.
void RegisterGloves(Registry& r);
