// The stone dropper: every tap drops one more stone, a copy of the level's stone template with
// the level's mass and tint.
#pragma once

#include "platform/audio.h"
#include "platform/engine.h"

class StoneFall : public Component {
 public:
  Ptr<GameObject> stone;          // the template each tap copies (body and sprite)
  float mass = 1;                 // given to the template before each copy
  Color32 instantiateObjColor{};  // tint given to the template before each copy
  Ptr<AudioSource> audio4stone;

  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;
};
