#include "core/startup.h"

#include "core/app_manager.h"
#include "core/localization.h"

namespace {

constexpr double kStoryClickWait = 1.0;

bool InterfaceSoundsOn() {
  return !AppManager::manager || AppManager::manager->UISound();
}

}  // namespace

Routine DelaySceneLoaderMenu(Component* owner, Ptr<AudioSource> click, std::string scene) {
  (void)owner;
  if (click && InterfaceSoundsOn()) click->Play();
  // The position right after a start is 0, so the load follows on the next frame, whatever
  // the game speed.
  const double wait = click ? click->time() : 0.0;
  co_await WaitSeconds(wait);
  Engine::Current().LoadScreen(scene);
}

Routine DelaySceneLoaderStory(Component* owner, Ptr<AudioSource> click, std::string scene) {
  (void)owner;
  if (click && InterfaceSoundsOn()) click->Play();
  co_await WaitSeconds(kStoryClickWait);
  Engine::Current().LoadScreen(scene);
}

void StartupManager::Awake() {
  loadRequested = false;
}

void StartupManager::OnEnable() {
  if (!firstEnable_) return;
  firstEnable_ = false;
  gameObject->engine.StartRoutine(this, WaitForTexts());
}

Routine StartupManager::WaitForTexts() {
  // No time-out: the localization manager becomes ready even when no language file loads.
  while (!LocalizationManager::instance || !LocalizationManager::instance->GetIsReady())
    co_await NextFrame();
  Invoke("LoadScene", kHandOverDelay);
}

void StartupManager::LoadScene() {
  loadRequested = true;
  gameObject->engine.LoadScreen("MainMenu");
}
