/*
 * Runs the main menu from the stored preferences: Start brings the controls and the flag picture
 * in line with them, the slider and toggle handlers write changes straight back, and Update
 * redraws the labels and toggles from them in each frame. The preferences are the shared state, so
 * a toggle changed without storing its value is overwritten by the next Update. A language pick is
 * the exception: it waits in langID until ApplyLangSettings stores it and loads the first screen
 * again.
 */
#include "menus/main_menu.h"

#include <cmath>

#include "core/app_manager.h"
#include "core/localization.h"
#include "core/settings_keys.h"
#include "core/startup.h"
#include "menus/category.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/settings.h"

namespace {

constexpr int kLanguages = 12;

// The link name a button passes to OpenNewURL, or "" when its click calls something else.
std::string LinkNameOf(const Button& b) {
  // The first OpenNewURL call that carries a string wins; get_if gives null for another argument
  // type, and the search goes on.
  for (auto& call : b.onClick)
    if (call.method == "OpenNewURL")
      if (auto* name = std::get_if<std::string>(&call.arg)) return *name;
  return "";
}

}  // namespace

void InitMainMenu::Start() {
  // A scale of 0 left by a paused game would keep game time standing still on this screen; any
  // other scale is kept.
  if (Time::timeScale() == 0) Time::SetTimeScale(1);
  const std::string& music = AppManager::BG_MUSIC;
  lastKnownSliderValue = PlayerPrefs::GetFloat(music);
  if (PlayerPrefs::HasKey(music)) {
    if (musicSlider) musicSlider->SetValue(PlayerPrefs::GetFloat(music));
  } else {
    PlayerPrefs::SetFloat(music, 0.5f);
  }

  const std::string& services = AppManager::PLAYSERVICE;
  // The default is stored before the slider reads it, so a first run shows the switch at 1.
  if (!PlayerPrefs::HasKey(services)) PlayerPrefs::SetFloat(services, 1);
  if (playStoreSlider) playStoreSlider->SetValue(PlayerPrefs::GetFloat(services));

  // Everything was turned down elsewhere (the gameplay mute): the controls show it.
  if (PlayerPrefs::HasKey(AppManager::ALL_AUDIO) &&
      PlayerPrefs::GetInt(AppManager::ALL_AUDIO) == 0) {
    if (musicSlider) musicSlider->SetValue(0);
    if (fxSoundToggle) fxSoundToggle->SetIsOn(false);
    if (uiSoundToggle) uiSoundToggle->SetIsOn(false);
  }

  RemoveStaleLocalization();
  textOn = MenuText("settings_on");
  textOff = MenuText("settings_off");
  LanguageFlagUpdater(StoredFlagIndex());
  HideUnconfiguredLinks();
}

void InitMainMenu::Update() {
  if (musicPercTxt) musicPercTxt->text = PercentLabel(PlayerPrefs::GetFloat(AppManager::BG_MUSIC));

  // The stored number is inverted: 0 means on and 1 means off, matching what FxSoundToggle and
  // UISoundToggle write.
  bool fxOn = PlayerPrefs::GetInt(AppManager::FX_SOUND) == 0;
  if (fxSoundToggleStatus) fxSoundToggleStatus->text = fxOn ? textOn : textOff;
  if (fxSoundToggle) fxSoundToggle->SetIsOn(fxOn);

  bool uiOn = PlayerPrefs::GetInt(AppManager::UI_SOUND) == 0;
  if (uiSoundToggleStatus) uiSoundToggleStatus->text = uiOn ? textOn : textOff;
  if (uiSoundToggle) uiSoundToggle->SetIsOn(uiOn);

  // With everything turned down the whole audio output is paused.
  bool musicOff = musicSlider && musicSlider->value == 0;
  bool fxOff = fxSoundToggle && !fxSoundToggle->isOn;
  bool uiOff = uiSoundToggle && !uiSoundToggle->isOn;
  // A control that is not assigned counts as not turned down, so all three must exist before this
  // can write 0.
  if (musicOff && fxOff && uiOff) PlayerPrefs::SetInt(AppManager::ALL_AUDIO, 0);
}

std::string InitMainMenu::PercentLabel(float volume) {
  // The default rounding mode sends halves to the even neighbour (12.5 -> 12).
  float percent = volume * 100.0f;
  // The cast to long drops the decimals that to_string would print for a float: 0.5 gives "50%",
  // and 0.375 is 37.5, which rounds to "38%".
  return std::to_string(static_cast<long>(std::nearbyint(percent))) + "%";
}

void InitMainMenu::LoadCategoriesMenu() {
  // Play leads to the story screen first; that screen passes on to the selection screen by itself.
  gameObject->engine.StartRoutine(this, DelaySceneLoaderMenu(this, UIButtonSound, "StoryBoard"));
}

void InitMainMenu::ExitGame() {
  gameObject->engine.device->Quit();
}

void InitMainMenu::OpenNewURL(const std::string& linkName) {
  std::string url = gameObject->engine.services->Link(linkName);
  if (url.empty()) {
    Log::Info("no address configured for the link \"" + linkName + "\"");
    return;
  }
  gameObject->engine.device->OpenURL(url);
}

void InitMainMenu::MusicSlider(float value) {
  PlayerPrefs::SetFloat(AppManager::BG_MUSIC, value);
  // The comparison is with the volume read in Start: with 0.3 stored then, a call with 0.3 leaves
  // ALL_AUDIO alone, while 0.4 sets it to 1.
  if (value != lastKnownSliderValue) PlayerPrefs::SetInt(AppManager::ALL_AUDIO, 1);
}

void InitMainMenu::FxSoundToggle(bool on) {
  PlayerPrefs::SetInt(AppManager::FX_SOUND, on ? 0 : 1);
  PlayerPrefs::SetInt(AppManager::ALL_AUDIO, 1);
}

void InitMainMenu::UISoundToggle(bool on) {
  PlayerPrefs::SetInt(AppManager::UI_SOUND, on ? 0 : 1);
  PlayerPrefs::SetInt(AppManager::ALL_AUDIO, 1);
}

void InitMainMenu::PlayServiceSlider(float value) {
  PlayerPrefs::SetFloat(AppManager::PLAYSERVICE, value);
}

void InitMainMenu::AudioPlay() {
  if (AppManager::manager && AppManager::manager->UISound() && UIButtonSound) UIButtonSound->Play();
}

void InitMainMenu::currentLanguage(int id) {
  langID = id;
  // Language ids count from 1 and flags from 0, so id 3 marks flag 2. This is a preview; nothing
  // is stored yet.
  LanguageFlagUpdater(id - 1);
}

void InitMainMenu::cancelLanguage() {
  LanguageFlagUpdater(StoredFlagIndex());
}

void InitMainMenu::ApplyLangSettings() {
  // Apply without a flag picked keeps the stored language: nothing to store or reload.
  if (langID < 1 || langID > kLanguages) return;
  PlayerPrefs::SetInt(LANGUAGE_ID, langID);
  gameObject->engine.LoadScreen("Initializer");
}

void InitMainMenu::LanguageFlagUpdater(int id) {
  // All marks are cleared before the range check, so an id outside the list leaves no flag marked
  // and the current picture unchanged.
  for (auto& flag : flagItems)
    if (flag && !flag->children.empty()) flag->children[0]->SetActive(false);
  if (id < 0 || id >= static_cast<int>(flagItems.size())) return;
  GameObject* flag = flagItems[id].get();
  if (!flag) return;
  if (!flag->children.empty()) flag->children[0]->SetActive(true);
  auto* picture = flag->GetComponent<Image>();
  if (langImge && picture) langImge->sprite = picture->sprite;
}

// The flag of the stored language: "LanguageID" 1..12 is flag 0..11; absent or any other
// value reads as English, as the localization manager reads it.
int InitMainMenu::StoredFlagIndex() {
  int v = PlayerPrefs::GetInt(LANGUAGE_ID);
  // A stored 5 gives flag 4; 0 or 13 gives flag 0.
  return v >= 1 && v <= kLanguages ? v - 1 : 0;
}

// What is left of the localization manager of the previous start of the first screen.
void InitMainMenu::RemoveStaleLocalization() {
  Engine& e = gameObject->engine;
  for (GameObject* o : e.FindGameObjectsWithTag("Local"))
    if (!o->GetComponent<LocalizationManager>()) e.Destroy(o);
}

void InitMainMenu::HideUnconfiguredLinks() {
  for (auto& b : linkButtons) {
    if (!b) continue;
    std::string name = LinkNameOf(*b);
    if (gameObject->engine.services->Link(name).empty()) b->gameObject->SetActive(false);
  }
}
