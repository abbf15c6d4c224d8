/*
 * Drives the turtle from its creation to the end of the level. Contact handlers mostly set flags,
 * count stars or schedule a death, and Update turns those flags into movement, facing, sounds and
 * the health level each frame. A slow death is a delayed call that checks again, when it arrives,
 * whether the level is already over. The result panel being active is the shared sign of that, and
 * a turtleSpeed of 0 is what stops the walk.
 */
#include "level/turtle.h"

#include "core/app_manager.h"
#include "core/settings_keys.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/subtitles.h"
#include "level/tags.h"
#include "platform/random.h"
#include "platform/settings.h"

namespace {

constexpr float kNormalPace = 2;   // seconds per unit: 0.5 units per second
constexpr float kFastPace = 0.5f;  // while the speed button is held: 2 units per second
constexpr float kFastAnimSpeed = 4;
constexpr float kSkidMargin = 0.2f;
constexpr float kSkidSeconds = 5;
constexpr int kAcidDeathsCounted = 3;
constexpr int kFlippersForAchievement = 10;
constexpr int kThirstDeathsForAchievement = 3;

// The effect-sound switch; without a manager (bare unit layouts) the setting decides alone.
bool EffectSoundOn() {
  if (AppManager::manager) return AppManager::manager->FXSound();
  // A stored 0 stands for sound on.
  return PlayerPrefs::GetInt(AppManager::FX_SOUND) == 0;
}

void EnableSounds(GameObject* obj, bool on) {
  if (!obj) return;
  for (auto* s : obj->GetComponentsInChildren<AudioSource>(true)) s->SetEnabled(on);
}

// Returns null for a null object or an index out of range, so lookups can be chained through a
// layout that lacks some children.
GameObject* ChildAt(GameObject* obj, int index) {
  if (!obj || index < 0 || index >= static_cast<int>(obj->children.size())) return nullptr;
  return obj->children[index];
}

// Adds one to an int setting, starting at 1 when absent; returns the new value.
int CountUp(const std::string& key) {
  int value = PlayerPrefs::HasKey(key) ? PlayerPrefs::GetInt(key) + 1 : 1;
  PlayerPrefs::SetInt(key, value);
  return value;
}

}  // namespace

// ---- creation ------------------------------------------------------------------------------

void TurtleController::Start() {
  levelData = gameObject->engine.FindWithTag(Tags::Levels);
  // A level root scaled even slightly off 1 shrinks the turtle to 0.9 (levels are built so).
  float s = (!levelData || levelData->transform.localScale().x == 1.0f) ? 1.0f : 0.9f;
  turtleScale = {s, s, s};
  transform().SetLocalScale(turtleScale);

  isTurtleDead = false;
  speedTriggerOutSide = false;
  turtleOnMovingPlatform = false;
  healthDebitContact = false;
  isExit = false;
  collectFlipperOnce = true;
  acidDeadCount = true;
  LevelFinishHandler::levelFinished = false;
  isdyingSlowly = false;
  starHit = true;
  delayTimeForNextStar = 1;

  if (frozenObject) frozenObject->SetActive(false);
  // Height the turtle must pass before JumpingFunction reports a jump.
  yMoveUp = transform().position().y + jumpingDistance;

  bool fx = EffectSoundOn();
  EnableSounds(starCoinAnimator.source.get(), fx);
  EnableSounds(soulAnim.get(), fx);

  flipperCellCollect = false;
  sprite = GetComponent<SpriteRenderer>();
  if (!sprite) sprite = GetComponentInChildren<SpriteRenderer>(true);
  if (isHealthBarRequired && !healthBar.empty()) CreateHealthBar();
  if (isitFirstLevel) PlaySubTitle("sub_portal", "World_1_1");
}

void TurtleController::CreateHealthBar() {
  canvasObj = gameObject->engine.FindWithTag(Tags::Canvas);
  Transform* canvas = canvasObj ? &canvasObj->transform : nullptr;
  GameObject* copy = gameObject->engine.Instantiate(healthBar, Vec3{}, 0, nullptr);
  if (!copy) return;
  hb = copy;
  copy->transform.SetParent(canvas, false);
  copy->transform.SetLocalScale({0.5f, 0.5f, 0.5f});
  copy->transform.SetAsFirstSibling();  // drawn behind the rest of the canvas
  copy->SetActive(true);
  // The bar layout is fixed by position: child 0 of the copy is the frame, whose child 0 is the
  // fill and child 1 the icon.
  GameObject* frame = ChildAt(copy, 0);
  if (auto* icon = ChildAt(frame, 1) ? ChildAt(frame, 1)->GetComponent<Image>() : nullptr)
    icon->sprite = healthImage;
  // The bar runs in one of two directions: up from 0 towards freezing, or down from 100 towards
  // dying of thirst.
  healthLevel = doHealthBarUp ? 0.0f : 100.0f;
  if (GameObject* fill = ChildAt(frame, 0)) healthIndicater = fill->GetComponent<Image>();
  if (!healthIndicater) return;
  healthIndicater->color = healthBarColor;
  // Scene data cannot name an Image's fill type (its key clashes with the component type).
  healthIndicater->type = ImageType::Filled;
}

// ---- each frame ----------------------------------------------------------------------------

void TurtleController::Update() {
  // The order matters: Walk moves the turtle before its height and the bar position are read, and
  // JumpingFunction sets the flag that PlayJumpEffects uses in the same frame.
  Walk();
  ApplyScaleAndFacing();
  JumpingFunction();
  PlayJumpEffects();
  Flicker();
  StarCoolDown();
  UpdateHealthBar();
  CheckIdleSkid();
}

void TurtleController::Walk() {
  // Zero marks a stopped turtle. Any other value only means "walking", as it is recomputed below.
  // It is seconds per unit, so smaller is faster: a 0.02 s frame moves 0.01 units at pace 2 and
  // 0.04 units at pace 0.5.
  if (turtleSpeed == 0) return;
  float pace = kNormalPace;
  float animSpeed = 1;
  if (speedTriggerOutSide) {
    animSpeed = kFastAnimSpeed;  // a cemetery zone: fast legs, normal pace
  } else if (gameplayManager && !gameplayManager->speedButtonswitch) {
    pace = kFastPace;
    animSpeed = kFastAnimSpeed;
  }
  if (turtleWalk) turtleWalk->speed = animSpeed;
  turtleSpeed = fliper ? -pace : pace;
  // Along the turtle's own x axis: follows its rotation on slopes, not its scale.
  transform().Translate({Time::deltaTime() / turtleSpeed, 0, 0}, Space::Self);
}

void TurtleController::ApplyScaleAndFacing() {
  Vec3 s{fliper ? -turtleScale.x : turtleScale.x, turtleScale.y, turtleScale.z};
  if (turtleOnMovingPlatform && levelData) {
    // A child of a platform inside the scaled level keeps its own size.
    Vec3 ls = levelData->transform.localScale();
    // Dividing cancels the level's scale, which the parent chain applies again: a turtle of 0.9 in
    // a level of 0.9 gets local scale 1 and still appears at 0.9. A zero scale is left alone, as
    // it cannot be divided by.
    if (ls.x != 0 && ls.y != 0 && ls.z != 0) s = {s.x / ls.x, s.y / ls.y, s.z / ls.z};
  }
  transform().SetLocalScale(s);
}

// The threshold only rises here, so climbing back to a height already reached is no jump. With
// jumpingDistance 1 and a start at y = 0, reaching 1.1 reports a jump and moves the threshold to
// 2.1; the next frame clears the flag unless that is passed too.
void TurtleController::JumpingFunction() {
  float y = transform().position().y;
  if (y > yMoveUp) {
    isJumpingUp = true;
    yMoveUp = y + jumpingDistance;
  } else {
    isJumpingUp = false;
  }
}

void TurtleController::PlayJumpEffects() {
  // A jump sound still playing holds back the subtitle as well as a second sound.
  if (!isJumpingUp || (jumpAudio && jumpAudio->isPlaying())) return;
  if (jumpAudio && EffectSoundOn()) jumpAudio->Play();
  if (subTitileCall) PlaySubTitle("sub_bigjump", "World_1_9");
}

void TurtleController::Flicker() {
  if (!isdyingSlowly || !sprite) return;
  bool grey = Random::value() > 0.5f;
  sprite->color = grey ? Color{190 / 255.0f, 190 / 255.0f, 190 / 255.0f, 1}
                       : Color{205 / 255.0f, 131 / 255.0f, 131 / 255.0f, 1};
}

// The delay starts at 1 and ends below 0.95, so further stars are ignored for about 0.05 seconds,
// not a full second.
void TurtleController::StarCoolDown() {
  if (starHit) return;
  delayTimeForNextStar -= Time::deltaTime();
  if (delayTimeForNextStar < 0.95f) {
    starHit = true;
    delayTimeForNextStar = 1;
  }
}

void TurtleController::UpdateHealthBar() {
  // Reaching the exit freezes the health level, so it can no longer start a death.
  if (!isHealthBarRequired || healthBar.empty() || isExit) return;
  if (GameObject* frame = ChildAt(hb.get(), 0)) {
    Vec3 p = transform().position();
    frame->transform.SetPosition({p.x, p.y + 0.6f, 0});
  }
  if (healthIndicater) healthIndicater->fillAmount = healthLevel / 100;
  // Walking doubles the multiplier, but m counts only inside a HealthDebit area. With
  // healthDownSpeed 2 and healthDownMultiplier 3, a rising bar gains 2 per second outside, 5 idle
  // inside and 8 walking inside; a falling bar loses 2, 6 and 12, because there the two are
  // multiplied.
  float m = isIdle ? healthDownMultiplier : 2 * healthDownMultiplier;
  float dt = Time::deltaTime();
  if (doHealthBarUp) {
    float r = healthDebitContact ? m + healthDownSpeed : healthDownSpeed;
    healthLevel += r * dt;
    healthDebitContact = false;  // each physics step inside the area sets it again
    if (healthLevel > 90 && !isdyingSlowly) {
      // Not marked as dying: the cry and the check repeat every frame above 90.
      Cry(false);
      if (frozenObject) frozenObject->SetActive(true);
      if (turtleWalk) turtleWalk->SetBool("Frozen", true);
      Invoke("SlowDead2", 2);
    }
    return;
  }
  float r = healthDebitContact ? m * healthDownSpeed : healthDownSpeed;
  healthLevel -= r * dt;
  if (healthLevel < 10 && !isdyingSlowly) {
    Cry(false);
    isdyingSlowly = true;
    Invoke("SlowDead2", 2);
  }
}

// The world 8 ice lets an idle turtle slide. The reference is where it went idle; the timer
// starts over each time it is held again or walks on.
void TurtleController::CheckIdleSkid() {
  if (!isIdle || !gameplayManager || gameplayManager->worldID != 8) return;
  float x = transform().position().x;
  // Only sliding the way the turtle faces counts. Held at x = 3 and facing right, it must be
  // beyond 3.2; skidCountDown then adds up the time spent there.
  bool slid = fliper ? x < movePosFromIdel - kSkidMargin : x > movePosFromIdel + kSkidMargin;
  if (!slid) return;
  skidCountDown += Time::deltaTime();
  if (skidCountDown >= kSkidSeconds) UnlockAchievement(PlayerData::AchIDs::ACH_16);
}

// ---- idle switch ---------------------------------------------------------------------------

void TurtleController::IdleController(bool idleStatus) {
  // Ignored while the game is paused, after a result panel has started and in the first level,
  // where the turtle cannot be held.
  if (Time::timeScale() == 0 || LevelFinishHandler::levelFinished || isitFirstLevel) return;
  isIdle = idleStatus;
  // The walking value only has to be non-zero: Walk replaces it with the real pace and direction
  // on the next frame.
  turtleSpeed = idleStatus ? 0.0f : kNormalPace;
  if (turtleWalk) turtleWalk->SetBool("isIdle", idleStatus);
  if (capslColBtm) capslColBtm->SetEnabled(!idleStatus);
  movePosFromIdel = transform().position().x;
  skidCountDown = 0;
  if (EffectSoundOn() && turtleClick) turtleClick->Play();
}

// ---- contacts ------------------------------------------------------------------------------

void TurtleController::OnTriggerEnter2D(Collider2D& other) {
  GameObject& obj = *other.gameObject;
  const std::string& name = obj.name;
  if (name == Names::GameFinish) {
    // Progress is saved only with exactly three stars, yet the level ends at this trigger with any
    // number; the isExit flag tells the result panel that the exit was reached.
    if (starCount == 3 && AppManager::manager) {
      AppManager::manager->SaveGameInfo();
      if (gameplayManager && gameplayManager->worldID == 6 &&
          AppManager::manager->levelneedtoLoad == 4)
        UnlockAchievement(PlayerData::AchIDs::ACH_13);
    }
    EndAtTrigger(true);
    if (hb) hb->SetActive(false);
  }
  if (name == Names::NoFlipper) EndAtTrigger(false);
  if (name == Names::FlipperCell) CountFlipperCell();
  // The flipper works only after a FlipperCell was touched. Besides turning the turtle it resets
  // the health level to its starting end, 0 for a rising bar and 100 for a falling one, so pending
  // SlowDead2 checks find it out of danger.
  if (name == Names::Flipper && flipperCellCollect) {
    if (auto* s = obj.GetComponent<AudioSource>(); s && EffectSoundOn()) s->Play();
    fliper = true;
    if (flipperSubTitle) Invoke("NewSubTitle", 1.5f);
    if (lastSubTitle) Invoke("LateSubTitleUpdate", 1.5f);
    if (doHealthBarUp) {
      healthLevel = 0;
      if (turtleWalk) turtleWalk->SetBool("Frozen", false);
      if (frozenObject) frozenObject->SetActive(false);
    } else {
      healthLevel = 100;
    }
  }
  if (name == Names::Thorn) {
    Cry(false);
    isdyingSlowly = true;
    Invoke("SlowDead", 2);
  }
  if (name == Names::Cemetery) speedTriggerOutSide = true;
  if (obj.CompareTag(Tags::MovingPlatform)) turtleOnMovingPlatform = true;
  if (name == Names::AdvancedTrickedCollider)
    if (GameObject* catcher = gameObject->engine.Find(Names::SpiderWebCatcher))
      catcher->SendMessage(std::string(Messages::TurtleOnPlatform));
}

void TurtleController::OnTriggerStay2D(Collider2D& other) {
  GameObject& obj = *other.gameObject;
  if (obj.name == Names::WoodenBridgeBridge) {
    GameObject* fire = ChildAt(&obj, 0);
    // This handler repeats while the turtle stays inside, so the cry is asked not to restart, and
    // the extra SlowDead calls it queues return once the panel is up.
    if (fire && fire->activeSelf()) StartSlowDeath(true);
  }
  if (obj.CompareTag(Tags::FireObject)) StartSlowDeath(true);
  if (obj.CompareTag(Tags::HealthDebit)) healthDebitContact = true;
}

void TurtleController::OnTriggerExit2D(Collider2D& other) {
  GameObject& obj = *other.gameObject;
  if (obj.name == Names::Cemetery) speedTriggerOutSide = false;
  if (obj.CompareTag(Tags::HealthDebit)) healthDebitContact = false;
  if (obj.CompareTag(Tags::MovingPlatform)) turtleOnMovingPlatform = false;
}

void TurtleController::OnCollisionEnter2D(const Collision2D& c) {
  GameObject* obj = c.gameObject;
  if (!obj) return;
  if (obj->CompareTag(Tags::Stars) && starHit) CollectStar(*obj);
  if (obj->CompareTag(Tags::Obstacle) || obj->CompareTag(Tags::OutBox)) {
    if (PanelShown()) return;  // the level is over: fire and acid are not tested either
    DieAtOnce();
  }
  if (obj->CompareTag(Tags::FireObject)) {
    // Only the body is destroyed; the burning object itself stays in the scene.
    if (auto* rb = obj->GetComponent<Rigidbody2D>()) gameObject->engine.Destroy(rb);
    StartSlowDeath(true);
  }
  if (obj->CompareTag(Tags::AcidWater)) {
    if (auto* rb = obj->GetComponent<Rigidbody2D>()) gameObject->engine.Destroy(rb);
    // The same steps as StartSlowDeath, with the acid count added.
    Cry(true);
    isdyingSlowly = true;
    CountAcid();
    Invoke("SlowDead", 2);
  }
}

void TurtleController::CollectStar(GameObject& star) {
  // The collider goes first, so this star cannot be counted again by another contact.
  if (auto* col = star.GetComponent<CircleCollider2D>()) col->SetEnabled(false);
  // The win tests compare with exactly 3, so a level should not let the turtle collect a fourth
  // star.
  ++starCount;
  starHit = false;
  if (starCount >= 1 && starCount <= static_cast<int>(canvasStars.size()))
    if (GameObject* icon = canvasStars[starCount - 1].get()) icon->SetActive(true);
  if (!starCoinAnimator.empty()) {
    GameObject* fx = gameObject->engine.Instantiate(starCoinAnimator, star.transform.position(), 0);
    EnableSounds(fx, EffectSoundOn());
  }
  gameObject->engine.Destroy(&star);
}

void TurtleController::CountFlipperCell() {
  // Set before the once-per-level check, because the flipper depends on it even when the cell was
  // already counted. The first cell ever unlocks ACH_04; a stored 9 becomes 10 and unlocks ACH_05.
  flipperCellCollect = true;
  if (!collectFlipperOnce) return;
  if (PlayerPrefs::HasKey(FLIPPERS)) {
    int value = PlayerPrefs::GetInt(FLIPPERS) + 1;
    PlayerPrefs::SetInt(FLIPPERS, value);
    if (value >= kFlippersForAchievement) UnlockAchievement(PlayerData::AchIDs::ACH_05);
  } else {
    PlayerPrefs::SetInt(FLIPPERS, 1);
    UnlockAchievement(PlayerData::AchIDs::ACH_04);
  }
  collectFlipperOnce = false;
}

void TurtleController::CountAcid() {
  // One death can touch acid several times, so a level counts once. The stored number stops at 3:
  // going from 2 to 3 unlocks ACH_09, while a 4 is neither stored nor rewarded.
  if (!acidDeadCount) return;
  if (PlayerPrefs::HasKey(ACID_DEAD)) {
    int value = PlayerPrefs::GetInt(ACID_DEAD) + 1;
    if (value <= kAcidDeathsCounted) {
      PlayerPrefs::SetInt(ACID_DEAD, value);
      if (value == kAcidDeathsCounted) UnlockAchievement(PlayerData::AchIDs::ACH_09);
    }
  } else {
    PlayerPrefs::SetInt(ACID_DEAD, 1);
  }
  acidDeadCount = false;
}

// ---- ends of the level ---------------------------------------------------------------------

bool TurtleController::PanelShown() const {
  return levelCompleted && levelCompleted->activeSelf();
}

void TurtleController::HideSprite() {
  if (sprite) sprite->SetEnabled(false);
}

void TurtleController::EndAtTrigger(bool exit) {
  // Set before the panel is shown, so that whatever starts with the panel already sees how the
  // level ended.
  isExit = exit;
  if (levelCompleted) levelCompleted->SetActive(true);
  HideSprite();
  turtleSpeed = 0;
}

void TurtleController::Cry(bool unlessPlaying) {
  // A dead turtle stays silent. Repeating contacts pass unlessPlaying so the sound is not
  // restarted on each call.
  if (!awSound || !EffectSoundOn() || isTurtleDead) return;
  if (unlessPlaying && awSound->isPlaying()) return;
  awSound->Play();
}

void TurtleController::StartSlowDeath(bool unlessPlaying) {
  Cry(unlessPlaying);
  isdyingSlowly = true;
  Invoke("SlowDead", 2);
}

// The soul appears at once and the panel 1.5 seconds later. Until then PanelShown is still false,
// so isTurtleDead is what silences Cry.
void TurtleController::DieAtOnce() {
  if (turtleWalk) turtleWalk->SetBool("isDead", true);
  if (capslColBtm) capslColBtm->SetEnabled(false);
  turtleSpeed = 0;
  if (soulAnim) soulAnim->SetActive(true);
  isTurtleDead = true;
  Invoke("ActiveGameOverPanel", 1.5f);
}

void TurtleController::ActiveGameOverPanel() {
  if (levelCompleted) levelCompleted->SetActive(true);
}

void TurtleController::SlowDead() {
  // Several calls may be queued, and the turtle may reach an exit during the two seconds. Whatever
  // showed the panel first decides the ending.
  if (PanelShown()) return;
  if (levelCompleted) levelCompleted->SetActive(true);
  if (turtleWalk) turtleWalk->SetBool("isDead", true);
  if (capslColBtm) capslColBtm->SetEnabled(false);
  turtleSpeed = 0;
  if (soulAnim) soulAnim->SetActive(true);
  isdyingSlowly = false;
  isTurtleDead = true;
}

void TurtleController::SlowDead2() {
  if (PanelShown()) return;
  if (doHealthBarUp) {
    // Checks are queued on every frame above 90, so one arriving below 98 can simply give up and
    // leave the decision to a later one.
    if (healthLevel < 98) return;
    if (levelCompleted) levelCompleted->SetActive(true);
    if (capslColBtm) capslColBtm->SetEnabled(false);
    turtleSpeed = 0;
    if (soulAnim) soulAnim->SetActive(true);
    isTurtleDead = true;  // no "isDead": the turtle stays frozen
    return;
  }
  if (healthLevel > 2) return;  // refilled meanwhile: it keeps flickering, no second check
  if (levelCompleted) levelCompleted->SetActive(true);
  if (turtleWalk) turtleWalk->SetBool("isDead", true);
  if (capslColBtm) capslColBtm->SetEnabled(false);
  turtleSpeed = 0;
  if (soulAnim) soulAnim->SetActive(true);
  isdyingSlowly = false;
  isTurtleDead = true;
  // Counts thirst deaths across levels; the third one and those after it ask for the unlock.
  // Freezing returns earlier and is not counted.
  if (CountUp(DEADBY_DEHYITE) >= kThirstDeathsForAchievement)
    UnlockAchievement(PlayerData::AchIDs::ACH_15);
}

// ---- subtitle lines ------------------------------------------------------------------------

void TurtleController::NewSubTitle() {
  PlaySubTitle("sub_turn", "World_2_1b");
}

void TurtleController::LateSubTitleUpdate() {
  PlaySubTitle("sub_brother", "World_8_9");
}
