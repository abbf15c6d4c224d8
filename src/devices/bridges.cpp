/*
 * A tap only arms the device: OnMouseDown sets detectTouch, and Update then carries the fade frame
 * by frame until the opacity is gone and the plank is released. Start looks up the sound and the
 * tap collider that both later use.
 */
#include "devices/bridges.h"

#include "devices/interaction.h"
#include "devices/register.h"
#include "platform/registry.h"

using Interaction::Speed;

void WoodenBridge::Start() {
  clickAudio = GetComponent<AudioSource>();
  if (bridgeWoodCollider) bridgeWoodCollider->SetEnabled(false);
  boxCollider = GetComponent<BoxCollider2D>();
  if (boxCollider) boxCollider->SetEnabled(true);
}

// The bridge reacts only at the normal game speed of exactly 1.
void WoodenBridge::OnMouseEnter() {
  Interaction::HoverEnter(Speed::ExactlyOne);
}

void WoodenBridge::OnMouseExit() {
  Interaction::HoverExit(Speed::ExactlyOne);
}

void WoodenBridge::OnMouseDown() {
  if (!Interaction::GameRunning(Speed::ExactlyOne)) return;
  // No once-only flag: a tap during the fade only plays the sound again.
  detectTouch = true;
  Interaction::PlayFx(clickAudio.get());
  if (bridgeWoodCollider) bridgeWoodCollider->SetEnabled(true);
}

void WoodenBridge::Update() {
  if (!detectTouch) return;
  // Stepped once a frame, outside the loop, so the ant hills share one opacity however many there
  // are.
  alpha.Step();
  for (auto& hill : AntHills) {
    if (!hill) continue;
    Interaction::SetSpriteColor(hill.get(), alpha.Tint());
    if (!alpha.Gone()) continue;
    hill->SetActive(false);
    if (bridge)
      if (auto* body = bridge->GetComponent<Rigidbody2D>()) body->SetBodyType(BodyType::Dynamic);
    Interaction::ResetCursor();
    // Clearing the flag does not leave the loop: with three hills, the first ends the fade and the
    // other two are still hidden in this same pass.
    detectTouch = false;
    // Left on, it would let a later tap set detectTouch again and repeat the release.
    if (boxCollider) boxCollider->SetEnabled(false);
  }
}

void RegisterBridges(Registry& r) {
  r.Add<WoodenBridge>("WoodenBridge", Order::Default)
      .Field("bridge", &WoodenBridge::bridge)
      .Field("AntHills", &WoodenBridge::AntHills)
      .Field("bridgeWoodCollider", &WoodenBridge::bridgeWoodCollider)
      .Doc(
          "A plank held by ant hills. Tapped at the normal game speed, the ant hills fade "
          "(about 0.9 s), then vanish; the plank's body becomes dynamic and the device's own "
          "box collider, its tap target, is switched off. bridgeWoodCollider is off until the "
          "tap. Needs at least one ant hill to ever release the plank.");
}
