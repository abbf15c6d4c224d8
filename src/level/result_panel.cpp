/*
 * Judges the finished level once, in Start, from the state the turtle left behind. Stars and the
 * exit flag choose between won and lost, a death then overrides title and trophy, and the static
 * outcome fields are written last.
 */
#include "level/result_panel.h"

#include "core/app_manager.h"
#include "level/gameplay.h"
#include "level/subtitles.h"
#include "level/tags.h"
#include "level/turtle.h"

namespace {

void ShowChild(GameObject* obj, size_t index, bool on) {
  if (obj && index < obj->children.size()) obj->children[index]->SetActive(on);
}

// No manager means no sound here; unlike the turtle's own check, this one does not fall back to
// the setting.
bool FxOn() {
  return AppManager::manager && AppManager::manager->FXSound();
}

}  // namespace

void LevelFinishHandler::Start() {
  Engine& engine = gameObject->engine;
  if (GameObject* t = engine.FindWithTag(Tags::Player))
    controller = t->GetComponent<TurtleController>();
  levelFinished = true;
  // True means missed: a scroll object still in the scene was not collected.
  scrollStatus = engine.FindWithTag(Tags::Scroll) != nullptr;
  shownAt = engine.time.time;

  if (AppManager::manager) AppManager::manager->CursorHandler(0);

  if (scrollIcon) scrollIcon->sprite = scrollStatus ? scrollMiss : scrollGot;
  if (scrollText) {
    scrollText->text = LocalizedValue(scrollStatus ? "gp_scrlmsd" : "gp_scrlclctd");
    scrollText->color = scrollStatus ? red : green;
  }

  TurtleController* turtle = controller.get();
  int starCount = turtle ? turtle->starCount : 0;
  bool isExit = turtle && turtle->isExit;
  bool died = turtle && turtle->soulAnim && turtle->soulAnim->activeSelf();
  auto* voice = GetComponent<AudioSource>();

  // With no stars this block is skipped, so title, trophy and sound keep their layout state unless
  // the death branch below changes them.
  if (starCount >= 1) {
    for (int k = 0; k < starCount && k < static_cast<int>(stars.size()); ++k)
      if (stars[k]) stars[k]->SetActive(true);
    bool won = starCount == 3 && isExit;
    if (won) {
      if (nextBtn) {
        nextBtn->interactable = true;
        ShowChild(nextBtn->gameObject, 0, true);
        ShowChild(nextBtn->gameObject, 1, false);
      }
    } else {
      DisableNextButton();
    }
    if (title)
      title->text =
          LocalizedValue(won ? (scrollStatus ? "gp_lvlunlckd" : "gp_msncomp") : "gp_msnfail");
    if (trophy && trophys.size() > 2) trophy->sprite = trophys[won ? 2 : 1];
    triggerforAcidwater = true;
    if (voice) {
      if (FxOn()) {
        voice->clip = won ? winAudio : lossAudio;
        voice->Play();
      } else {
        voice->SetEnabled(false);
      }
    }
  }

  // Must follow the star block to win over it: dying with two stars first sets trophy 1, then
  // trophy 0. A set died also guarantees that turtle is not null.
  if (died) {
    if (title) title->text = LocalizedValue("gp_msnfail");
    DisableNextButton();
    if (trophy && !trophys.empty()) trophy->sprite = trophys[0];
    if (turtle->gameplayManager) turtle->gameplayManager->LevelFailed();
  }

  outcomeStars = starCount;
  if (died)
    outcome = "died";
  else if (isExit)
    outcome = starCount == 3 ? "won" : "exit-without-stars";
  else
    outcome = "wrong-turn";
}

void LevelFinishHandler::DisableNextButton() {
  if (!nextBtn) return;
  ShowChild(nextBtn->gameObject, 0, true);
  ShowChild(nextBtn->gameObject, 1, false);
}
