// The ghost box: a haunted box that lets a ghost out when the turtle passes it. The ghost glides
// from its lair toward the turtle and reaches it ghostSpeed seconds after it came out, unless
// the turtle escapes first: holding all three stars banishes it for good; collecting the
// flipper cell after the box opened sends it away to a mirrored lair and makes every later
// chase three times slower. While it chases, the chase backdrop layer turns and the music is
// silenced in every frame. Harm comes from the ghost's own collider (tag "Obstacle").
#pragma once

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

class Registry;
class TurtleController;

class GhostBox : public Component {
 public:
  // Level data.
  Ptr<GameObject> g_box_circle;     // the disc that turns all the time
  Prefab triggerAnimationObject;    // puff, on the box when it opens and on the turtle at the end
  Ptr<GameObject> ghostPos;         // the lair: where each chase starts
  float ghostSpeed = 5;             // seconds from the lair to the turtle; tripled when sent away
  bool subTitle = false;            // the scary line when the box opens
  bool lastSubTitle = false;        // the quiet line at start; ACH_12 when the ghost is banished
  bool fifthLevelSubTitle = false;  // the path line at start

  // Run time.
  Ptr<GameObject> bg;         // the chase backdrop layer: child 5 of "Background"
  Ptr<GameObject> bg_rotate;  // its first child, turning while the ghost is out
  float countDown = 0;        // frames since the box first opened; never reset
  bool ghostTrigger = false;  // the ghost is out and chasing
  Ptr<GameObject> ghost;
  Ptr<GameObject> turtlePos;
  float lerpTime = 0;  // chase progress, 0 to 1; never reset
  Ptr<Animator> ghostAnim;
  Ptr<TurtleController> controller;
  float anotherCount = 0;    // frames since the turtle died
  bool flipCollect = false;  // the flipper-cell escape is used up (or was never open)
  Vec3 secondaryGhostPos{};

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;

  // One frame of the chase.
  void Ghost();
  void SubTitle();
  void LastSubTitleCall();
  void FiveSubTitle();

 private:
  void ShowLayer(bool on);
  void PuffOnTurtle();
  Vec3 TurtleAt() const;
};

// Registers GhostBox.
void RegisterGhost(Registry& r);
