/*
 * Launches projectiles and removes them again. The arrow and hay launchers work on repeating
 * timers, the plant on its animation; each makes a copy and pushes it once through its rigid body.
 * From then on the copy looks after itself: contacts change its state, and a hit, a timer or a
 * position limit removes it. Arrow and hay ball still depend on their launcher: the arrow gets its
 * direction and skip window from it before its own start, and the ball measures its end from its
 * parent's position.
 */
#include "hazards/projectiles.h"

#include <array>
#include <cmath>
#include <string_view>

#include "hazards/hazard_common.h"
#include "level/tags.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/render.h"
#include "platform/resources.h"

namespace {

constexpr float kArrowSkipWindow = 0.1f;
constexpr float kFadeStep = 3;    // alpha units per frame
constexpr float kFadeGone = 30;   // removed below this alpha
constexpr float kArrowEdge = 50;  // horizontal arrows go beyond x = +-50
constexpr std::array<float, 5> kPumpkinSideForces{-200, -100, 0, 100, 200};
constexpr float kPumpkinUpForce = 400;
constexpr float kPumpkinLife = 2;
constexpr float kBurstRemoveDelay = 0.3f;
constexpr int kLowestHay = -1;  // hay balls start at heights -1, 0, 1 or 2
constexpr int kHighestHay = 2;
constexpr float kHayForce = -1000;
constexpr float kHayColliderDelay = 0.5f;
constexpr float kBurnTime = 3;
constexpr const char* kDesertBallTemplate = "DesertBall";

GameObject* FirstChild(GameObject* obj) {
  return obj && !obj->children.empty() ? obj->children.front() : nullptr;
}

void Show(GameObject* obj, bool on) {
  if (obj) obj->SetActive(on);
}

// A sound source that plays on start (from its template) only while effect sounds are on.
void EnableOwnSound(GameObject* obj) {
  if (auto* source = obj->GetComponent<AudioSource>()) source->SetEnabled(Hazard::FxOn());
}

// A contact with any collider of the turtle counts as touching the turtle: its child
// collider ("PlayerCol") belongs to the body of the root tagged "Player".
bool Touches(const Collision2D& c, std::string_view tag) {
  if (c.gameObject && c.gameObject->CompareTag(tag)) return true;
  return c.rigidbody && c.rigidbody->gameObject->CompareTag(tag);
}

void Push(GameObject* obj, Vec2 force) {
  if (!obj) return;
  if (auto* body = obj->GetComponent<Rigidbody2D>()) body->AddForce(force);
}

}  // namespace

// ---- arrow shooter --------------------------------------------------------------------------

void ArrowShooter::Start() {
  InvokeRepeating("ArrowShoot", firstMove, repeatMove);
  neverRepeat = false;
}

void ArrowShooter::ArrowShoot() {
  Transform& self = transform();
  GameObject* copy = gameObject->engine.Instantiate(arrow, self.position(), self.rotation());
  if (copy) {
    Push(copy, self.up() * arrowSpeed);
    if (auto* a = copy->GetComponent<Arrow>()) {
      // sideWay must agree with the shooter's rotation, because it decides which axis the arrow
      // locks: a shooter pointing along x with sideWay false would lock x, and the push could not
      // move the arrow.
      a->arrowDirection = sideWay;
      a->collisionDetectionTime = kArrowSkipWindow;  // before the arrow's own start runs
    }
  }
  if (subTitle && !neverRepeat) {
    Hazard::PlayLine("sub_arrow", "World_6_4");
    neverRepeat = true;
  }
}

// ---- arrow ----------------------------------------------------------------------------------

void Arrow::Start() {
  Show(crack.get(), false);
  skipper = true;
  gotHit = false;
  Invoke("EnableCollider", collisionDetectionTime);
  alpha = 255;
  rb = GetComponent<Rigidbody2D>();
  if (auto* capsule = GetComponent<CapsuleCollider2D>()) capsule->SetEnabled(true);
  EnableOwnSound(gameObject);
  if (rb) {
    // lockAlong holds the axis across the flight, so gravity cannot pull a horizontal arrow down
    // and a knock cannot push a vertical one aside. The rotation lock keeps the arrow from
    // tumbling.
    int lockAlong = arrowDirection ? Constraints::FreezePositionY : Constraints::FreezePositionX;
    rb->SetConstraints(lockAlong | Constraints::FreezeRotation);
  }
}

// Ends the skip window by clearing the flag only; the capsule has been on since Start, so contacts
// inside the window are still reported.
void Arrow::EnableCollider() {
  skipper = false;
}

void Arrow::OnCollisionEnter2D(const Collision2D& c) {
  // Whatever it hits, even inside the skip window, the arrow fades; it sticks only once armed.
  if (!skipper) {
    if (Touches(c, Tags::Platform)) {
      Show(crack.get(), true);
      Hazard::SetBody(gameObject, BodyType::Static);
    } else if (Touches(c, Tags::Player)) {
      Hazard::SetBody(gameObject, BodyType::Static);
    }
  }
  // Update starts the fade from this flag. An arrow that hits inside the window keeps its body
  // type, so it can go on moving while it fades.
  gotHit = true;
}

void Arrow::Update() {
  if (gotHit) Fade();
  if (arrowDirection && std::abs(transform().position().x) > kArrowEdge)
    gameObject->engine.Destroy(gameObject);
}

// Frame-counted on purpose: the fade takes 76 frames whatever the frame rate.
void Arrow::Fade() {
  if (auto* capsule = GetComponent<CapsuleCollider2D>()) capsule->SetEnabled(false);
  alpha -= kFadeStep;
  // Alpha is scaled to the range 0 to 1, so the first fade frame gives 252 / 255, about 0.99. Red,
  // green and blue are set to full, replacing any tint the sprite had.
  Color tint{1, 1, 1, std::floor(alpha) / 255};
  if (auto* sprite = GetComponent<SpriteRenderer>()) sprite->color = tint;
  if (crack)
    if (auto* sprite = crack->GetComponent<SpriteRenderer>()) sprite->color = tint;
  // After 75 frames alpha is exactly 30, which is not below the limit; frame 76 brings 27 and
  // removes the arrow.
  if (alpha < kFadeGone) gameObject->engine.Destroy(gameObject);
}

// ---- pumpkin plant --------------------------------------------------------------------------

void PumpkinPlant::Start() {
  anmtr = GetComponent<Animator>();
  enableShoot = false;
}

void PumpkinPlant::OnTriggerEnter2D(Collider2D& other) {
  // Unlike Touches, this looks at the collider's own object only, so a child collider tagged
  // "PlayerCol" does not count.
  if (!other.gameObject->CompareTag(Tags::Player)) return;
  enableShoot = true;
  if (subTitle) Hazard::PlayLine("sub_shoot", "World_5_4");  // on every entry
}

void PumpkinPlant::OnTriggerExit2D(Collider2D& other) {
  if (other.gameObject->CompareTag(Tags::Player)) enableShoot = false;
}

void PumpkinPlant::Update() {
  // Called in frames without the turtle too, so that the animator bool goes back to false once it
  // leaves.
  Shoot(enableShoot);
}

// One pumpkin leaves in every frame in which the animation shows the launch marker.
void PumpkinPlant::Shoot(bool enable) {
  if (anmtr) anmtr->SetBool("shoot", enable);
  // The animation sets the pace: a marker shown for three frames in a row releases three pumpkins.
  if (!enable || !shootingPos || !shootingPos->activeInHierarchy()) return;
  GameObject* copy = gameObject->engine.Instantiate(pumpkin, shootingPos->transform.position(), 0);
  // The upper bound is exclusive, so the index runs from 0 to 4; index 1 gives a push of (-100,
  // 400).
  float side = kPumpkinSideForces[Random::Range(0, static_cast<int>(kPumpkinSideForces.size()))];
  Push(copy, {side, kPumpkinUpForce});
}

// ---- pumpkin --------------------------------------------------------------------------------

void Pumpkin::Start() {
  Show(FirstChild(gameObject), false);
  EnableOwnSound(gameObject);
  gameObject->engine.StartRoutine(this, AfterWhile(kPumpkinLife));
}

Routine Pumpkin::AfterWhile(float time) {
  co_await WaitSeconds(time);
  Burst();
}

void Pumpkin::OnCollisionEnter2D(const Collision2D& c) {
  if (Touches(c, Tags::Player)) Burst();
}

// Can run more than once: a touch 1.9 s after the start plans the removal for 2.2 s, and the timer
// at 2 s then shows the burst again and asks for another removal.
void Pumpkin::Burst() {
  Show(FirstChild(gameObject), true);
  Hazard::RemoveAfter(gameObject, kBurstRemoveDelay);
}

// ---- hay-ball launcher ----------------------------------------------------------------------

void DesertBallHandler::Start() {
  // Checked once here so that a missing template is reported a single time; desertBall then stays
  // empty and each timed call returns without a ball.
  if (gameObject->engine.resources->HasTemplate(kDesertBallTemplate))
    desertBall = Prefab{kDesertBallTemplate, nullptr};
  else
    Log::Error(std::string("DesertBallHandler: no template \"") + kDesertBallTemplate + "\"");
  InvokeRepeating("BallOfHay", startDelay, repeatTime);
}

void DesertBallHandler::BallOfHay() {
  // The 1 is added because the upper bound is exclusive; without it height 2 would never come up.
  int k = Random::Range(kLowestHay, kHighestHay + 1);
  if (desertBall.empty()) return;
  Transform& self = transform();
  Vec3 start{self.position().x, static_cast<float>(k), 0};
  // The ball must be the launcher's child, since DesertBall::Update reads the launcher's position
  // through parent.
  GameObject* ball = gameObject->engine.Instantiate(desertBall, start, self.rotation(), &self);
  Push(ball, {kHayForce, 0});
}

// ---- hay ball -------------------------------------------------------------------------------

void DesertBall::Start() {
  // While the collider is off, the ball can neither touch the turtle nor enter a "HealthDebit"
  // trigger, so it cannot catch fire in its first half second.
  if (auto* collider = GetComponent<Collider2D>()) collider->SetEnabled(false);
  Invoke("EnableCollider", kHayColliderDelay);
}

void DesertBall::EnableCollider() {
  if (auto* collider = GetComponent<Collider2D>()) collider->SetEnabled(true);
}

// With the launcher at x = L the ball goes once it passes x = -L.
void DesertBall::Update() {
  // A launcher at x = 12 loses its ball once the ball is below -12. At x = -12 the limit would be
  // 12 and the ball would go in its first frame, which is why the launcher needs a positive x.
  GameObject* launcher = gameObject->parent;
  if (launcher && transform().position().x < -launcher->transform.position().x)
    gameObject->engine.Destroy(gameObject);
}

void DesertBall::OnTriggerEnter2D(Collider2D& other) {
  if (!other.gameObject->CompareTag(Tags::HealthDebit)) return;
  // A ball without a child still gets the tag and the timed removal; only the picture and the
  // sound are skipped.
  GameObject* fire = FirstChild(gameObject);
  Show(fire, true);
  if (fire) Hazard::PlaySound(fire->GetComponent<AudioSource>());
  gameObject->tag = std::string(Tags::FireObject);
  Hazard::RemoveAfter(gameObject, kBurnTime);
}

// ---- registration ---------------------------------------------------------------------------

void RegisterProjectiles(Registry& r) {
  // A method started by Invoke or InvokeRepeating must be registered here under the same string,
  // or the timed call cannot find it. Shoot is also listed, though Update calls it directly.
  r.Add<ArrowShooter>("ArrowShooter", Order::Default)
      .Field("arrow", &ArrowShooter::arrow)
      .Field("firstMove", &ArrowShooter::firstMove)
      .Field("repeatMove", &ArrowShooter::repeatMove)
      .Field("arrowSpeed", &ArrowShooter::arrowSpeed)
      .Field("sideWay", &ArrowShooter::sideWay)
      .Field("subTitle", &ArrowShooter::subTitle)
      .Method("ArrowShoot", &ArrowShooter::ArrowShoot)
      .Doc(
          "Fires a copy of arrow from its own position and rotation, first after firstMove "
          "seconds and then every repeatMove seconds, pushed along its up direction with a "
          "force of arrowSpeed. sideWay makes horizontal arrows (set the rotation to 90 or "
          "-90 so that up points along x). subTitle speaks the arrow line at the first shot "
          "only.");
  r.Add<Arrow>("Arrow", Order::Default)
      .Field("crack", &Arrow::crack)
      .Field("collisionDetectionTime", &Arrow::collisionDetectionTime)
      .Field("arrowDirection", &Arrow::arrowDirection)
      .Method("EnableCollider", &Arrow::EnableCollider)
      .Doc(
          "An arrow: flies straight (rotation locked, x locked for a vertical arrow, y for a "
          "horizontal one), and on its first collision fades out over 76 frames with its "
          "capsule collider off. After the first collisionDetectionTime seconds (the shooter "
          "sets 0.1) a hit on a \"Platform\" makes it static and shows crack, and a hit on the "
          "turtle makes it static. A horizontal arrow (arrowDirection) is removed beyond "
          "x = +-50. Its AudioSource is switched on at start only with effect sounds on.");
  r.Add<PumpkinPlant>("PumpkinPlant", Order::Default)
      .Field("shootingPos", &PumpkinPlant::shootingPos)
      .Field("pumpkin", &PumpkinPlant::pumpkin)
      .Field("subTitle", &PumpkinPlant::subTitle)
      .Method("Shoot", &PumpkinPlant::Shoot)
      .Doc(
          "A plant whose trigger notices the turtle: while the turtle is inside, animator bool "
          "\"shoot\" is true, and in every frame in which the animation shows shootingPos a "
          "copy of pumpkin leaves from there with a force of (h, 400), h one of -200, -100, "
          "0, 100, 200. subTitle speaks the shooting line at every entry of the turtle.");
  r.Add<Pumpkin>("Pumpkin", Order::Default)
      .Doc(
          "A lobbed pumpkin: its first child (the burst) shows when it touches the turtle or "
          "2 s after launch, and the pumpkin goes 0.3 s later. Its AudioSource is switched on "
          "at start only with effect sounds on.");
  r.Add<DesertBallHandler>("DesertBallHandler", Order::Default)
      .Field("startDelay", &DesertBallHandler::startDelay)
      .Field("repeatTime", &DesertBallHandler::repeatTime)
      .Method("BallOfHay", &DesertBallHandler::BallOfHay)
      .Doc(
          "Rolls a copy of the template \"DesertBall\" toward -x, first after startDelay "
          "seconds and then every repeatTime seconds: the ball starts as its child at "
          "(its x, k) with k one of -1, 0, 1, 2, pushed with a force of (-1000, 0), and goes "
          "when it passes the mirrored x. Stand it at a positive x.");
  r.Add<DesertBall>("DesertBall", Order::Default)
      .Method("EnableCollider", &DesertBall::EnableCollider)
      .Doc(
          "A hay ball: its collider is off for its first 0.5 s. Rolling into a trigger tagged "
          "\"HealthDebit\" shows its first child (the fire) and plays that child's sound, "
          "tags the ball \"FireObject\" and removes it 3 s later.");
}
