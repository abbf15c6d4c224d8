#include "devices/stones.h"

#include "devices/interaction.h"
#include "devices/register.h"
#include "platform/physics.h"
#include "platform/registry.h"

void StoneFall::OnMouseEnter() {
  Interaction::HoverEnter();
}

void StoneFall::OnMouseExit() {
  Interaction::HoverExit();
}

void StoneFall::OnMouseDown() {
  if (!Interaction::GameRunning() || !stone) return;
  // The copy carries what the template holds at this moment.
  if (auto* body = stone->GetComponent<Rigidbody2D>()) body->SetMass(mass);
  Interaction::SetSpriteColor(stone.get(), instantiateObjColor.ToColor());
  Transform& here = transform();
  GameObject* copy = gameObject->engine.Instantiate(stone.get(), here.position(), here.rotation());
  // A template kept hidden in the level gives hidden copies; a dropped stone is always shown.
  if (copy && !copy->activeSelf()) copy->SetActive(true);
  Interaction::PlayFx(audio4stone.get());
}

void RegisterStones(Registry& r) {
  r.Add<StoneFall>("StoneFall", Order::Default)
      .Field("stone", &StoneFall::stone)
      .Field("mass", &StoneFall::mass)
      .Field("instantiateObjColor", &StoneFall::instantiateObjColor)
      .Field("audio4stone", &StoneFall::audio4stone)
      .Doc(
          "A stone dropper: each tap gives the stone template the mass and the tint "
          "(0..255 per channel), then drops a copy at the dropper's position and rotation. "
          "The template may be kept hidden in the level; copies are shown.");
}
