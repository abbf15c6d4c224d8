/*
 * Decides whether devices may react now and carries out their shared cursor, sound, subtitle and
 * sprite changes. Only the hover calls test GameRunning themselves, so a tap handler must do so
 * before it acts.
 */
#include "devices/interaction.h"

#include "core/app_manager.h"
#include "level/result_panel.h"
#include "level/subtitles.h"
#include "platform/render.h"

namespace Interaction {

namespace {

void Cursor(int reference) {
  if (AppManager::manager) AppManager::manager->CursorHandler(reference);
}

}  // namespace

// A finished level wins over any time scale. At scale 0.5 NotPaused gives true and ExactlyOne
// false.
bool GameRunning(Speed speed) {
  if (LevelFinishHandler::levelFinished) return false;
  float scale = Time::timeScale();
  return speed == Speed::ExactlyOne ? scale == 1.0f : scale != 0.0f;
}

void HoverEnter(Speed speed) {
  if (GameRunning(speed)) Cursor(2);
}

void HoverExit(Speed speed) {
  if (GameRunning(speed)) Cursor(0);
}

// Works while paused or finished too, unlike HoverExit.
void ResetCursor() {
  Cursor(0);
}

void PlayFx(AudioSource* source) {
  if (!source || !AppManager::manager || !AppManager::manager->FXSound()) return;
  source->Play();
}

void PlayLine(const std::string& key, const std::string& clip) {
  PlaySubTitle(key, clip);
}

void PlayLineText(const std::string& text, const std::string& clip) {
  PlaySubTitleText(text, clip);
}

// Replaces the whole colour, alpha included.
void SetSpriteColor(GameObject* obj, Color c) {
  if (!obj) return;
  if (auto* sprite = obj->GetComponent<SpriteRenderer>()) sprite->color = c;
}

void SetSprite(GameObject* obj, const SpriteRef& picture) {
  if (!obj) return;
  if (auto* sprite = obj->GetComponent<SpriteRenderer>()) sprite->sprite = picture;
}

}  // namespace Interaction
