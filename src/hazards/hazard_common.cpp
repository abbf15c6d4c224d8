/*
 * Thin forwarding calls that let hazards reach subtitles, achievements, gameplay flags and the
 * engine without including those parts themselves. The sound calls form a chain: PlayClip sets the
 * clip and hands over to PlaySound, which asks FxOn, while PlayAlways goes to the source directly.
 */
#include "hazards/hazard_common.h"

#include "core/app_manager.h"
#include "level/gameplay.h"
#include "level/subtitles.h"
#include "level/turtle.h"

namespace Hazard {

void PlayLine(const std::string& key, const std::string& clip) {
  PlaySubTitle(key, clip);
}

void Unlock(PlayerData::AchIDs id) {
  UnlockAchievement(id);
}

bool FxOn() {
  return AppManager::manager && AppManager::manager->FXSound();
}

void PlaySound(AudioSource* source, Play how) {
  if (!source || !FxOn()) return;
  if (how == Play::UnlessPlaying && source->isPlaying()) return;
  source->Play();
}

void PlayClip(AudioSource* source, const AudioClipPtr& clip, Play how) {
  if (!source) return;
  source->clip = clip;  // the clip changes even when the sound stays silent
  PlaySound(source, how);
}

void PlayAlways(AudioSource* source, const AudioClipPtr& clip) {
  if (!source) return;
  source->clip = clip;
  source->Play();
}

void RemoveAfter(GameObject* obj, float seconds) {
  // The null check must come first, since the engine is reached through the object itself.
  if (obj) obj->engine.Destroy(obj, seconds);
}

void SetBody(GameObject* obj, BodyType type) {
  if (!obj) return;
  if (auto* body = obj->GetComponent<Rigidbody2D>()) body->SetBodyType(type);
}

bool Paused() {
  return InitGamePlay::isPaused;
}

bool TurtleDead() {
  return TurtleController::isTurtleDead;
}

}  // namespace Hazard
