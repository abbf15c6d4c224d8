// The flying magnifying glass and its remote. While switched on, the glass travels back and forth
// between two markers; moving or not, it focuses a sun ray straight down and keeps an object
// (the hot spot) where the ray lands. The remote is not tapped: the turtle walking into it
// switches the glass on or off, and anything harmful reaching it wrecks it for good.
#pragma once

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

class Registry;

class FlyingMagGlass : public Component {
 public:
  bool flyOrStop = false;    // the glass travels; switched by the remote
  Ptr<GameObject> magGlass;  // the glass that moves, in the markers' local space
  Ptr<GameObject> posA;
  Ptr<GameObject> posB;
  float speed = 5;           // seconds for one leg
  Ptr<GameObject> sunRay;    // where the ray starts; carries the LineRenderer that draws it
  Ptr<GameObject> obstacle;  // kept where the ray lands
  bool subTitle = false;     // the World_7_1 line, 1.5 s after the start

  // Direction of the current leg (true: posA to posB) and its progress, one pair for every
  // glass of the level; both set back whenever a glass is created.
  static inline bool trigger = true;
  static inline float t = 0;

  void Start() override;
  void Update() override;

  void SubTitleCall();
  // Casts the ray down and places its line and the obstacle; runs every frame.
  void SunRays();

 private:
  void Travel();

  Ptr<LineRenderer> line;
};

class FlyingMagGlassRemote : public Component {
 public:
  Ptr<FlyingMagGlass> flyingMag;
  Ptr<SpriteRenderer> signal;  // the signal light
  Color green{0, 1, 0, 1};
  Color red{1, 0, 0, 1};
  SpriteRef wholeRemote;    // the remote's own look while it works
  SpriteRef damagedRemote;  // and once it is wrecked
  Ptr<GameObject> sparks;   // with a sound source; shown when the remote is wrecked

  void Start() override;
  void OnTriggerEnter2D(Collider2D& other) override;

 private:
  void Switch();
  void Wreck();

  Ptr<AudioSource> aud;
};

// Registers FlyingMagGlass and FlyingMagGlassRemote; src/devices/register.cpp calls it.
void RegisterMagGlass(Registry& r);
