// The frog and the frozen star. A frog shoots its tongue at a fixed target when the player
// presses on it; a press on empty space halts a shot in flight. A frozen star is a block of ice
// holding one of the level's stars: three taps break the ice and the star falls free.
#pragma once

#include <string>

#include "devices/interaction.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

class Registry;

class FrogBehaviour : public Component {
 public:
  Ptr<GameObject> Target;          // its local position at the start is where the tongue goes
  Ptr<GameObject> tongue;          // the tongue tip that moves, in the same space as Target
  Ptr<LineRenderer> lineRenderer;  // the drawn tongue: point 1 follows the tip
  Ptr<Animator> animController;    // with the bool "onTouch"
  float speed = 1;                 // shot progress per second: a shot takes 1 / speed s
  Ptr<AudioSource> frogAudio;
  std::string matchName;  // the object a press must hit to fire the frog

  void Start() override;
  void Update() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;

  // Press detection: on a frame where the pointer goes down, what lies under it starts, leaves
  // or halts the shot.
  void RayCastClick();
  // One frame of a shot.
  void FrogDo();

  bool shooting() const { return isMouseDown; }
  float progress() const { return t; }

 private:
  Vec2 startPos{0.35f, 0};  // the tip's rest position
  Vec2 endPos{};
  float t = 0;
  bool isMouseDown = false;
};

class FrozenStar : public Component {
 public:
  Ptr<GameObject> star;           // tagged Stars, with a body, a circle collider and an animation
  Ptr<ParticleSystem> breakAnim;  // plays on every accepted tap
  bool subTitle = false;          // the World_8_2 line, 4 s after the start
  bool subTitleForStar = false;   // the World_8_7 line, 1.5 s after the start

  void Start() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;

  void LateSubTitleCallNoNo();
  void FindAWaySubTitle();

  int taps() const { return clickCount; }
  int opacity() const { return alpha; }

 private:
  void FreeStar();

  Ptr<Animator> startAnim;
  Ptr<Rigidbody2D> starRig;
  Ptr<CircleCollider2D> starCol;
  Ptr<SpriteRenderer> sprite;
  Ptr<AudioSource> breakAudio;
  int clickCount = 0;
  int alpha = 255;  // the ice's opacity, 0 to 255
};

// Registers FrogBehaviour and FrozenStar; src/devices/register.cpp calls it with the others.
void RegisterFrogs(Registry& r);
