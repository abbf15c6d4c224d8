/*
 * Runs a ghost chase from frame to frame. Start makes a hidden ghost and looks up the backdrop,
 * the turtle and its controller. The trigger sets ghostTrigger; from then on Update counts frames
 * and, after a short wait, calls Ghost, which moves, turns and animates the ghost. Update then
 * checks whether stars or the flipper cell end the chase, and Ghost itself ends it some frames
 * after the turtle's death. Lookups that find nothing are skipped where they are used.
 */
#include "hazards/ghost.h"

#include <algorithm>

#include "core/app_manager.h"
#include "hazards/hazard_common.h"
#include "level/tags.h"
#include "level/turtle.h"
#include "platform/registry.h"

namespace {

// A full turn takes 72 frames, about 1.2 s at 60 frames per second, and longer at a lower rate.
constexpr float kTurnPerFrame = -5;  // degrees per frame, not per second
constexpr float kFramesBeforeGhost = 20;
constexpr float kFramesAfterDeath = 50;
constexpr int kChaseLayerIndex = 5;
constexpr float kQuietLineDelay = 1.5f;
constexpr float kPathLineDelay = 2;
constexpr float kScaryLineDelay = 2;
const char* const kGhostTemplate = "Ghost";

}  // namespace

void GhostBox::Start() {
  Engine& engine = gameObject->engine;
  GameObject* backdrop = engine.Find(Names::Background);
  // Index 5 needs at least six children; with fewer, bg is null and ShowLayer does nothing.
  bg = backdrop && static_cast<int>(backdrop->children.size()) > kChaseLayerIndex
           ? backdrop->children[kChaseLayerIndex]
           : nullptr;
  ShowLayer(false);
  if (auto* own = GetComponent<AudioSource>()) own->SetEnabled(Hazard::FxOn());

  ghostTrigger = false;
  // A copy made as a child then sits exactly on its parent.
  if (triggerAnimationObject.source) triggerAnimationObject.source->transform.SetPosition({});
  countDown = 0;
  bg_rotate = bg && !bg->children.empty() ? bg->children.front() : nullptr;
  turtlePos = engine.FindWithTag(Tags::Player);
  lerpTime = 0;
  anotherCount = 0;
  // Taken once, before the lair ever moves: a local position of (3, 1, 0) gives (-3, -1, 0), which
  // the send-away later uses as a world position.
  secondaryGhostPos = ghostPos ? -ghostPos->transform.localPosition() : Vec3{};

  Vec3 lair = ghostPos ? ghostPos->transform.position() : transform().position();
  ghost = engine.InstantiateTemplate(kGhostTemplate, lair, 0);
  if (ghost) {
    ghost->SetActive(false);
    ghostAnim = ghost->GetComponentInChildren<Animator>(true);
  }

  // Without a controller neither escape can happen, and only the turtle's death ends a chase.
  controller = turtlePos ? turtlePos->GetComponent<TurtleController>() : nullptr;
  flipCollect = false;

  if (lastSubTitle) Invoke("LastSubTitleCall", kQuietLineDelay);
  if (fifthLevelSubTitle) Invoke("FiveSubTitle", kPathLineDelay);
}

void GhostBox::OnTriggerEnter2D(Collider2D& other) {
  if (!other.gameObject->CompareTag(Tags::PlayerCol)) return;
  if (!triggerAnimationObject.empty())
    gameObject->engine.Instantiate(triggerAnimationObject, &transform());
  // countDown is not restarted here, so the wait of 20 frames applies to the first opening; an
  // entry after a finished chase brings the ghost out in the next Update.
  ghostTrigger = true;
  // A cell already held when the box opens gives no escape.
  if (controller && controller->flipperCellCollect) flipCollect = true;
  if (subTitle) Invoke("SubTitle", kScaryLineDelay);
}

void GhostBox::Update() {
  if (g_box_circle) g_box_circle->transform.Rotate(kTurnPerFrame);
  if (!ghostTrigger) return;
  countDown += 1;
  if (countDown <= kFramesBeforeGhost) return;  // the ghost comes out on the 21st frame
  // Ghost runs before the escape checks because it switches the layer and the ghost on; the other
  // way round, it would show them again after an escape had hidden them.
  Ghost();

  if (controller && controller->starCount == 3) {  // banished for good
    ShowLayer(false);
    if (lastSubTitle) Hazard::Unlock(PlayerData::AchIDs::ACH_12);
    if (ghost) gameObject->engine.Destroy(ghost.get());
    PuffOnTurtle();
    ghostTrigger = false;
  }
  // flipCollect closes this escape after one use, so later chases end only with three stars or the
  // turtle's death.
  if (controller && controller->flipperCellCollect && !flipCollect) {  // sent away
    ShowLayer(false);
    if (ghost) ghost->SetActive(false);
    if (ghostPos) ghostPos->transform.SetPosition(secondaryGhostPos);
    ghostSpeed *= 3;
    PuffOnTurtle();
    flipCollect = true;
    ghostTrigger = false;
  }
}

void GhostBox::Ghost() {
  ShowLayer(true);
  if (bg_rotate) bg_rotate->transform.Rotate(kTurnPerFrame);
  // At 60 frames per second and a ghostSpeed of 5, each frame adds about 0.0033, so 1 is reached
  // after some 300 frames. Past 1 the clamp below keeps the ghost on the turtle.
  lerpTime += Time::deltaTime() / ghostSpeed;

  bool fx = Hazard::FxOn();
  if (ghost) {
    ghost->SetActive(true);
    if (auto* voice = ghost->GetComponent<AudioSource>()) voice->SetEnabled(fx);
  }
  // The manager's audio step runs earlier in the frame and sets the music from "BG_Music";
  // this runs after it, so the music stays silent for as long as the chase lasts.
  if (fx && AppManager::manager && AppManager::manager->bgAudio)
    AppManager::manager->bgAudio->volume = 0;

  if (ghost) {
    Vec3 lair = ghostPos ? ghostPos->transform.position() : transform().position();
    Vec3 turtle = TurtleAt();
    Vec3 scale = ghost->transform.localScale();
    // The side is judged from the lair, not from the ghost: x is 1 when the turtle is to the right
    // of the lair, otherwise -1.
    ghost->transform.SetLocalScale({lair.x < turtle.x ? 1.0f : -1.0f, scale.y, 0});
    // The lair stays fixed and the end follows the turtle: the ghost reaches the turtle
    // ghostSpeed seconds after it came out, however the turtle moves.
    ghost->transform.SetPosition(lair + (turtle - lair) * std::clamp(lerpTime, 0.0f, 1.0f));
  }

  if (Hazard::TurtleDead()) {
    // The ghost keeps gliding during these frames; after the 51st, Update stops calling Ghost, and
    // the layer stays shown.
    anotherCount += 1;
    if (anotherCount > kFramesAfterDeath) ghostTrigger = false;  // it freezes where it is
    if (ghostAnim) ghostAnim->SetBool("GhostMode", false);
  } else if (ghostAnim) {
    ghostAnim->SetBool("GhostMode", true);
  }
}

void GhostBox::ShowLayer(bool on) {
  if (bg) bg->SetActive(on);
}

void GhostBox::PuffOnTurtle() {
  if (!triggerAnimationObject.empty() && turtlePos)
    gameObject->engine.Instantiate(triggerAnimationObject, &turtlePos->transform);
}

Vec3 GhostBox::TurtleAt() const {
  return turtlePos ? turtlePos->transform.position() : transform().position();
}

void GhostBox::SubTitle() {
  Hazard::PlayLine("sub_scary", "World_5_2");
}

void GhostBox::LastSubTitleCall() {
  Hazard::PlayLine("sub_quite", "World_5_9");
}

void GhostBox::FiveSubTitle() {
  Hazard::PlayLine("sub_path", "World_5_8");
}

void RegisterGhost(Registry& r) {
  // Invoke finds the subtitle methods by these names, so a string changed here must change in
  // Start or OnTriggerEnter2D too.
  r.Add<GhostBox>("GhostBox", Order::Default)
      .Field("g_box_circle", &GhostBox::g_box_circle)
      .Field("triggerAnimationObject", &GhostBox::triggerAnimationObject)
      .Field("ghostPos", &GhostBox::ghostPos)
      .Field("ghostSpeed", &GhostBox::ghostSpeed)
      .Field("subTitle", &GhostBox::subTitle)
      .Field("lastSubTitle", &GhostBox::lastSubTitle)
      .Field("fifthLevelSubTitle", &GhostBox::fifthLevelSubTitle)
      .Method("Ghost", &GhostBox::Ghost)
      .Method("SubTitle", &GhostBox::SubTitle)
      .Method("LastSubTitleCall", &GhostBox::LastSubTitleCall)
      .Method("FiveSubTitle", &GhostBox::FiveSubTitle)
      .Doc(
          "A haunted box. At start it makes a hidden \"Ghost\" at ghostPos. The turtle's "
          "\"PlayerCol\" entering its trigger opens it (a triggerAnimationObject puff); from the "
          "21st frame on, the ghost glides from ghostPos to the turtle over ghostSpeed seconds, "
          "child 5 of \"Background\" shows and turns, and with effect sounds on the music is "
          "silent. Three stars banish the ghost (ACH_12 with lastSubTitle); the flipper cell "
          "collected after the opening sends it away once: the lair moves to minus its local "
          "position (in world space) and ghostSpeed triples. g_box_circle turns 5 degrees a "
          "frame. subTitle speaks the scary line 2 s after the opening, lastSubTitle the quiet "
          "line 1.5 s after the start, fifthLevelSubTitle the path line after 2 s.");
}
