/*
 * Drives four independent level objects: one burns down under a ray, one is smashed by a ball, one
 * bobs when bumped and one crumbles when landed on. The burning and the crumbling work alike: a
 * physics callback raises a flag, and Update reads it every frame and advances a health or time
 * value until removal is requested. The skeleton and the bobbing block act straight from their
 * callbacks; the skeleton's Update matters only once the turtle is dead, and a routine ends the
 * bob. The classes share no state, but the skeleton keeps a mark in the settings that outlasts its
 * level.
 */
#include "hazards/cactus.h"

#include <algorithm>

#include "core/player_data.h"
#include "core/settings_keys.h"
#include "hazards/hazard_common.h"
#include "level/tags.h"
#include "platform/registry.h"
#include "platform/settings.h"

namespace {

// Serves both as the starting health and as the divisor in Shade, so an unharmed cactus is drawn
// at full white.
constexpr float kFullHealth = 100;
// Recovery adds uneven frame steps that would hardly ever land on exactly 100, so passing this
// value counts as healed.
constexpr float kRecoveredAt = 99;
constexpr float kBurningBelow = 40;
// Frames, not seconds, decide how long the fire lasts: an emitter set to 60 is out after 20
// burning frames at any frame rate.
constexpr float kFireFadePerFrame = 3;  // particles per second, each burning frame
constexpr float kCactusRemoveDelay = 0.2f;
constexpr float kCactusLineDelay = 1.5f;
constexpr float kBallRisePerFrame = 0.05f;
constexpr float kBallRemoveDelay = 1.5f;
constexpr float kBobTime = 0.5f;
constexpr float kFliesLineDelay = 0.5f;
constexpr float kTileBreakTime = 1.2f;

// "SkeltonDestroy": which of the two counted skeletons was smashed first.
constexpr int kLevelEightFirst = 1;
// Both marks are written to the player's settings, so changing either number would misread marks
// that were saved earlier.
constexpr int kLevelNineFirst = 2;

}  // namespace

// ---- cactus ---------------------------------------------------------------------------------

void CatctusHandler::Start() {
  catctusHealth = kFullHealth;
  sunRayHit = false;
  if (fireParticle) {
    fireParticle->SetActive(false);
    fireAudio = fireParticle->GetComponent<AudioSource>();
  }
  if (subTitle) Invoke("LateSubTitleCall", kCactusLineDelay);
}

void CatctusHandler::LateSubTitleCall() {
  Hazard::PlayLine("sub_cactus", "World_7_6");
}

void CatctusHandler::OnTriggerEnter2D(Collider2D& other) {
  // Only the flag changes here; the drying itself runs in Update for as long as the flag stays up.
  if (other.gameObject->CompareTag(Tags::HealthDebit)) sunRayHit = true;
}

void CatctusHandler::OnTriggerExit2D(Collider2D& other) {
  if (other.gameObject->CompareTag(Tags::HealthDebit)) sunRayHit = false;
}

void CatctusHandler::Update() {
  // Drying and recovery exclude each other within a frame, so the two rates are never mixed.
  if (sunRayHit) {
    HealthDetection();
    return;
  }
  Recover();
}

void CatctusHandler::Shade() {
  // Health 40 gives a grey of 0.4 in all three channels; alpha stays 1, so the cactus darkens
  // without turning transparent.
  float h = catctusHealth / kFullHealth;
  if (auto* sprite = GetComponent<SpriteRenderer>()) sprite->color = {h, h, h, 1};
}

// Runs once per frame under the ray, in two stages. With detectionSpeed 10 the health falls from
// 100 to 40 in 6 seconds and the sprite only darkens; below 40 each further frame also feeds the
// fire and lowers its emission. Removal hangs on the emission rate and not on health reaching 0,
// so a cactus without fireParticle, or without an emitter in it, darkens but is not removed.
void CatctusHandler::HealthDetection() {
  catctusHealth -= Time::deltaTime() * detectionSpeed;
  Shade();
  if (catctusHealth >= kBurningBelow || !fireParticle) return;
  fireParticle->SetActive(true);
  // This line is reached on every burning frame, so the sound must be left alone while it plays or
  // it would restart each time.
  Hazard::PlaySound(fireAudio.get(), Hazard::Play::UnlessPlaying);
  auto* fire = fireParticle->GetComponentInChildren<ParticleSystem>();
  if (!fire) return;
  // The emitter cannot emit a negative rate: it stops at 0, which is when the fire is out.
  fire->rateOverTime = std::max(0.0f, fire->rateOverTime - kFireFadePerFrame);
  // Every burning frame before the rate reaches 0 ends here; what follows runs only once the fire
  // is out.
  if (fire->rateOverTime > 0) return;
  if (isLevelSeven) Hazard::Unlock(PlayerData::AchIDs::ACH_14);
  Hazard::RemoveAfter(gameObject, kCactusRemoveDelay);
}

// The fire, once shown, stays as it is while the cactus recovers.
void CatctusHandler::Recover() {
  // With detectionSpeed 10 the health climbs by 20 per second, so a cactus dried to 60 needs about
  // 2 seconds. The emitter's rate is not raised again: a second burning goes on from where the
  // first one stopped fading.
  if (catctusHealth > kRecoveredAt) return;
  catctusHealth += Time::deltaTime() * detectionSpeed * 2;
  Shade();
  if (catctusHealth > kRecoveredAt) catctusHealth = kFullHealth;
}

// ---- cemetery skeleton ----------------------------------------------------------------------

void CemeterySkeleton::Start() {
  animController = GetComponent<Animator>();
  skltnHead = GetComponent<CircleCollider2D>();
  // The head collider stays off until the turtle comes within reach, when OnTriggerEnter2D
  // switches it on.
  if (skltnHead) skltnHead->SetEnabled(false);
  SetLayer(SortingLayers::Platforms);
  if (wrenchBall) chainSound = wrenchBall->GetComponent<AudioSource>();
  subTitleForOnce = false;
}

void CemeterySkeleton::SetLayer(std::string_view layer) {
  if (overlayOrder) overlayOrder->sortingLayerName = std::string(layer);
}

void CemeterySkeleton::OnTriggerEnter2D(Collider2D& other) {
  if (!other.gameObject->CompareTag(Tags::PlayerCol)) return;
  if (animController) animController->SetBool("gotIt", true);
  if (skltnHead) skltnHead->SetEnabled(true);
  // The overlay moves to the turtle's layer for the grab; Smashed puts it back on the platforms'
  // layer.
  SetLayer(SortingLayers::Player);
  Hazard::PlaySound(findTurtle.get());
  if (subTitle && !subTitleForOnce) {
    Hazard::PlayLine("sub_bone", "World_5_1");
    subTitleForOnce = true;
  }
}

void CemeterySkeleton::OnCollisionEnter2D(const Collision2D& c) {
  GameObject* other = c.gameObject;
  if (!other || !other->CompareTag(Tags::Obstacle)) return;
  // The tag covers obstacles in general, so the name picks out the ball. Once the turtle is dead a
  // contact no longer counts, because Update is then lifting the ball away.
  if (other->name != Names::CemeteryWrenchBall || Hazard::TurtleDead()) return;
  Smashed(other);
}

// Takes the ball from the contact, not from wrenchBall, so a skeleton with no wrenchBall set can
// be smashed as well.
void CemeterySkeleton::Smashed(GameObject* ball) {
  if (animController) animController->SetTrigger("dead");
  Hazard::RemoveAfter(ball, 0);
  SetLayer(SortingLayers::Platforms);
  // The grabbing sound is cut off first so that it does not run on under the breaking bone.
  if (findTurtle && findTurtle->isPlaying()) findTurtle->Stop();
  Hazard::PlaySound(brokenBone.get());
  CountForAchievement();
}

// Each counted skeleton stands in its own level: the first one smashed leaves its mark, the
// other one then finds the other mark and unlocks the achievement.
void CemeterySkeleton::CountForAchievement() const {
  // Asked separately so that a missing key counts as "nothing smashed yet", whatever GetInt
  // returns for it.
  const bool has = PlayerPrefs::HasKey(SKELTON_DESTROY);
  const int mark = PlayerPrefs::GetInt(SKELTON_DESTROY);
  if (isLevelEight) {
    // Smashing the same skeleton again just rewrites its own mark. Example: level eight first
    // stores 1; replaying it finds 1 and stores 1; level nine then finds 1, which is not its own
    // 2, and unlocks. The mark is left in place after the unlock.
    if (!has || mark == kLevelEightFirst)
      PlayerPrefs::SetInt(SKELTON_DESTROY, kLevelEightFirst);
    else if (mark == kLevelNineFirst)
      Hazard::Unlock(PlayerData::AchIDs::ACH_11);
    return;
  }
  // Skeletons with neither flag set leave the settings untouched.
  if (!isLevelNine) return;
  if (!has || mark == kLevelNineFirst)
    PlayerPrefs::SetInt(SKELTON_DESTROY, kLevelNineFirst);
  else if (mark == kLevelEightFirst)
    Hazard::Unlock(PlayerData::AchIDs::ACH_11);
}

void CemeterySkeleton::Update() {
  if (Hazard::TurtleDead() && wrenchBall) HaulBallAway();
}

void CemeterySkeleton::HaulBallAway() {
  Hazard::PlaySound(chainSound.get(), Hazard::Play::UnlessPlaying);
  Vec3 p = wrenchBall->transform.position();
  // The step is per frame, not per second: at 60 frames per second the ball climbs 3 units a
  // second, about 4.5 before it goes. Its z is set to 0 on the way.
  wrenchBall->transform.SetPosition({p.x, p.y + kBallRisePerFrame, 0});
  // Asked again every frame; the first request decides when it goes.
  Hazard::RemoveAfter(wrenchBall.get(), kBallRemoveDelay);
}

// ---- kicker ---------------------------------------------------------------------------------

void Kicker::Start() {
  anim = GetComponent<Animator>();
  aud = GetComponent<AudioSource>();
  turnOffSubTitleRepeat = false;
}

// The turtle bumps in with any of its colliders; its body sits on the object tagged "Player".
bool Kicker::ByTurtle(const Collision2D& c) {
  if (c.gameObject && c.gameObject->CompareTag(Tags::Player)) return true;
  // The collider that was hit may sit on a child with another tag, so the body it belongs to is
  // checked as well.
  return c.rigidbody && c.rigidbody->gameObject->CompareTag(Tags::Player);
}

void Kicker::OnCollisionEnter2D(const Collision2D& c) {
  if (!ByTurtle(c)) return;
  AnimController(kBobTime);
  Hazard::PlaySound(aud.get());
  if (subTitle && !turnOffSubTitleRepeat) {
    Invoke("SubTitleCaller", kFliesLineDelay);
    // Raised when the line is scheduled, not when it is spoken, so a second bump within the half
    // second cannot queue it twice.
    turnOffSubTitleRepeat = true;
  }
}

void Kicker::AnimController(float time) {
  gameObject->engine.StartRoutine(this, Bob(time));
}

// Overlapping bumps each run their own sequence; the first to end clears the flag.
Routine Kicker::Bob(float time) {
  if (anim) anim->SetBool("upsanddown", true);
  // With bumps at 0 and 0.3 seconds the flag drops at 0.5, although the second routine runs until
  // 0.8.
  co_await WaitSeconds(time);
  if (anim) anim->SetBool("upsanddown", false);
}

void Kicker::SubTitleCaller() {
  Hazard::PlayLine("sub_flies", "World_7_3");
}

// ---- breakable tile -------------------------------------------------------------------------

void BreakableTitle::Start() {
  isTurtleOn = false;
  isStrongThingOn = false;
  if (destroyAnim) destroyAnim->SetActive(false);
  value = 0;
  crackAudio = GetComponent<AudioSource>();
}

void BreakableTitle::OnTriggerEnter2D(Collider2D& other) {
  if (other.gameObject->CompareTag(Tags::PlayerCol)) {
    Hazard::PlaySound(crackAudio.get());
    isTurtleOn = true;
    // Spoken at every landing, not only the first.
    if (breakSubTitle) Hazard::PlayLine("sub_fast", "World_3_3");
  }
  // Checked even when the turtle's tag already matched. Names are compared whole, so an object
  // whose name differs by a suffix does not count.
  for (const std::string& name : objectNames) {
    if (name != other.gameObject->name) continue;
    Hazard::PlaySound(crackAudio.get());
    isStrongThingOn = true;
  }
}

void BreakableTitle::Update() {
  DestroyingPlatform();
}

// Once started the break runs on, whether or not anything is still on the tile.
void BreakableTitle::DestroyingPlatform() {
  // No callback lowers these flags again, which is what keeps the break going after the turtle has
  // left.
  if (!isTurtleOn && !isStrongThingOn) return;
  if (destroyAnim) destroyAnim->SetActive(true);
  if (lastPlatform) Hazard::Unlock(PlayerData::AchIDs::ACH_07);
  // Time adds up only from the first landing, and later landings do not reset it. At 50 frames per
  // second the tile goes after about 60 frames.
  value += Time::deltaTime();
  if (value > kTileBreakTime) Hazard::RemoveAfter(gameObject, 0);
}

// ---- registration ---------------------------------------------------------------------------

void RegisterCactus(Registry& r) {
  // The name given to Method for the spoken line is the same string that Start passes to Invoke,
  // so a rename has to change both; the same goes for SubTitleCaller below.
  r.Add<CatctusHandler>("CatctusHandler", Order::Default)
      .Field("detectionSpeed", &CatctusHandler::detectionSpeed)
      .Field("fireParticle", &CatctusHandler::fireParticle)
      .Field("subTitle", &CatctusHandler::subTitle)
      .Field("isLevelSeven", &CatctusHandler::isLevelSeven)
      .Method("HealthDetection", &CatctusHandler::HealthDetection)
      .Method("LateSubTitleCall", &CatctusHandler::LateSubTitleCall)
      .Doc(
          "A cactus that stays until it burns down. While a \"HealthDebit\" collider is in its "
          "trigger its health (100 at start) falls by detectionSpeed per second and its sprite "
          "darkens to that share of white; below 40 the fireParticle child is shown and heard "
          "and its emitter loses 3 particles per second each frame; when the rate reaches 0 "
          "the cactus is removed 0.2 s later (isLevelSeven: ACH_14). Away from the ray it "
          "recovers to 100 at twice detectionSpeed. subTitle speaks the cactus line 1.5 s "
          "after the start.");
  r.Add<CemeterySkeleton>("CemeterySkeleton", Order::Default)
      .Field("overlayOrder", &CemeterySkeleton::overlayOrder)
      .Field("brokenBone", &CemeterySkeleton::brokenBone)
      .Field("findTurtle", &CemeterySkeleton::findTurtle)
      .Field("wrenchBall", &CemeterySkeleton::wrenchBall)
      .Field("subTitle", &CemeterySkeleton::subTitle)
      .Field("isLevelEight", &CemeterySkeleton::isLevelEight)
      .Field("isLevelNine", &CemeterySkeleton::isLevelNine)
      .Doc(
          "A skeleton that grabs at the turtle: the turtle's \"PlayerCol\" in its trigger sets "
          "gotIt, switches its head's circle collider on, moves overlayOrder to the \"Player\" "
          "layer and plays findTurtle (subTitle: the bone line, once). A body contact with the "
          "\"Obstacle\" named \"Cemetery_WrenchBall\" while the turtle lives smashes it: "
          "trigger dead, the ball is removed, brokenBone plays. isLevelEight / isLevelNine "
          "mark the two skeletons whose smashing, in either order, unlocks ACH_11 (settings "
          "key SkeltonDestroy). When the turtle dies, wrenchBall rises 0.05 per frame with "
          "its own sound and is removed 1.5 s later.");
  r.Add<Kicker>("Kicker", Order::Default)
      .Field("subTitle", &Kicker::subTitle)
      .Method("AnimController", &Kicker::AnimController)
      .Method("SubTitleCaller", &Kicker::SubTitleCaller)
      .Doc(
          "A bouncy block: each body contact of the turtle (\"Player\") sets upsanddown for "
          "0.5 s and plays its own sound. subTitle speaks the flies line 0.5 s after the first "
          "bump.");
  r.Add<BreakableTitle>("BreakableTitle", Order::Default)
      .Field("objectNames", &BreakableTitle::objectNames)
      .Field("destroyAnim", &BreakableTitle::destroyAnim)
      .Field("breakSubTitle", &BreakableTitle::breakSubTitle)
      .Field("lastPlatform", &BreakableTitle::lastPlatform)
      .Method("DestroyingPlatform", &BreakableTitle::DestroyingPlatform)
      .Doc(
          "A tile that crumbles 1.2 s after the turtle's \"PlayerCol\", or an object whose name "
          "is in objectNames, enters its trigger: it cracks (its own sound), shows destroyAnim "
          "and is removed, whatever is on it by then. breakSubTitle speaks the fast line at "
          "every landing of the turtle; lastPlatform unlocks ACH_07 once it starts to break.");
}
