#include "devices/frog.h"

#include <cstdint>

#include "devices/interaction.h"
#include "platform/input.h"
#include "platform/registry.h"

namespace {

constexpr Vec3 kTongueRest{0.35f, 0, 0};
constexpr float kArrived = 1e-10f;  // squared distance: within 0.00001 of the target
const char* const kOnTouch = "onTouch";

constexpr int kTapsToBreak = 3;
constexpr int kFadePerTap = 50;
constexpr float kIceRemoval = 0.3f;  // seconds after the breaking tap

// Where the primary pointer went down this frame, in screen pixels: a new touch counts as the
// button. False on a frame without such a press.
bool PressedThisFrame(Vec3& screen) {
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch touch = Input::GetTouch(i);
    if (touch.phase != TouchPhase::Began) continue;
    screen = touch.position;
    return true;
  }
  if (!Input::GetMouseButtonDown(0)) return false;
  screen = Input::mousePosition();
  return true;
}

}  // namespace

// ---- frog ----------------------------------------------------------------------------------

void FrogBehaviour::Start() {
  isMouseDown = false;
  if (Target) {
    const Vec3 target = Target->transform.localPosition();
    endPos = {target.x, target.y};
  }
  t = 0;
  startPos = {kTongueRest.x, kTongueRest.y};
}

void FrogBehaviour::OnMouseEnter() {
  Interaction::HoverEnter();
}

void FrogBehaviour::OnMouseExit() {
  Interaction::HoverExit();
}

void FrogBehaviour::Update() {
  RayCastClick();
  FrogDo();
  if (lineRenderer && tongue) lineRenderer->SetPosition(1, tongue->transform.localPosition());
}

// No game-running test: a press while paused starts a shot that moves once the game runs.
void FrogBehaviour::RayCastClick() {
  Vec3 screen;
  if (!PressedThisFrame(screen)) return;
  Camera* camera = Camera::main();
  if (!camera) return;
  const Vec3 world = camera->ScreenToWorldPoint(screen);
  RaycastHit2D hit = Physics2D::Raycast({world.x, world.y}, Vec2::Zero(), 0);
  if (!hit) {
    isMouseDown = false;  // halts a shot where it is, "onTouch" left on
    return;
  }
  if (hit.collider->gameObject->name == matchName) isMouseDown = true;
}

void FrogBehaviour::FrogDo() {
  if (!isMouseDown || !tongue) return;
  t += Time::deltaTime() * speed;
  const Vec2 tip = startPos + (endPos - startPos) * Mathf::Clamp01(t);
  tongue->transform.SetLocalPosition({tip.x, tip.y, 0});
  if (animController) animController->SetBool(kOnTouch, true);
  if (frogAudio && !frogAudio->isPlaying()) Interaction::PlayFx(frogAudio.get());
  if ((tip - endPos).SqrLength() >= kArrived) return;
  // At the target: the tongue is back at once.
  tongue->transform.SetLocalPosition(kTongueRest);
  t = 0;
  if (animController) animController->SetBool(kOnTouch, false);
  isMouseDown = false;
}

// ---- frozen star ---------------------------------------------------------------------------

void FrozenStar::Start() {
  if (star) {
    startAnim = star->GetComponent<Animator>();
    starRig = star->GetComponent<Rigidbody2D>();
    starCol = star->GetComponent<CircleCollider2D>();
  }
  // The star hangs motionless in the ice and cannot be collected.
  if (startAnim) startAnim->SetEnabled(false);
  if (starRig) {
    starRig->SetBodyType(BodyType::Kinematic);
    starRig->SetSimulated(false);
  }
  if (starCol) starCol->SetEnabled(false);
  sprite = GetComponent<SpriteRenderer>();
  breakAudio = GetComponent<AudioSource>();
  clickCount = 0;
  alpha = 255;
  if (subTitle) Invoke("LateSubTitleCallNoNo", 4);
  if (subTitleForStar) Invoke("FindAWaySubTitle", 1.5f);
}

void FrozenStar::LateSubTitleCallNoNo() {
  Interaction::PlayLine("sub_notyou", "World_8_2");
}

void FrozenStar::FindAWaySubTitle() {
  Interaction::PlayLine("sub_star", "World_8_7");
}

void FrozenStar::OnMouseEnter() {
  Interaction::HoverEnter();
}

void FrozenStar::OnMouseExit() {
  Interaction::HoverExit();
}

// Repeatable: taps after the third (the ice goes 0.3 s later) dim it further and free nothing
// new.
void FrozenStar::OnMouseDown() {
  if (!Interaction::GameRunning()) return;
  ++clickCount;
  alpha -= kFadePerTap;
  // The opacity is read as a byte, as the tint takes it.
  const float a = static_cast<uint8_t>(alpha) / 255.0f;
  if (sprite) sprite->color = {1, 1, 1, a};
  if (breakAnim) breakAnim->Play();
  Interaction::PlayFx(breakAudio.get());
  if (clickCount >= kTapsToBreak && star) FreeStar();
}

void FrozenStar::FreeStar() {
  if (startAnim) startAnim->SetEnabled(true);
  if (starRig) {
    starRig->SetBodyType(BodyType::Dynamic);
    starRig->SetSimulated(true);
  }
  if (starCol) starCol->SetEnabled(true);
  // Under the ice's parent, so the star stays when the ice goes.
  star->transform.SetParent(transform().parent(), true);
  Interaction::ResetCursor();
  gameObject->engine.Destroy(gameObject, kIceRemoval);
}

void RegisterFrogs(Registry& r) {
  r.Add<FrogBehaviour>("FrogBehaviour", Order::Default)
      .Field("Target", &FrogBehaviour::Target)
      .Field("tongue", &FrogBehaviour::tongue)
      .Field("lineRenderer", &FrogBehaviour::lineRenderer)
      .Field("animController", &FrogBehaviour::animController)
      .Field("speed", &FrogBehaviour::speed)
      .Field("frogAudio", &FrogBehaviour::frogAudio)
      .Field("matchName", &FrogBehaviour::matchName)
      .Method("RayCastClick", &FrogBehaviour::RayCastClick)
      .Method("FrogDo", &FrogBehaviour::FrogDo)
      .Doc(
          "A frog that shoots its tongue. On a frame where the pointer goes down (mouse or a new "
          "touch; even while paused), the collider under it decides: one whose object is named "
          "matchName starts a shot, another does nothing, none at all halts a shot where it is. "
          "A shot moves the tongue tip from (0.35, 0) to Target's local position in 1 / speed s "
          "of game time with the bool onTouch on and frogAudio playing, then snaps it back. "
          "Point 1 of lineRenderer follows the tip's local position.");
  r.Add<FrozenStar>("FrozenStar", Order::Default)
      .Field("star", &FrozenStar::star)
      .Field("breakAnim", &FrozenStar::breakAnim)
      .Field("subTitle", &FrozenStar::subTitle)
      .Field("subTitleForStar", &FrozenStar::subTitleForStar)
      .Method("LateSubTitleCallNoNo", &FrozenStar::LateSubTitleCallNoNo)
      .Method("FindAWaySubTitle", &FrozenStar::FindAWaySubTitle)
      .Doc(
          "A block of ice holding a star: the star's animation, body and circle collider are off "
          "until the third tap. Each tap (game running) lowers the ice's opacity by 50 of 255, "
          "plays breakAnim and the ice's own AudioSource; the third frees the star (moved under "
          "the ice's parent) and removes the ice 0.3 s later. subTitle speaks the World_8_2 line "
          "4 s after the start, subTitleForStar the World_8_7 line after 1.5 s.");
}
