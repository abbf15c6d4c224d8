#include "devices/webs.h"

#include "level/tags.h"
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/registry.h"

namespace {

void SetAnimationSpeed(GameObject* obj, float speed) {
  if (!obj) return;
  if (auto* animator = obj->GetComponent<Animator>()) animator->speed = speed;
}

// Where the player's finger or held mouse button is, in screen pixels: the most recent touch,
// else the mouse while its button is held. False when neither is down.
bool HeldPointer(Vec3& screen) {
  const int touches = Input::touchCount();
  if (touches > 0) {
    screen = Input::GetTouch(touches - 1).position;
    return true;
  }
  if (!Input::GetMouseButton(0)) return false;
  screen = Input::mousePosition();
  return true;
}

// The physics rebuilds a shape only when its transform changes, so a new offset is marked.
void MoveOffset(BoxCollider2D& collider, Vec2 offset) {
  if (collider.offset == offset) return;
  collider.offset = offset;
  collider.needsRebuild = true;
}

}  // namespace

// ---- spider web ----------------------------------------------------------------------------

void SpiderWeb::Start() {
  thisSprite = GetComponent<SpriteRenderer>();
  webSound = GetComponent<AudioSource>();
  webName = gameObject->name;
  gotHit = false;
}

void SpiderWeb::OnMouseEnter() {
  Interaction::HoverEnter();
}

void SpiderWeb::OnMouseExit() {
  Interaction::HoverExit();
}

void SpiderWeb::Update() {
  if (gotHit) UpdateColor();
  PointerQuery();
}

void SpiderWeb::UpdateColor() {
  alpha -= Time::deltaTime();
  if (star) {
    if (auto* body = star->GetComponent<Rigidbody2D>()) body->SetSimulated(true);
    SetAnimationSpeed(star.get(), 1);
  }
  // The test reads the alpha set on the previous frame, so the web lasts one frame past 0.1.
  if (thisSprite && thisSprite->color.a > 0.1f) {
    thisSprite->color = {1, 1, 1, alpha};
    return;
  }
  Interaction::ResetCursor();
  gameObject->engine.Destroy(gameObject);
}

// The web asks where the pointer is held instead of waiting for a tap, so that a finger held
// still on it or slid onto it from elsewhere cuts it.
void SpiderWeb::PointerQuery() {
  Vec3 screen;
  if (!HeldPointer(screen)) return;
  Camera* camera = Camera::main();
  if (!camera) return;
  const Vec3 world = camera->ScreenToWorldPoint(screen);
  RaycastHit2D hit = Physics2D::Raycast({world.x, world.y}, Vec2::Zero(), 0);
  if (hit && hit.collider->gameObject->name == webName) MouseClick();
}

void SpiderWeb::MouseClick() {
  if (!Interaction::GameRunning()) return;
  // No once-only flag: while the pointer stays on the web this runs every frame.
  if (platform) platform->SetEnabled(false);
  gotHit = true;
  Interaction::PlayFx(webSound.get());
}

void SpiderWeb::OnTriggerEnter2D(Collider2D& other) {
  GameObject* obj = other.gameObject;
  if (!obj->CompareTag(Tags::Stars)) return;
  star = obj;
  SetAnimationSpeed(obj, 0);
  if (auto* body = obj->GetComponent<Rigidbody2D>()) body->SetSimulated(false);
}

// ---- web catcher ---------------------------------------------------------------------------

void SpiderWebCatcher::Start() {
  thread = GetComponent<LineRenderer>();
  if (thread && thread->positionCount() < 2) thread->SetPositionCount(2);
  if (platform) startPos = platform->transform.localPosition().y;
  SetAnimationSpeed(star.get(), 0);
  webFx = GetComponent<AudioSource>();
  // The star hangs where the catcher puts it until the web is cut.
  if (star)
    if (auto* body = star->GetComponent<Rigidbody2D>()) gameObject->engine.Destroy(body);
  t = 0;
}

void SpiderWebCatcher::Update() {
  DrawThread();
  FollowPlatform();
  if (isTriggered) MovePlatform();
  if (secondClick) Fade();
}

void SpiderWebCatcher::DrawThread() {
  if (!thread || !platform) return;
  const Vec3 top = transform().position();
  const Vec3 end = platform->transform.position();
  thread->SetPosition(0, {top.x, top.y + 0.5f, 0});
  thread->SetPosition(1, {end.x, end.y, 0});
}

void SpiderWebCatcher::FollowPlatform() {
  if (!platform) return;
  const float y = platform->transform.localPosition().y;
  if (bxCol) MoveOffset(*bxCol, {bxCol->offset.x, y + 4});
  if (!star) return;
  const float x = star->transform.localPosition().x;
  star->transform.SetLocalPosition({x, platform->transform.position().y, 0});
}

void SpiderWebCatcher::MovePlatform() {
  // The fixed step length, although this runs once per frame: the move takes
  // 1 / (speed x step length) frames whatever the frame time.
  t += speed * Time::fixedDeltaTime();
  if (!platform) return;
  const float s = Mathf::Clamp01(t);
  platform->transform.SetLocalPosition({0, startPos + (endPos - startPos) * s, 0});
  // An exact comparison: a move whose arithmetic does not land on endPos shows no bypass.
  if (platform->transform.localPosition().y == endPos && isBridgeSkipReq && bridgeSkip)
    bridgeSkip->SetActive(true);
}

void SpiderWebCatcher::Fade() {
  alpha.Step(3);
  Interaction::SetSpriteColor(gameObject, alpha.Tint());
  if (Transform* ring = transform().Find(Names::HighlightCircle))
    Interaction::SetSpriteColor(ring->gameObject, alpha.Tint());
  if (!alpha.Gone()) return;
  if (star) {
    SetAnimationSpeed(star.get(), 1);
    star->AddComponent<Rigidbody2D>();  // a fresh dynamic body: the star falls
  }
  if (isBridgeSkipReq && bridgeSkip) bridgeSkip->SetActive(false);
  Interaction::ResetCursor();
  gameObject->engine.Destroy(gameObject);
}

void SpiderWebCatcher::OnMouseEnter() {
  Interaction::HoverEnter();
}

void SpiderWebCatcher::OnMouseExit() {
  Interaction::HoverExit();
}

void SpiderWebCatcher::OnMouseDown() {
  if (!Interaction::GameRunning(Interaction::Speed::ExactlyOne)) return;
  Interaction::PlayFx(webFx.get());
  if (count == 0) {
    isTriggered = true;
    count = 1;
    return;
  }
  // The second tap cuts the web whether or not the platform has arrived; later taps only
  // play the sound until the catcher is gone.
  ++count;
  if (count >= 2 && isTriggered) secondClick = true;
}

// Listed objects cut the web without a tap and whatever the game state; a name listed twice
// acts twice.
void SpiderWebCatcher::OnTriggerEnter2D(Collider2D& other) {
  for (const auto& name : collisionName) {
    if (name != other.gameObject->name) continue;
    if (SubTitleCall) Interaction::PlayLineText("You made the wrong choice", "World_1_4");
    Interaction::PlayFx(webFx.get());
    secondClick = true;
  }
}

void SpiderWebCatcher::TurtleOnPlatform() {
  isBridgeSkipReq = false;
}

void RegisterSpiderWebs(Registry& r) {
  r.Add<SpiderWeb>("SpiderWeb", Order::Default)
      .Field("platform", &SpiderWeb::platform)
      .Method("MouseClick", &SpiderWeb::MouseClick)
      .Method("UpdateColor", &SpiderWeb::UpdateColor)
      .Doc(
          "A sheet of web. A star (tag Stars) entering its trigger hangs still in it, its "
          "animation frozen. Holding or sliding a finger or the mouse button onto the web cuts "
          "it while the game runs: platform is switched off, the sound plays (again on every "
          "frame the pointer stays) and the web fades over about 0.9 s, releasing the star at "
          "once, then removes itself. Webs are matched by object name: every web named like "
          "the touched one is cut. The touch goes to the first collider under the pointer, so "
          "keep other colliders off the web.");
  r.Add<SpiderWebCatcher>("SpiderWebCatcher", Order::Default)
      .Field("platform", &SpiderWebCatcher::platform)
      .Field("endPos", &SpiderWebCatcher::endPos)
      .Field("speed", &SpiderWebCatcher::speed)
      .Field("star", &SpiderWebCatcher::star)
      .Field("bxCol", &SpiderWebCatcher::bxCol)
      .Field("collisionName", &SpiderWebCatcher::collisionName)
      .Field("SubTitleCall", &SpiderWebCatcher::SubTitleCall)
      .Field("bridgeSkip", &SpiderWebCatcher::bridgeSkip)
      .Field("isBridgeSkipReq", &SpiderWebCatcher::isBridgeSkipReq)
      .Method("TurtleOnPlatform", &SpiderWebCatcher::TurtleOnPlatform)
      .Doc(
          "A web on a thread holding a platform and a star. Taps count only at game speed 1. "
          "The first tap moves the platform (a child) from its local y to endPos, taking "
          "1 / (speed x 0.02) frames; on arrival at exactly endPos bridgeSkip is shown while "
          "isBridgeSkipReq holds. The second tap cuts the web: the catcher fades (about "
          "0.23 s), the star gets a dynamic body and falls, bridgeSkip is hidden again unless "
          "the turtle has reached the trigger AdvancedTrickedCollider (which clears "
          "isBridgeSkipReq), and the catcher removes itself with its children. Objects named "
          "in collisionName that enter its trigger cut it at once, with the remark line when "
          "SubTitleCall is set. Keep star and bridgeSkip outside the catcher; name the catcher "
          "SpiderWebCatcher where the level has AdvancedTrickedCollider.");
}
