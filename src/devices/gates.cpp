/*
 * Slides the doors of a set of gates after one tap on a lever. Start puts the lever in its unused
 * state and sets the two end positions; the tap sets mouseClicked, and from then on Update moves
 * the doors until the shared progress t reaches 1. That flag also turns off hover and further
 * taps, and only Start clears it.
 */
#include "devices/gates.h"

#include "devices/interaction.h"
#include "devices/register.h"
#include "platform/registry.h"
#include "platform/render.h"

namespace {
// Seconds the doors take when the lever moves a single gate; n gates take this / n.
constexpr float kSingleGateSeconds = 3;
// Half of a door's slide: it runs between local y 0.376 and -0.376, 0.752 in all.
constexpr float kDoorTravel = 0.376f;
}  // namespace

void GateController::Start() {
  mouseClicked = false;
  if (controller) Interaction::SetSprite(controller.get(), baseHandle);
  t = 0;
  startPos = {0, kDoorTravel};
  endPos = {0, -kDoorTravel};
  if (highlightCircle) highlightCircle->SetActive(true);
  aud = GetComponent<AudioSource>();
  if (subTitle) Invoke("LateSubTitle", 1.5f);
}

void GateController::LateSubTitle() {
  Interaction::PlayLine("sub_puzzle", "World_6_9");
}

void GateController::OnMouseEnter() {
  if (!mouseClicked) Interaction::HoverEnter();
}

void GateController::OnMouseExit() {
  if (!mouseClicked) Interaction::HoverExit();
}

void GateController::OnMouseDown() {
  // A tap while paused or after the level has finished is dropped before the flag is set, so it
  // does not use up the lever.
  if (mouseClicked || !Interaction::GameRunning()) return;
  mouseClicked = true;
  if (controller) Interaction::SetSprite(controller.get(), triggeredHandle);
  if (highlightCircle) highlightCircle->SetActive(false);
  Interaction::PlayFx(aud.get());
}

// Null when gateParent is unset, has too few children, or the gate has no second child; Update
// then skips that door.
Transform* GateController::Door(int gate) const {
  if (!gateParent || gate >= gateParent->transform.childCount()) return nullptr;
  Transform* g = gateParent->transform.GetChild(gate);
  return g->childCount() > 1 ? g->GetChild(1) : nullptr;
}

void GateController::Update() {
  if (!mouseClicked || t >= 1) return;
  // Progress is shared by the doors and grows once per gate, so n gates finish in 3 / n s and
  // each later door of the list is one step further on within a frame.
  for (int i = 0; i < static_cast<int>(isGateOpened.size()); ++i) {
    // Counted even for a gate without a door, so the speed depends on the list's length alone.
    t += Time::deltaTime() / kSingleGateSeconds;
    float s = Mathf::Clamp01(t);
    Vec2 a = isGateOpened[i] ? startPos : endPos;
    Vec2 b = isGateOpened[i] ? endPos : startPos;
    // At s = 0.25 an open gate's door is at y 0.376 - 0.752 * 0.25 = 0.188. Both ends have x 0, so
    // the door's local x becomes 0.
    if (Transform* door = Door(i)) door->SetLocalPosition(Vec3(a + (b - a) * s));
  }
}

void RegisterGates(Registry& r) {
  r.Add<GateController>("GateController", Order::Default)
      .Field("controller", &GateController::controller)
      .Field("highlightCircle", &GateController::highlightCircle)
      .Field("baseHandle", &GateController::baseHandle)
      .Field("triggeredHandle", &GateController::triggeredHandle)
      .Field("isGateOpened", &GateController::isGateOpened)
      .Field("gateParent", &GateController::gateParent)
      .Field("subTitle", &GateController::subTitle)
      .Method("LateSubTitle", &GateController::LateSubTitle)
      .Doc(
          "A lever that, tapped once, slides the doors of its gates: child i of gateParent is "
          "gate i and child 1 of a gate is its door. isGateOpened[i] true: the door goes from "
          "local y 0.376 down to -0.376; false: up. One gate takes 3 s, n gates 3 / n s.");
}
