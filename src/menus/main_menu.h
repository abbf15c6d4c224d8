// The main menu ("MainMenu"): play, exit, outside links and the settings (music volume,
// effect and interface sounds, the online-services switch, the language).
#pragma once

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"

class InitMainMenu : public Component {
 public:
  Ptr<Slider> musicSlider;  // 0..1
  Ptr<Text> musicPercTxt;
  Ptr<Toggle> fxSoundToggle;
  Ptr<Text> fxSoundToggleStatus;
  Ptr<Toggle> uiSoundToggle;
  Ptr<Text> uiSoundToggleStatus;
  Ptr<Text> fsToggleStatus;  // a further status label; the code leaves it alone
  Ptr<Slider> playStoreSlider;
  float lastKnownSliderValue = 0;
  Ptr<AudioSource> UIButtonSound;
  int langID = 0;  // the flag picked on the language panel, 1..12; 0 = none yet
  std::vector<Ptr<GameObject>> flagItems;  // Languages order; first child = selection mark
  Ptr<Image> langImge;
  std::string textOn, textOff;
  // Buttons whose click calls OpenNewURL with a link name; hidden when services.json
  // configures no address for that name.
  std::vector<Ptr<Button>> linkButtons;

  void Start() override;
  void Update() override;

  void LoadCategoriesMenu();
  void ExitGame();
  void OpenNewURL(const std::string& linkName);
  void MusicSlider(float value);
  void FxSoundToggle(bool on);
  void UISoundToggle(bool on);
  void PlayServiceSlider(float value);
  void AudioPlay();
  void currentLanguage(int id);
  void cancelLanguage();
  void ApplyLangSettings();
  void LanguageFlagUpdater(int id);

  // The music label for a stored volume: percent, halves to the even neighbour ("12%").
  static std::string PercentLabel(float volume);

 private:
  static int StoredFlagIndex();
  void RemoveStaleLocalization();
  void HideUnconfiguredLinks();
};

// A panel that buttons open and close (settings, language, achievements, the level panel).
class MenuPanel : public Component {
 public:
  void Show() { gameObject->SetActive(true); }
  void Hide() { gameObject->SetActive(false); }
};
