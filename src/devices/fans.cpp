#include "devices/fans.h"

#include "devices/interaction.h"
#include "level/tags.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/registry.h"

namespace {
constexpr float kDegreesPerFrame = 3;  // the blades turn per frame, not per second
constexpr float kFlowAtRest = 0.5f;
const char* const kFlowParameter = "SpeedMultiplier";
}  // namespace

void FanController::Start() {
  turnOnFan = false;
  SetFlow(kFlowAtRest);
  gameObject->tag = Tags::Untagged;
  if (subTitle) Interaction::PlayLine("sub_smell", "World_4_1");
}

void FanController::OnMouseEnter() {
  Interaction::HoverEnter();
}

void FanController::OnMouseExit() {
  Interaction::HoverExit();
}

void FanController::OnMouseDown() {
  if (!Interaction::GameRunning()) return;
  turnOnFan = !turnOnFan;  // the tap itself is silent; the running fan sounds
}

void FanController::Update() {
  if (turnOnFan) {
    FanRotate();
    // Deadly even while paused: only the turning and the push stop with the game.
    gameObject->tag = Tags::FireObject;
    return;
  }
  if (fanSound) fanSound->Stop();
  gameObject->tag = Tags::Untagged;
}

void FanController::FanRotate() {
  if (!Interaction::GameRunning()) return;
  if (fan) fan->transform.Rotate(kDegreesPerFrame);
  if (movablePlatform) {
    if (auto* body = movablePlatform->GetComponent<Rigidbody2D>())
      body->AddForce({speed * Time::deltaTime(), 0});
    // The flow is not set back when the fan stops.
    SetFlow(speed > 0 ? -1.0f : 1.0f);
  }
  // Restarted whenever it has ended, so the sound repeats while the fan runs.
  if (fanSound && !fanSound->isPlaying()) Interaction::PlayFx(fanSound.get());
}

void FanController::SetFlow(float multiplier) {
  if (!acidWater4Anim) return;
  if (auto* anim = acidWater4Anim->GetComponent<Animator>())
    anim->SetFloat(kFlowParameter, multiplier);
}

void RegisterFans(Registry& r) {
  r.Add<FanController>("FanController", Order::Default)
      .Field("fan", &FanController::fan)
      .Field("movablePlatform", &FanController::movablePlatform)
      .Field("speed", &FanController::speed)
      .Field("acidWater4Anim", &FanController::acidWater4Anim)
      .Field("fanSound", &FanController::fanSound)
      .Field("subTitle", &FanController::subTitle)
      .Method("FanRotate", &FanController::FanRotate)
      .Doc(
          "A fan switched on and off by taps. While it runs, its blades (fan) turn 3 degrees a "
          "frame, movablePlatform gets a force of speed x frame time along +x (negative speed "
          "pushes left), the acid's SpeedMultiplier becomes -1 (speed > 0) or 1, fanSound "
          "repeats and the fan's own object is tagged FireObject, deadly to the turtle; it stays "
          "deadly while paused. subTitle speaks the World_4_1 line at the start.");
}
