#include "devices/flippers.h"

#include "core/app_manager.h"
#include "devices/interaction.h"
#include "level/tags.h"
#include "level/turtle.h"
#include "platform/registry.h"
#include "platform/render.h"

namespace {

bool EffectsOn() {
  return AppManager::manager && AppManager::manager->FXSound();
}

void HideSprite(GameObject* obj) {
  if (!obj) return;
  if (auto* sprite = obj->GetComponent<SpriteRenderer>()) sprite->SetEnabled(false);
}

// Arrival at a path point: within 0.00001, that is a squared distance below 1e-10.
bool Arrived(Vec3 a, Vec3 b) {
  const Vec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

}  // namespace

// ---- flipper cell --------------------------------------------------------------------------

void FlipperCell::Start() {
  ifPlayingRequestFromOutside = false;
  t = 0;
  time = 0;
  collectAudio = GetComponent<AudioSource>();
  if (flipperCollider) flipperCollider->name = std::string(Names::NoFlipper);
  upWard = true;
  if (worldClimateSubTitle) Interaction::PlayLine("sub_rain", "World_2_1a");
  if (flyingSubTitle) Interaction::PlayLine("sub_fly", "World_2_3");
}

void FlipperCell::Update() {
  if (Interaction::GameRunning()) Fly();
}

void FlipperCell::Fly() {
  if (!isFlying && !ifPlayingRequestFromOutside) return;
  // The beat clock runs on the physics step length, once per frame.
  time += Time::fixedDeltaTime();
  if (upWard)
    Rise();
  else
    Descend();
}

// Rising leg: the wings open from 0 to flyRotate over one beat and snap shut in one frame.
void FlipperCell::Rise() {
  const float b = Mathf::Clamp01(time * wingFlySpeed);
  if (rotation == flyRotate) {
    rotation = flyRotate + (0 - flyRotate) * b;
    time = 0;
  } else {
    rotation = flyRotate * b;
  }
  SetWings(rotation);
  t += Time::deltaTime() / speed;
  transform().SetLocalPosition(pos_A + (pos_B - pos_A) * Mathf::Clamp01(t));
  if (!Arrived(transform().localPosition(), pos_B)) return;
  t = 0;
  upWard = false;
}

// Descending leg, wings folded. Arrival is tested against pos_A, so a requested cell that
// does not fly back from pos_C stays hovering there.
void FlipperCell::Descend() {
  SetWings(0);
  const Vec3 target = ifPlayingRequestFromOutside ? pos_C : pos_A;
  if (needtoflybackfromposC) pos_A = pos_C;
  t += Time::deltaTime() / speed;
  transform().SetLocalPosition(pos_B + (target - pos_B) * Mathf::Clamp01(t));
  if (!Arrived(transform().localPosition(), pos_A)) return;
  t = 0;
  upWard = true;
}

void FlipperCell::SetWings(float degrees) {
  if (leftWing) leftWing->transform.SetRotation(degrees);
  if (rightWing) rightWing->transform.SetRotation(-degrees);
}

// Each test stands on its own: one object can raise several of them.
void FlipperCell::OnTriggerEnter2D(Collider2D& other) {
  GameObject* obj = other.gameObject;
  if (obj->CompareTag(Tags::Player)) Collect();
  if (obj->name == Names::CemeteryWrenchBall) {
    gameObject->engine.Destroy(obj);
    ifPlayingRequestFromOutside = true;
  }
  if (obj->CompareTag(Tags::HealthDebit)) ifPlayingRequestFromOutside = true;
  if (obj->CompareTag(Tags::Stars)) ifPlayingRequestFromOutside = true;
  if (obj->CompareTag(Tags::OutBox)) gameObject->engine.Destroy(gameObject);
}

// The turtle counts the cell and turns at the gate by its own rules; the cell hides, opens
// the gate and goes a second later.
void FlipperCell::Collect() {
  HideSprite(gameObject);
  HideSprite(leftWing.get());
  HideSprite(rightWing.get());
  if (flipperCollider) flipperCollider->name = std::string(Names::Flipper);
  if (collectAudio && !collectAudio->isPlaying()) Interaction::PlayFx(collectAudio.get());
  gameObject->engine.Destroy(gameObject, 1);
}

// ---- portal --------------------------------------------------------------------------------

void PortalHandler::Start() {
  if (GameObject* turtle = gameObject->engine.FindWithTag(Tags::Player))
    player = turtle->GetComponent<TurtleController>();
  portalAudio = GetComponent<AudioSource>();
  if (portalAudio) portalAudio->SetEnabled(false);
  platformWalk = GetComponent<BoxCollider2D>();
}

void PortalHandler::Update() {
  if (!player) return;  // the turtle belongs to the screen; without it there is no progress
  if (player->starCount == 3) trigger = true;
  const std::string& role = gameObject->name;
  if (role == Names::PortalExit && !trigger) {
    t = 0;
    PortalWorkFlow(false);
  } else if (role == Names::PortalEntry && trigger) {
    // Only these three: the shadows and other particles keep what the last open frame left.
    if (platformWalk) platformWalk->SetEnabled(false);
    if (maskObj) maskObj->SetActive(false);
    if (!particleColors.empty() && particleColors[0]) particleColors[0]->SetActive(false);
  } else if (role == Names::PortalFlip && !player->flipperCellCollect) {
    t = 0;
    PortalWorkFlow(false);
  } else {
    PortalWorkFlow(true);
  }
}

void PortalHandler::PortalWorkFlow(bool active) {
  for (auto& shadow : shadows)
    if (shadow) shadow->SetActive(active);
  for (auto& particles : particleColors)
    if (particles) particles->SetActive(active);
  if (maskObj) maskObj->SetActive(active);
  // With effect sounds off the hum keeps its state: it is never switched on.
  if (EffectsOn() && portalAudio) portalAudio->SetEnabled(active);
  // The fade advances once per shadow, so n shadows fade in over 1 / n s.
  for (auto& shadow : shadows) {
    t += Time::deltaTime();
    const float s = Mathf::Clamp01(t);
    const Color c{EntryColor.r * s, EntryColor.g * s, EntryColor.b * s, EntryColor.a * s};
    Interaction::SetSpriteColor(shadow.get(), c);
  }
  for (auto& particles : particleColors) {
    if (!particles) continue;
    auto* system = particles->GetComponent<ParticleSystem>();
    if (!system) continue;
    if (particles->name == Names::OuterWave)
      system->startColor = {EntryColor.r, EntryColor.g, EntryColor.b, 0.2f};
    else if (particles->name == Names::Impression || particles->name == Names::Portal)
      system->startColor = EntryColor;
  }
}

void RegisterFlippers(Registry& r) {
  r.Add<FlipperCell>("FlipperCell", Order::Default)
      .Field("isFlying", &FlipperCell::isFlying)
      .Field("leftWing", &FlipperCell::leftWing)
      .Field("rightWing", &FlipperCell::rightWing)
      .Field("flyRotate", &FlipperCell::flyRotate)
      .Field("wingFlySpeed", &FlipperCell::wingFlySpeed)
      .Field("pos_A", &FlipperCell::pos_A)
      .Field("pos_B", &FlipperCell::pos_B)
      .Field("pos_C", &FlipperCell::pos_C)
      .Field("needtoflybackfromposC", &FlipperCell::needtoflybackfromposC)
      .Field("speed", &FlipperCell::speed)
      .Field("flipperCollider", &FlipperCell::flipperCollider)
      .Field("worldClimateSubTitle", &FlipperCell::worldClimateSubTitle)
      .Field("flyingSubTitle", &FlipperCell::flyingSubTitle)
      .Method("Fly", &FlipperCell::Fly)
      .Doc(
          "A winged pick-up. While isFlying (or once a star, a HealthDebit area or the "
          "Cemetery_WrenchBall has touched any cell) it shuttles from pos_A up to pos_B and "
          "back, speed seconds a leg, beating its wings on the way up; the cells of a level "
          "share one leg progress. After such a request it descends to pos_C instead: with "
          "needtoflybackfromposC it then shuttles between pos_C and pos_B, otherwise it stays "
          "at pos_C. Names flipperCollider NoFlipper at the start and Flipper once the turtle "
          "touches the cell, which then hides and goes 1 s later; an OutBox removes it at "
          "once. Name the cell FlipperCell: the turtle counts it by that name.");
  r.Add<PortalHandler>("PortalHandler", Order::Default)
      .Field("shadows", &PortalHandler::shadows)
      .Field("particleColors", &PortalHandler::particleColors)
      .Field("maskObj", &PortalHandler::maskObj)
      .Field("EntryColor", &PortalHandler::EntryColor)
      .Method("PortalWorkFlow", &PortalHandler::PortalWorkFlow)
      .Doc(
          "A portal whose role is its object name. Portal_Exit is dark until the turtle holds "
          "three stars; Portal_Flip until it has collected a flipper cell; Portal_Entry is "
          "open until the turtle holds three stars and then loses its box collider (the "
          "platform the turtle walks on), its mask and its first particle object for good; "
          "any other name is always open. Open, the shadows fade in to EntryColor over 1 s "
          "divided by their number, the particles named OuterWave (alpha 0.2), Impression "
          "and Portal take EntryColor, and the sound source (the hum) is on while effect "
          "sounds are allowed.");
}
