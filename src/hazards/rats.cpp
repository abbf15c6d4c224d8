/*
 * Drives a patrolling rat in which one physics step moves it, casts a ray, settles health and then
 * picks the pace. Because movement runs first, an attack, turn or speed decided later in a step
 * shows in the next one. Contacts arrive separately and just lower the health and set flags, which
 * the following step acts on. Direction, health, sight, attack and death are class-wide, so what
 * happens to one rat steers the others too. Start has to run before the first step, since it
 * records the base speed and scale the rest is computed from.
 */
#include "hazards/rats.h"

#include "hazards/hazard_common.h"
#include "level/tags.h"
#include "level/turtle.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/render.h"

namespace {

constexpr float kFullHealth = 100;
// From full health, 20 fire entries reach zero (20 x 5 = 100), while a stream needs 200 stay calls
// (200 x 0.5).
constexpr float kFireDamage = 5;
constexpr float kStreamDamage = 0.5f;
constexpr float kHurtSoundAbove = 5;  // no squeak once health is this low
constexpr float kFleeFactor = 4;
constexpr float kAttackReach = 0.1f;
constexpr float kTurnMarkReach = 0.5f;
// Width of the patrol after it extends: with extendedPos.x at 8, the left end moves to 7.5.
constexpr float kExtendedWindow = 0.5f;
constexpr float kBarHeight = 1.5f;
constexpr float kStarDropHeight = 1;
constexpr float kRemoveDelay = 0.8f;
const Color kBarColor = Color32{225, 59, 54, 255}.ToColor();

// Accepts null and returns null for a childless object, so calls can be nested without a check
// between them.
GameObject* FirstChild(GameObject* obj) {
  return obj && !obj->children.empty() ? obj->children.front() : nullptr;
}

}  // namespace

// ---- creation -------------------------------------------------------------------------------

void RatController::Start() {
  // The class-wide values survive the objects that used them, so they are set again here.
  // startSpeed and ratLocalScale end up holding the values of the rat that started last.
  trigger = true;
  turtleFound = false;
  startSpeed = speed;
  attackHappening = false;
  extendCall = false;
  ratLocalScale = transform().localScale();
  iamDead = false;
  turtleHitBackSide = false;
  hurtbyAcid = false;

  if (!healthBar.empty()) CreateHealthBar();
  for (auto& star : stars)
    if (star) star->SetActive(false);
  // originalPos is taken together with the camera and stays the fixed centre of the tremble, so
  // the shake offsets never add up into a drift.
  if (!camTransform)
    if (Camera* cam = Camera::main()) {
      camTransform = cam->gameObject;
      originalPos = cam->transform().localPosition();
    }
  if (subTitle) Invoke("SubTitle", 0.8f);
  if (bigRatSubTitle) Invoke("BigRatSubTitle", 0.3f);
}

// Builds the bar from the prefab. The fill image has to be the first child of the copy's first
// child; with another layout healthIndicater stays null and the level is not drawn, though the rat
// can still die.
void RatController::CreateHealthBar() {
  Engine& engine = gameObject->engine;
  canvasObj = engine.FindWithTag(Tags::Canvas);
  GameObject* copy = engine.Instantiate(healthBar, Vec3{}, 0, nullptr);
  if (!copy) return;
  hb = copy;
  copy->transform.SetParent(canvasObj ? &canvasObj->transform : nullptr, false);
  copy->transform.SetLocalScale({1, 1, 1});
  copy->transform.SetAsFirstSibling();  // drawn beneath the rest of the canvas
  copy->SetActive(true);
  // The shared health is refilled here and nowhere else, once the copy exists.
  healthLevel = kFullHealth;
  GameObject* fill = FirstChild(FirstChild(copy));
  healthIndicater = fill ? fill->GetComponent<Image>() : nullptr;
  if (!healthIndicater) return;
  healthIndicater->color = kBarColor;
  healthIndicater->type = ImageType::Filled;  // scene data cannot name the fill type
}

void RatController::SubTitle() {
  Hazard::PlayLine("sub_redeye", "World_4_3");
}

void RatController::BigRatSubTitle() {
  Hazard::PlayLine("sub_rat", "World_4_9");
}

// ---- each physics step ----------------------------------------------------------------------

void RatController::FixedUpdate() {
  // The order matters: PaceStep comes after the ray and the health step, so it sees this step's
  // turtleFound, and the speed it sets is used by the next LeftRightMovment.
  LeftRightMovment();
  RayCastHandler();
  HealthStep();
  PaceStep();
  CameraTremble();
}

// Moves in the parent's space, the same space as posA and posB, and pins z to 0. The sign of
// scale.x decides which way the sprite faces.
void RatController::StepAlongX(float dx, Vec3 scale) {
  Vec3 p = transform().localPosition();
  transform().SetLocalPosition({p.x + dx, p.y, 0});
  transform().SetLocalScale(scale);
}

// Walks toward the current end and turns once it is reached or passed, without clamping to the
// mark. Reaching either end also clears hurtbyAcid, so a flight lasts until the next end.
void RatController::LeftRightMovment() {
  const float rightEnd = extendCall ? extendedPos.x : posB.x;
  const float d = hurtbyAcid ? speed * kFleeFactor : speed;
  auto halted = [] { return attackHappening || iamDead || Hazard::Paused(); };
  if (trigger && !halted()) {
    StepAlongX(d, {-ratLocalScale.x, ratLocalScale.y, ratLocalScale.z});
    if (transform().localPosition().x >= rightEnd) {
      trigger = false;
      hurtbyAcid = false;
    }
  }
  // The flags are read again: a turn at the right end steps back in the same physics step.
  if (!trigger && !halted()) {
    // After a turn at the right end this undoes the step just made: from 4.99 with a step of 0.02
    // and the end at 5, the rat goes to 5.01 and back to 4.99, now facing -x.
    StepAlongX(-d, ratLocalScale);
    if (transform().localPosition().x < posA.x) {
      trigger = true;
      hurtbyAcid = false;
    }
  }
}

void RatController::RayCastHandler() {
  if (rayCastPosFront) {
    Vec3 origin = rayCastPosFront->transform.position();
    Vec2 direction{trigger ? 1.0f : -1.0f, 0};
    // All hits along the line are looked at, so a collider standing before the turtle does not
    // hide it. The direction was fixed before the loop, so a turn made inside it affects the next
    // step's ray.
    for (const RaycastHit2D& hit : Physics2D::RaycastAll({origin.x, origin.y}, direction)) {
      if (!hit.collider) continue;
      GameObject* other = hit.collider->gameObject;
      if (other->CompareTag(Tags::Player)) {
        turtleFound = true;
        // extendCall guards the move of posA so it happens once; from then on LeftRightMovment
        // uses extendedPos.x as the right end.
        if (isExtendRequire && !extendCall) {
          posA.x = extendedPos.x - kExtendedWindow;
          posA.z = 0;
          extendCall = true;
        }
        if (hit.distance < kAttackReach && !Hazard::TurtleDead()) {
          if (auto* turtle = other->GetComponent<TurtleController>()) turtle->turtleSpeed = 0;
          SetAnim("Attack", true);
          attackHappening = true;
        }
      }
      if (other->name == Names::Collision && hit.distance < kTurnMarkReach) trigger = !trigger;
    }
  }
  // Set by a contact from the -x side and not cleared afterwards, so the attack is renewed at each
  // step while the turtle lives.
  if (turtleHitBackSide && !Hazard::TurtleDead()) {
    SetAnim("Attack", true);
    attackHappening = true;
    transform().SetLocalScale(ratLocalScale);  // faces -x, toward the turtle
  }
  // Comes last so that it overrides a sighting made by the ray in this same step. Clearing
  // attackHappening lets the rats walk again from the next step.
  if (Hazard::TurtleDead()) {
    SetAnim("Attack", false);
    turtleFound = false;
    attackHappening = false;
  }
}

void RatController::HealthStep() {
  if (healthBar.empty()) return;
  Vec3 p = transform().position();
  // The first child is moved, not the copy itself, which stays where the canvas placed it. A
  // missing bar passes through FirstChild as null.
  if (GameObject* bar = FirstChild(hb.get()))
    bar->transform.SetPosition({p.x, p.y + kBarHeight, 0});
  if (healthIndicater) healthIndicater->fillAmount = healthLevel / kFullHealth;
  // Tests for zero or less because a hit can overshoot: 0.5 left minus 5 for fire gives -4.5.
  if (healthLevel <= 0) DeathStep();
}

// Not latched: runs at every physics step until the rat is removed.
void RatController::DeathStep() {
  // iamDead is class-wide and halts the walking of all rats, including those without a bar.
  iamDead = true;
  if (hb) hb->SetActive(false);
  Engine& engine = gameObject->engine;
  Vec3 p = transform().position();
  if (!deadParticle.empty()) engine.Instantiate(deadParticle, p, 0, &transform());
  SetAnim("isDead", true);
  for (auto& star : stars) {
    if (!star) continue;
    // As this repeats, the stars are put back above the rat and pushed again at each step; the
    // sideways push is random and the upward one is 5.
    star->transform.SetPosition({p.x, p.y + kStarDropHeight, 0});
    if (auto* body = star->GetComponent<Rigidbody2D>())
      body->AddForce({static_cast<float>(Random::Range(-5, 5)), 5});
    star->SetActive(true);
  }
  Hazard::Unlock(PlayerData::AchIDs::ACH_10);
  Hazard::PlaySound(dead.get(), Hazard::Play::UnlessPlaying);
  Hazard::RemoveAfter(gameObject, kRemoveDelay);
}

void RatController::PaceStep() {
  float animSpeed = 1;
  if (turtleFound && !hurtbyAcid) {
    speed = startSpeed * turtleFindSpeed;
    animSpeed = 3;
  } else if (turtleFound || !hurtbyAcid) {
    speed = startSpeed;
  } else {
    animSpeed = 3;  // fleeing unseen: the step stays as it is
  }
  if (animController) animController->SetFloat("Speed", animSpeed);
}

void RatController::CameraTremble() {
  if (!camTransform || !shakeRequired) return;
  shakeAmount = hurtbyAcid ? 0.02f : 0.01f;
  // Writes the whole local position, so any other local move of the camera is overwritten. The
  // offset is at most shakeAmount long.
  camTransform->transform.SetLocalPosition(originalPos + Random::insideUnitSphere() * shakeAmount);
}

void RatController::SetAnim(const char* name, bool on) {
  if (animController) animController->SetBool(name, on);
}

// ---- contacts -------------------------------------------------------------------------------

void RatController::OnTriggerEnter2D(Collider2D& other) {
  GameObject* obj = other.gameObject;
  if (obj->CompareTag(Tags::Player) &&
      obj->transform.localPosition().x < transform().localPosition().x)
    turtleHitBackSide = true;
  if (obj->CompareTag(Tags::FireObject)) {
    // Checked before the damage is taken: the hit from 10 to 5 squeaks, the one from 5 to 0 is
    // silent.
    if (healthLevel > kHurtSoundAbove) Hazard::PlaySound(hurt.get());
    hurtbyAcid = true;
    healthLevel -= kFireDamage;
  }
}

// Called repeatedly during contact, hence the small damage and the UnlessPlaying request for the
// sound.
void RatController::OnTriggerStay2D(Collider2D& other) {
  if (other.gameObject->name != Names::Scrollex) return;
  if (healthLevel > kHurtSoundAbove) Hazard::PlaySound(hurt.get(), Hazard::Play::UnlessPlaying);
  hurtbyAcid = true;
  healthLevel -= kStreamDamage;
}

// ---- registration ---------------------------------------------------------------------------

void RegisterRats(Registry& r) {
  // The names given to Invoke in Start are registered here as methods; keep both spellings equal
  // when renaming. Run-time state such as turtleFound is not listed as a field.
  r.Add<RatController>("RatController", Order::Default)
      .Field("posA", &RatController::posA)
      .Field("posB", &RatController::posB)
      .Field("extendedPos", &RatController::extendedPos)
      .Field("isExtendRequire", &RatController::isExtendRequire)
      .Field("healthBar", &RatController::healthBar)
      .Field("speed", &RatController::speed)
      .Field("turtleFindSpeed", &RatController::turtleFindSpeed)
      .Field("animController", &RatController::animController)
      .Field("rayCastPosFront", &RatController::rayCastPosFront)
      .Field("hurt", &RatController::hurt)
      .Field("dead", &RatController::dead)
      .Field("stars", &RatController::stars)
      .Field("deadParticle", &RatController::deadParticle)
      .Field("shakeRequired", &RatController::shakeRequired)
      .Field("subTitle", &RatController::subTitle)
      .Field("bigRatSubTitle", &RatController::bigRatSubTitle)
      .Method("LeftRightMovment", &RatController::LeftRightMovment)
      .Method("RayCastHandler", &RatController::RayCastHandler)
      .Method("SubTitle", &RatController::SubTitle)
      .Method("BigRatSubTitle", &RatController::BigRatSubTitle)
      .Doc(
          "A rat that paces between the local x of posA and posB (extendedPos.x once the "
          "patrol has extended), speed units per physics step, and looks ahead from "
          "rayCastPosFront. Seeing the turtle it runs at speed times turtleFindSpeed; within "
          "0.1 it stops the turtle and attacks. A \"Collision\" object within 0.5 ahead turns "
          "it. Fire (-5 on entry) and a \"Scrollex\" stream (-0.5 a step) hurt it; with a "
          "healthBar it dies at 0, drops its stars and grants ACH_10. All rats of a level "
          "share direction, health, sight and attack. The sprite faces -x at the rat's own "
          "scale. subTitle speaks the red-eye line after 0.8 s, bigRatSubTitle the big-rat "
          "line after 0.3 s.");
}
