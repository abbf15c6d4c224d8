#include "level/subtitles.h"

#include "core/localization.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/ui.h"

void SubTitleHandler::Awake() {
  instance = this;
}

void SubTitleHandler::Start() {
  if (subTitle) subTitle->SetActive(false);
}

void SubTitleHandler::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SubTitleHandler::CallSubTitle(const std::string& subtitile, AudioClipPtr sound) {
  subTitleText = subtitile;
  requiredHideTime = sound ? sound->length : 0;
  clip = sound;
  if (auto* e = Engine::CurrentOrNull())
    e->events->Record("subtitle", {{"text", subtitile}, {"clip", sound ? sound->name : ""}});
  // Level objects may speak on a screen without a subtitle panel (unit layouts).
  if (instance) instance->SubTitleCalls();
}

void SubTitleHandler::SubTitleCalls() {
  if (!subTitle) return;
  if (auto* label = subTitle->GetComponentInChildren<Text>(true)) label->text = subTitleText;
  auto* voice = subTitle->GetComponentInChildren<AudioSource>(true);
  int playsBefore = voice ? voice->playCount : 0;
  if (voice) voice->clip = clip;
  subTitle->SetActive(true);
  // A panel that was already up does not start its source again by being shown.
  if (voice && voice->playCount == playsBefore) voice->Play();
  gameObject->engine.StartRoutine(this, CloserLater());
}

Routine SubTitleHandler::CloserLater() {
  // The wait is fixed now: a later line does not move this timer.
  co_await WaitSeconds(requiredHideTime);
  if (subTitle) subTitle->SetActive(false);
}

std::string LocalizedValue(const std::string& key) {
  if (!LocalizationManager::instance) return "string not found";
  return LocalizationManager::instance->GetLocalizedValue(key);
}

static void PlayLine(const std::string& text, const std::string& clipName) {
  AudioClipPtr clip = Engine::Current().resources->LoadClip(clipName);
  if (!clip) Log::Error("subtitle: no voice clip \"" + clipName + "\"");
  SubTitleHandler::CallSubTitle(text, clip);
}

void PlaySubTitle(const std::string& key, const std::string& clipName) {
  PlayLine(LocalizedValue(key), clipName);
}

void PlaySubTitleText(const std::string& text, const std::string& clipName) {
  PlayLine(text, clipName);
}
