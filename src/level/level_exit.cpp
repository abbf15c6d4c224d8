/*
 * Handles collecting a level's scroll and leaving through the exit that ends a world. A tap and a
 * paid hint both end in Scroll::WhenMouseDown, which saves the scroll at once, except in the last
 * level of a world. There the id is sent to WorldEndExit, which saves it once the turtle has
 * reached the exit too. The exit of the final level then opens the story or shows a warning,
 * depending on how many scrolls the save file holds.
 */
#include "level/level_exit.h"

#include "core/app_manager.h"
#include "core/settings_keys.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/tags.h"
#include "level/turtle.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/settings.h"

namespace {

// Eight worlds of nine scrolls, the same count that LoadNextLevel expects after world 8.
constexpr int kAllScrolls = 72;
constexpr float kMagicEffectLife = 3;  // seconds the collection effect stays before removal

// The save file as it is now; an unreadable file counts as an empty record here.
std::optional<PlayerData> ReadSaved() {
  try {
    return PlayerData::LoadGame();
  } catch (const std::exception& e) {
    Log::Error(std::string("cannot read the save file: ") + e.what());
    return std::nullopt;
  }
}

TurtleController* FindTurtle(Engine& e) {
  GameObject* t = e.FindWithTag(Tags::Player);
  return t ? t->GetComponent<TurtleController>() : nullptr;
}

bool FxOn() {
  return AppManager::manager && AppManager::manager->FXSound();
}

}  // namespace

// ---- Scroll ---------------------------------------------------------------------------------

void Scroll::Awake() {
  data = ReadSaved();
  // The digits are joined as text and not added: world 3, level 7 gives 37.
  scrollID = std::to_string(worldInt) + std::to_string(levelInt);
  if (!data || !data->isScrollExist(scrollID)) return;
  // Collected in an earlier play: the scroll is absent from the level.
  gameObject->SetActive(false);
  if (GameObject* p = gameObject->parent)
    if (auto* anim = p->GetComponent<Animator>()) anim->SetEnabled(false);
}

void Scroll::Start() {
  scrollCollected = false;
  Engine& engine = gameObject->engine;
  // Without the template the prefab stays empty, and collecting simply shows no effect.
  magicParticle =
      engine.resources->HasTemplate("MagicalSource") ? Prefab{"MagicalSource", nullptr} : Prefab{};
  controller = FindTurtle(engine);
}

void Scroll::Update() {
  // A scale other than 1 means a pause or an open dialog, where a tap must not collect. The hint
  // calls WhenMouseDown directly and so works while time is stopped.
  if (!Input::GetMouseButtonDown(0) || Time::timeScale() != 1) return;
  if (LevelFinishHandler::levelFinished) return;
  Camera* cam = Camera::main();
  if (!cam) return;
  Vec3 p = cam->ScreenToWorldPoint(Input::mousePosition());
  // Looks at every collider under the pointer, so one lying over the scroll does not block the
  // tap.
  for (Collider2D* c : gameObject->engine.physics->OverlapPointAll({p.x, p.y}))
    if (c->gameObject->tag == gameObject->tag) WhenMouseDown();
}

void Scroll::WhenMouseDown() {
  // Several matching colliders, a hint and the exit can all call this, so repeated calls must do
  // nothing.
  if (scrollCollected || (controller && controller->isExit)) return;
  Engine& engine = gameObject->engine;
  if (levelInt != PlayerData::lastLevel) {
    if (AppManager::manager) AppManager::manager->gameData.SaveScroll(scrollID);
  } else if (WorldEndExit) {
    WorldEndExit->SendMessage(std::string(Messages::LastScrollCollected), scrollID);
  }
  // The effect is an object of its own, so hiding the scroll does not hide it.
  gameObject->SetActive(false);
  if (!magicParticle.empty())
    if (GameObject* fx = engine.Instantiate(magicParticle, transform().position(), 0)) {
      for (auto* s : fx->GetComponentsInChildren<AudioSource>(true)) s->SetEnabled(FxOn());
      engine.Destroy(fx, kMagicEffectLife);
    }
  scrollCollected = true;
  collectedThisRun = true;
  if (auto* anim = GetComponentInParent<Animator>()) anim->SetEnabled(false);
  ConfirmScrollCollection();
}

void Scroll::ConfirmScrollCollection() {
  if (GameObject* init = gameObject->engine.Find(Names::Initializer))
    init->SendMessage(std::string(Messages::DisableScrollButton));
}

// ---- WorldEndExit ---------------------------------------------------------------------------

void WorldEndExit::Start() {
  Engine& engine = gameObject->engine;
  isLastScrollCollected = false;
  turtleTriggered = false;
  controller = FindTurtle(engine);
  cirCol = GetComponent<CircleCollider2D>();
  // Closed until Update sees three stars, so the turtle cannot trigger the exit early.
  if (cirCol) cirCol->SetEnabled(false);
  if (!isFinalLevel) return;
  if (gameFinishTag) gameFinishTag->SetActive(true);
  if (GameObject* m = engine.Find(Names::AppManager)) manager = m->GetComponent<AppManager>();
  if (GameObject* g = engine.Find(Names::Initializer))
    gameplayManager = g->GetComponent<InitGamePlay>();
}

void WorldEndExit::LastScrollCollected(std::string id) {
  isLastScrollCollected = true;
  lastScrollID = std::move(id);
}

void WorldEndExit::OnTriggerEnter2D(Collider2D& other) {
  if (other.gameObject->CompareTag(Tags::Player)) turtleTriggered = true;
}

void WorldEndExit::Update() {
  Engine& engine = gameObject->engine;
  // The two events may come in either order. There is no return here, so in the final level the
  // checks below still run in the same call, after the save.
  if (isLastScrollCollected && turtleTriggered) {
    if (AppManager::manager) AppManager::manager->SaveScroll(lastScrollID, true);
    gameObject->SetActive(false);  // this is the exit's last frame step
  }
  if (controller && controller->starCount == 3) {
    if (cirCol && !cirCol->enabled()) cirCol->SetEnabled(true);
    if (gameFinishTag) gameFinishTag->SetActive(false);
  }
  if (!isFinalLevel || !turtleTriggered) return;

  auto saved = ReadSaved();
  bool held = saved && saved->isScrollExist(lastScrollID);
  // Reaching the exit collects a ninth level's scroll that was not tapped.
  if (!held && scroll && scroll->gameObject->activeSelf()) scroll->WhenMouseDown();
  // The record was read before the scroll could be collected just above, so such a scroll is not
  // counted in this pass.
  if (saved && static_cast<int>(saved->scrollID.size()) == kAllScrolls) {
    if (AppManager::manager) {
      AppManager::manager->gameData.storyCount = 9;
      try {
        AppManager::manager->gameData.SaveData();
      } catch (const std::exception& e) {
        Log::Error(std::string("cannot write the save file: ") + e.what());
      }
    }
    engine.LoadScreen("StoryBoard");
    return;
  }
  if (gameplayManager && gameplayManager->worldEndWarning)
    gameplayManager->worldEndWarning->SetActive(true);
  Time::SetTimeScale(0);
}

// ---- HintPanel ------------------------------------------------------------------------------

void HintPanel::OnEnable() {
  // Reads the count again at each opening, since hints may have changed while the panel was
  // hidden.
  DataInformation();
}

void HintPanel::DataInformation() {
  availableHint = PlayerPrefs::GetInt(HINT_COUNT);
  if (hintCount) hintCount->text = std::to_string(availableHint);
  // FindScroll subtracts without testing the count, so it relies on this button being disabled at
  // 0.
  if (findScroll) findScroll->interactable = availableHint > 0;
}

void HintPanel::ResetData() {
  DataInformation();
}

void HintPanel::FindScroll() {
  // With 3 hints stored, 2 are written back before the scroll is collected.
  int left = PlayerPrefs::GetInt(HINT_COUNT) - 1;
  PlayerPrefs::SetInt(HINT_COUNT, left);
  availableHint = left;
  if (hintCount) hintCount->text = std::to_string(availableHint);
  GameObject* s = gameObject->engine.FindWithTag(Tags::Scroll);
  scrollScript = s ? s->GetComponent<Scroll>() : nullptr;
  if (scrollScript) scrollScript->WhenMouseDown();
  gameObject->SetActive(false);
  Time::SetTimeScale(1);
}

void HintPanel::CancelDialog() {
  gameObject->SetActive(false);
  // Undoes the stop made by ShowHintMenu; the hint count stays as it was.
  Time::SetTimeScale(1);
}
