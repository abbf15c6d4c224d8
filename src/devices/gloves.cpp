#include "devices/gloves.h"

#include <algorithm>
#include <cmath>

#include "devices/interaction.h"
#include "level/tags.h"
#include "platform/registry.h"
#include "platform/render.h"

namespace {

constexpr float kKickWindow = 0.2f;  // seconds a tap keeps the glove kicking
constexpr float kLineDelay = 2;      // the wrench ball's lines, after its creation
constexpr float kChainsGone = 0.1f;  // the chains go at this opacity or below
constexpr float kPushDelay = 0.5f;   // the loose ball is pushed and detached from then on
constexpr Vec2 kBallPush{3, 0};

// Plays the animator's current state on from where it stands: a swing under way goes on, and
// an animator that was off starts where it was left.
void PlayCurrentState(Animator& a) {
  if (!a.controller) return;
  const AnimState* state = a.controller->FindState(a.currentState());
  if (!state) return;
  float at = a.normalizedTime();
  at = state->clip.loop ? at - std::floor(at) : std::min(at, 1.0f);
  a.Play(a.currentState(), at);
}

}  // namespace

// ---- kick glove ----------------------------------------------------------------------------

void KickGlove::Start() {
  anim = GetComponentInParent<Animator>();
  if (anim) anim->SetEnabled(false);
  kickHappen = false;
  aud = GetComponent<AudioSource>();
}

void KickGlove::OnMouseEnter() {
  Interaction::HoverEnter();
}

void KickGlove::OnMouseExit() {
  Interaction::HoverExit();
}

void KickGlove::OnMouseDown() {
  if (!Interaction::GameRunning()) return;
  if (anim) {
    anim->SetEnabled(true);  // and it stays on
    PlayCurrentState(*anim);
  }
  // Every tap opens the window again, but the first pending close still ends it.
  kickHappen = true;
  Invoke("ResetKick", kKickWindow);
  Interaction::PlayFx(aud.get());
}

void KickGlove::ResetKick() {
  kickHappen = false;
}

void KickGlove::OnCollisionEnter2D(const Collision2D& c) {
  if (!kickHappen || !c.gameObject) return;
  Rigidbody2D* body = c.rigidbody;
  if (!body) return;
  // One continuous force for the next physics step, on this contact only.
  if (c.gameObject->CompareTag(Tags::Stars))
    body->AddForce(hitDirection * starKickForce);
  else if (c.gameObject->CompareTag(Tags::Player))
    body->AddForce(hitDirection * palyerKickForce);
}

// ---- wrench ball ---------------------------------------------------------------------------

void WrenchBallHandler::Start() {
  t = 0;
  rotTrigger = true;
  unlinkChain = false;
  minorTimeDelay = 0;
  alpha = {};
  if (subTitleForWrenchBall) Invoke("SubTitle", kLineDelay);
  if (subTitleforEighthLevel) Invoke("EightSubTitle", kLineDelay);
}

void WrenchBallHandler::SubTitle() {
  Interaction::PlayLine("sub_wreck", "World_3_2");
}

void WrenchBallHandler::EightSubTitle() {
  Interaction::PlayLineText("I've to choose the correct path.", "World_5_8");
}

// Hover goes on after the break, until the pivot is gone.
void WrenchBallHandler::OnMouseEnter() {
  Interaction::HoverEnter();
}

void WrenchBallHandler::OnMouseExit() {
  Interaction::HoverExit();
}

void WrenchBallHandler::OnMouseDown() {
  if (!isBreakable || !Interaction::GameRunning()) return;
  // The tap is silent: the device has no sound of its own.
  isBreakable = false;
  unlinkChain = true;
}

void WrenchBallHandler::Update() {
  if (isRotatable) RotationHandler();
  if (unlinkChain) BreakChain();
}

// Linear half swings of `speed` seconds, + to - and back. At the - end the return starts in the
// same frame; at the + end the pivot shows +d for one frame. The float sums are exact at the
// ends (d - 2d and 2d - d), so the equality tests hold.
void WrenchBallHandler::RotationHandler() {
  const float d = wrenchBallRotDist;
  if (rotTrigger) {
    t += Time::deltaTime() / speed;
    localRotation = d + (-d - d) * Mathf::Clamp01(t);
    if (localRotation != -d) {
      transform().SetRotation(localRotation);
      return;
    }
    t = 0;
    rotTrigger = false;
  }
  t += Time::deltaTime() / speed;
  localRotation = 2 * d * Mathf::Clamp01(t) - d;
  if (localRotation == d) {
    t = 0;
    rotTrigger = true;
  }
  transform().SetRotation(localRotation);
}

void WrenchBallHandler::BreakChain() {
  alpha.Step();
  // The end hangs on the list of links: with none, the pivot stays for good.
  for (auto& link : chains) {
    Interaction::SetSpriteColor(link.get(), alpha.Tint());
    if (alpha.opacity > kChainsGone) continue;
    if (link) gameObject->engine.Destroy(link.get());
    unlinkChain = false;
    Interaction::ResetCursor();
    gameObject->engine.Destroy(gameObject);
  }
  if (!wrenchBall) return;
  auto* body = wrenchBall->GetComponent<Rigidbody2D>();
  if (body) body->SetBodyType(BodyType::Dynamic);
  minorTimeDelay += Time::deltaTime();
  if (minorTimeDelay < kPushDelay) return;
  if (needForce && body) body->AddForce(kBallPush);
  // Loose from the pivot, so the ball stays when the pivot goes.
  wrenchBall->transform.SetParent(nullptr, true);
}

void RegisterGloves(Registry& r) {
  r.Add<KickGlove>("KickGlove", Order::Default)
      .Field("starKickForce", &KickGlove::starKickForce)
      .Field("palyerKickForce", &KickGlove::palyerKickForce)
      .Field("hitDirection", &KickGlove::hitDirection)
      .Method("ResetKick", &KickGlove::ResetKick)
      .Doc(
          "A spring-loaded glove. Each tap (game running) switches on and plays the Animator of "
          "the glove or its nearest parent, plays the glove's own AudioSource and opens a 0.2 s "
          "kick window. A collider that starts touching the glove inside the window gets one "
          "force: starKickForce x hitDirection for a star (tag Stars), palyerKickForce x "
          "hitDirection for the turtle (tag Player). Contacts outside the window do nothing.");
  r.Add<WrenchBallHandler>("WrenchBallHandler", Order::Default)
      .Field("wrenchBallRotDist", &WrenchBallHandler::wrenchBallRotDist)
      .Field("speed", &WrenchBallHandler::speed)
      .Field("isRotatable", &WrenchBallHandler::isRotatable)
      .Field("isBreakable", &WrenchBallHandler::isBreakable)
      .Field("wrenchBall", &WrenchBallHandler::wrenchBall)
      .Field("chains", &WrenchBallHandler::chains)
      .Field("needForce", &WrenchBallHandler::needForce)
      .Field("subTitleForWrenchBall", &WrenchBallHandler::subTitleForWrenchBall)
      .Field("subTitleforEighthLevel", &WrenchBallHandler::subTitleforEighthLevel)
      .Method("RotationHandler", &WrenchBallHandler::RotationHandler)
      .Method("BreakChain", &WrenchBallHandler::BreakChain)
      .Method("SubTitle", &WrenchBallHandler::SubTitle)
      .Method("EightSubTitle", &WrenchBallHandler::EightSubTitle)
      .Doc(
          "A wrench ball on a swinging pivot (the object that carries this). With isRotatable "
          "the pivot swings linearly between +wrenchBallRotDist and -wrenchBallRotDist degrees, "
          "speed seconds each way; all wrench balls of a level share one swing progress. One "
          "tap (game running, isBreakable) breaks the chains: the links fade by game time, the "
          "ball's body turns dynamic at once, from 0.5 s on the ball is detached (and, with "
          "needForce, pushed by (3, 0) every frame), and at opacity 0.1 the links and the pivot "
          "are removed (about 0.9 s). Needs a link to ever end. subTitleForWrenchBall and "
          "subTitleforEighthLevel speak the World_3_2 or World_5_8 line 2 s after the start.");
}
