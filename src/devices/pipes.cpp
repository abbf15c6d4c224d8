#include "devices/pipes.h"

#include <cmath>

#include "devices/interaction.h"
#include "level/result_panel.h"
#include "platform/registry.h"

namespace {

constexpr Vec2 kParkingPosition{0, -7};        // an idle stream's collider, in the stream's space
constexpr float kStreamClimbPerFrame = 0.05f;  // per frame, not per second
// Bounds of the wheel's turn, as the z of its rotation quaternion (sine of half the angle).
constexpr float kFlowTurn = -0.6f;   // about 73.7 degrees clockwise
constexpr float kSoundTurn = -0.1f;  // about 11.5 degrees clockwise

GameObject* FirstChild(GameObject* obj) {
  if (!obj || obj->transform.childCount() == 0) return nullptr;
  return obj->transform.GetChild(0)->gameObject;
}

// Raises (or lowers) the acid by dy, keeping its x and putting it at z 0.
void MoveAcid(GameObject* acid, float dy) {
  if (!acid) return;
  Vec3 p = acid->transform.position();
  acid->transform.SetPosition({p.x, p.y + dy, 0});
}

bool Shown(GameObject* obj) {
  return obj && obj->activeSelf();
}

}  // namespace

// ---- pipe switch --------------------------------------------------------------------------

void PipePathShift::Start() {
  staticAcidSpeed = speedAcidtoUp;
  leftOrright = false;
  LevelFinishHandler::triggerforAcidwater = false;
  aud = GetComponent<AudioSource>();
  defaultPosition = kParkingPosition;
  leftCollider = FirstChild(leftParticles.get());
  rightCollider = FirstChild(rightParticles.get());
  Park(leftCollider.get());
  Park(rightCollider.get());
  subTitlePlayOnce = false;
}

void PipePathShift::OnMouseEnter() {
  Interaction::HoverEnter();
}

void PipePathShift::OnMouseExit() {
  Interaction::HoverExit();
}

void PipePathShift::OnMouseDown() {
  if (!Interaction::GameRunning()) return;
  leftOrright = !leftOrright;
  Interaction::PlayFx(aud.get());
}

void PipePathShift::Update() {
  PipeChangeHandler();
  RiseAcid();
  FollowPartner();
  // The active stream's collider climbs into place; the idle one is parked at once.
  if (Shown(leftParticles.get())) SlideStream(leftCollider.get(), rightCollider.get());
  if (Shown(rightParticles.get())) SlideStream(rightCollider.get(), leftCollider.get());
}

void PipePathShift::PipeChangeHandler() {
  Interaction::SetSprite(rightImage ? rightImage->gameObject : nullptr,
                         leftOrright ? turnOn : turnOff);
  Interaction::SetSprite(leftImage ? leftImage->gameObject : nullptr,
                         leftOrright ? turnOff : turnOn);
  if (leftParticles) leftParticles->SetActive(!leftOrright);
  if (rightParticles) rightParticles->SetActive(leftOrright);
}

// The rise ignores the level-finished flag: only a result with a star stops it.
void PipePathShift::RiseAcid() {
  if (LevelFinishHandler::triggerforAcidwater || Time::timeScale() == 0) return;
  MoveAcid(acidWater.get(), speedAcidtoUp * Time::deltaTime());
}

// The partner is only read: the fast rise holds while this pipe is right and the partner left.
void PipePathShift::FollowPartner() {
  if (!multiLinePipe || !anotherPipePathShift) return;
  auto* partner = anotherPipePathShift->GetComponent<PipePathShift>();
  if (!partner) return;
  if (!leftOrright || partner->leftOrright) {
    speedAcidtoUp = staticAcidSpeed;
    return;
  }
  speedAcidtoUp = maxSpeed;
  if (subTitle && !subTitlePlayOnce) {
    Interaction::PlayLine("sub_amis", "World_4_6");
    subTitlePlayOnce = true;
  }
}

void PipePathShift::SlideStream(GameObject* active, GameObject* idle) {
  if (active) {
    Vec3 p = active->transform.localPosition();
    if (p.y < 0) active->transform.SetLocalPosition({p.x, p.y + kStreamClimbPerFrame, p.z});
  }
  Park(idle);
}

void PipePathShift::Park(GameObject* streamCollider) {
  if (streamCollider) streamCollider->transform.SetLocalPosition(Vec3(defaultPosition));
}

// ---- sail wheel ---------------------------------------------------------------------------

void SailWheel::Start() {
  defaultPos = transform().position();
  lastposY = acidWater ? acidWater->transform.position().y : 0;
  if (waterParticle) waterParticle->SetActive(false);
  turnAudio = GetComponent<AudioSource>();
  transform().SetRotation(0);
  LevelFinishHandler::triggerforAcidwater = false;
  playOnceSubtitle = false;
}

float SailWheel::turn() const {
  return std::sin(transform().rotation() * kDeg2Rad / 2);
}

void SailWheel::Update() {
  if (!Interaction::GameRunning()) return;
  transform().SetPosition(defaultPos);  // the wheel turns but does not move
  const float z = turn();
  const float step = speedAcidtoUp * Time::deltaTime();
  if (z <= kFlowTurn && !LevelFinishHandler::triggerforAcidwater) {
    if (waterParticle) waterParticle->SetActive(true);
    if (subTitle && !playOnceSubtitle) {
      Interaction::PlayLine("sub_omg", "World_4_2");
      playOnceSubtitle = true;
    }
    MoveAcid(acidWater.get(), step);
  } else {
    if (waterParticle) waterParticle->SetActive(false);
    // Sinks back towards where it started; the last step may end up to one step below.
    if (acidWater && acidWater->transform.position().y > lastposY) MoveAcid(acidWater.get(), -step);
  }
  // Restarted on every frame the wheel spends between the two bounds.
  if (z < kSoundTurn && z > kFlowTurn) Interaction::PlayFx(turnAudio.get());
}

void RegisterPipes(Registry& r) {
  r.Add<PipePathShift>("PipePathShift", Order::Default)
      .Field("acidWater", &PipePathShift::acidWater)
      .Field("speedAcidtoUp", &PipePathShift::speedAcidtoUp)
      .Field("maxSpeed", &PipePathShift::maxSpeed)
      .Field("multiLinePipe", &PipePathShift::multiLinePipe)
      .Field("anotherPipePathShift", &PipePathShift::anotherPipePathShift)
      .Field("turnOn", &PipePathShift::turnOn)
      .Field("turnOff", &PipePathShift::turnOff)
      .Field("leftImage", &PipePathShift::leftImage)
      .Field("rightImage", &PipePathShift::rightImage)
      .Field("leftParticles", &PipePathShift::leftParticles)
      .Field("rightParticles", &PipePathShift::rightParticles)
      .Field("subTitle", &PipePathShift::subTitle)
      .Method("PipeChangeHandler", &PipePathShift::PipeChangeHandler)
      .Doc(
          "A pipe switch: each tap swaps the active outlet (left at the start). The active "
          "outlet shows turnOn and its stream is shown; the stream's first child, its collider, "
          "climbs 0.05 a frame from local y -7 to 0 while the idle one is parked at -7. "
          "acidWater rises by speedAcidtoUp units a second until a result with a star is shown; "
          "with multiLinePipe, at maxSpeed while this pipe is right and its partner "
          "(anotherPipePathShift) left. subTitle speaks the World_4_6 line once, when that "
          "fast rise first starts.");
  r.Add<SailWheel>("SailWheel", Order::Default)
      .Field("waterParticle", &SailWheel::waterParticle)
      .Field("acidWater", &SailWheel::acidWater)
      .Field("speedAcidtoUp", &SailWheel::speedAcidtoUp)
      .Field("subTitle", &SailWheel::subTitle)
      .Doc(
          "A wheel turned by the level's physics; it is held at its start position and only "
          "turns. Turned at least about 73.7 degrees clockwise, its waterParticle runs and "
          "acidWater rises by speedAcidtoUp units a second (until a result with a star is "
          "shown); otherwise the water stops and the acid sinks back to its starting height. "
          "Between about 11.5 and 73.7 degrees clockwise its own sound restarts every frame. "
          "subTitle speaks the World_4_2 line the first time the water runs.");
}
