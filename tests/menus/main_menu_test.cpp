// The main menu: the sound settings and their labels, the language panel, links, play and exit.
#include "menus/main_menu.h"

#include <fstream>

#include "core/settings_keys.h"
#include "menus/menu_world.h"
#include "platform/audio.h"
#include "platform/device.h"

namespace {

// The order matters: a stored language id is the position in this list plus one, so 2 is French
// and 12 is Danish, and MarkedFlags pairs the list with the menu's flag items by index.
const char* const kLanguages[] = {"English", "French",     "Italian", "German",
                                  "Spanish", "Japanese",   "Chinese", "Korean",
                                  "Polish",  "Portuguese", "Russian", "Danish"};

// The languages whose flag shows its selection mark (the panel may be closed).
std::vector<std::string> MarkedFlags(MenuWorld& m) {
  std::vector<std::string> out;
  auto& flags = m.Get<InitMainMenu>("Initializer")->flagItems;
  // The loop ends with the shorter of the two lists and skips empty slots. activeSelf reads the
  // mark's own switch, which a closed parent panel does not change.
  for (size_t i = 0; i < flags.size() && i < std::size(kLanguages); ++i)
    if (flags[i] && flags[i]->children[0]->activeSelf()) out.push_back(kLanguages[i]);
  return out;
}

void OpenLanguagePanel(MenuWorld& m) {
  m.Click("SettingsButton");
  m.Click("LanguageButton");
  // A failed ASSERT leaves only this helper; the calling test carries on and will fail at its next
  // step.
  ASSERT_TRUE(m.Shown("LanguagePanel"));
}

}  // namespace

TEST(MainMenu, MusicLabelShowsTheStoredVolumeRoundedHalfToEven) {
  struct Case {
    float stored;
    const char* label;
  };
  // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true ties: the first goes down to
  // the even 12, the second up to the even 38. Ordinary rounding would give 13 for the first.
  for (Case c : {Case{0.125f, "12%"}, Case{0.375f, "38%"}, Case{1.0f, "100%"}, Case{0, "0%"}}) {
    SCOPED_TRACE(c.label);
    MenuWorld m;
    // Stored before the boot, so the managers and the menu find the value when they start.
    m.prefs().SetFloat(AppManager::BG_MUSIC, c.stored);
    m.Boot();
    m.Click("SettingsButton");
    EXPECT_EQ(m.Get<Text>("MusicPercent")->text, c.label);
    EXPECT_FLOAT_EQ(m.Get<Slider>("MusicSlider")->value, c.stored);
  }
}

TEST(MainMenu, FirstStartStoresTheDefaultVolumeAndServicesSwitch) {
  MenuWorld m;
  m.Boot();
  // Nothing was stored beforehand, so these values can only come from the first start itself.
  EXPECT_FLOAT_EQ(m.prefs().GetFloat(AppManager::BG_MUSIC), 0.5f);
  EXPECT_FLOAT_EQ(m.prefs().GetFloat(AppManager::PLAYSERVICE), 1.0f);
  m.Click("SettingsButton");
  EXPECT_FLOAT_EQ(m.Get<Slider>("ServicesSlider")->value, 1.0f);
  EXPECT_EQ(m.Get<Text>("MusicPercent")->text, "50%");
  EXPECT_EQ(m.Get<Text>("EffectsStatus")->text, MenuWorld::Text("settings_on"));
}

TEST(MainMenu, SoundTogglesStoreTheirSwitchAndLabel) {
  struct Case {
    const char* toggle;
    const std::string& key;
    const char* status;
  };
  // The keys work the other way round from what one may expect: 1 means the sound is off and 0
  // means it is on.
  for (Case c : {Case{"EffectsToggle", AppManager::FX_SOUND, "EffectsStatus"},
                 Case{"InterfaceToggle", AppManager::UI_SOUND, "InterfaceStatus"}}) {
    SCOPED_TRACE(c.toggle);
    MenuWorld m;
    m.Boot();
    m.Click("SettingsButton");
    // Written after the panel is open, so the press on the toggle is what has to lift the mute,
    // even though it turns a sound off.
    m.prefs().SetInt(AppManager::ALL_AUDIO, 0);  // as left by the gameplay mute
    m.Click(c.toggle);
    EXPECT_EQ(m.prefs().GetInt(c.key), 1);
    EXPECT_EQ(m.prefs().GetInt(AppManager::ALL_AUDIO), 1);
    EXPECT_EQ(m.Get<Text>(c.status)->text, MenuWorld::Text("settings_off"));
    EXPECT_FALSE(m.Get<Toggle>(c.toggle)->isOn);
    // The one test body serves both switches: the pressed one must silence its own kind of sound
    // and leave the other playing.
    bool effectsOff = c.key == AppManager::FX_SOUND;
    EXPECT_EQ(AppManager::manager->FXSound(), !effectsOff);
    EXPECT_EQ(AppManager::manager->UISound(), effectsOff);

    m.Click(c.toggle);
    EXPECT_EQ(m.prefs().GetInt(c.key), 0);
    EXPECT_EQ(m.Get<Text>(c.status)->text, MenuWorld::Text("settings_on"));
  }
}

TEST(MainMenu, EverythingTurnedDownPausesAllAudio) {
  MenuWorld m;
  m.Boot();
  m.Click("SettingsButton");
  m.Click("EffectsToggle");
  m.Click("InterfaceToggle");
  // Two switches off are not enough: the music is still at its default volume, so the overall
  // value stays 1 until the slider reaches 0 as well.
  EXPECT_EQ(m.prefs().GetInt(AppManager::ALL_AUDIO), 1);
  m.Get<Slider>("MusicSlider")->SetValue(0);  // dragged to the left end
  EXPECT_FLOAT_EQ(m.prefs().GetFloat(AppManager::BG_MUSIC), 0);
  m.w.Step(2);
  EXPECT_EQ(m.prefs().GetInt(AppManager::ALL_AUDIO), 0);
  EXPECT_TRUE(AudioListener::pause());

  // Raising one of the three is enough to end the pause; both toggles are still off here.
  m.Get<Slider>("MusicSlider")->SetValue(0.3f);
  m.w.Step(2);
  EXPECT_EQ(m.prefs().GetInt(AppManager::ALL_AUDIO), 1);
  EXPECT_FALSE(AudioListener::pause());
}

// The mute wins over the single settings. The stored volume of 0.7 is overwritten with 0 and both
// switches are stored as 1, so the old volume is gone after this start.
TEST(MainMenu, StoredMuteOpensWithEverythingOff) {
  MenuWorld m;
  m.prefs().SetInt(AppManager::ALL_AUDIO, 0);
  m.prefs().SetFloat(AppManager::BG_MUSIC, 0.7f);
  m.Boot();
  auto* menu = m.Get<InitMainMenu>("Initializer");
  EXPECT_FLOAT_EQ(menu->musicSlider->value, 0);
  EXPECT_FALSE(menu->fxSoundToggle->isOn);
  EXPECT_FALSE(menu->uiSoundToggle->isOn);
  EXPECT_FLOAT_EQ(m.prefs().GetFloat(AppManager::BG_MUSIC), 0);
  EXPECT_EQ(m.prefs().GetInt(AppManager::FX_SOUND), 1);
  EXPECT_EQ(m.prefs().GetInt(AppManager::UI_SOUND), 1);
  EXPECT_EQ(m.prefs().GetInt(AppManager::ALL_AUDIO), 0);
}

TEST(MainMenu, StoredLanguageSelectsItsFlag) {
  struct Case {
    int stored;  // 0: no key
    const char* flag;
  };
  // Ids run from 1 to 12. A missing key and the value 13, one past the end, both fall back to
  // English.
  for (Case c : {Case{0, "English"}, Case{1, "English"}, Case{2, "French"}, Case{12, "Danish"},
                 Case{13, "English"}}) {
    SCOPED_TRACE(c.stored);
    MenuWorld m;
    // For 0 the write is skipped, so the case covers a missing key and not a stored 0.
    if (c.stored) m.prefs().SetInt(LANGUAGE_ID, c.stored);
    m.Boot();
    EXPECT_EQ(MarkedFlags(m), std::vector<std::string>{c.flag});
    // The flag pictures are named in lower case, so Danish becomes flag_danish.
    std::string lower = c.flag;
    lower[0] = static_cast<char>(std::tolower(lower[0]));
    EXPECT_EQ(m.Get<InitMainMenu>("Initializer")->langImge->sprite.name, "flag_" + lower);
  }
}

TEST(MainMenu, PickedLanguageCancelledKeepsTheStoredOne) {
  MenuWorld m;
  m.Boot();
  OpenLanguagePanel(m);
  m.Click("FlagFrench");
  auto* menu = m.Get<InitMainMenu>("Initializer");
  // Picking a flag changes the menu's own id, mark and picture as a preview; nothing is stored
  // before Apply is pressed.
  EXPECT_EQ(menu->langID, 2);
  EXPECT_EQ(MarkedFlags(m), std::vector<std::string>{"French"});
  EXPECT_EQ(menu->langImge->sprite.name, "flag_french");

  m.Click("CancelButton");
  EXPECT_FALSE(m.Shown("LanguagePanel"));
  // With still no key stored, going back to the stored language means the default, English.
  EXPECT_FALSE(m.prefs().HasKey(LANGUAGE_ID));
  EXPECT_EQ(MarkedFlags(m), std::vector<std::string>{"English"});
  EXPECT_EQ(menu->langImge->sprite.name, "flag_english");
}

TEST(MainMenu, AppliedLanguageComesBackAfterTheFirstScreen) {
  MenuWorld m;
  m.Boot();
  OpenLanguagePanel(m);
  m.Click("FlagDanish");
  m.Click("ApplyButton");
  EXPECT_EQ(m.prefs().GetInt(LANGUAGE_ID), 12);
  // A new language sends the game back through its first screen, where the texts are loaded again.
  EXPECT_EQ(m.engine().activeScreen(), "Initializer");

  // Wait at most 600 frames, so a hand-over that fails ends in the assertion below and not in an
  // endless loop.
  for (int i = 0; i < 600 && m.engine().activeScreen() != "MainMenu"; ++i) m.w.Step();
  ASSERT_EQ(m.engine().activeScreen(), "MainMenu");
  m.w.Step();
  EXPECT_EQ(LocalizationManager::instance->activeLang, Languages::Danish);
  EXPECT_EQ(m.Find("PlayButton")->children[0]->GetComponent<Text>()->text,
            MenuWorld::Text("mm_play"));
  // Without this line the label check above would also pass if both sides had stayed in English.
  EXPECT_NE(MenuWorld::Text("mm_play"), "Play");
  EXPECT_EQ(MarkedFlags(m), std::vector<std::string>{"Danish"});
  // The old manager's leftover object is gone; one manager of each kind remains.
  EXPECT_EQ(m.engine().FindGameObjectsWithTag("Local").size(), 1u);
  EXPECT_EQ(m.engine().FindObjectsOfType<LocalizationManager>().size(), 1u);
  EXPECT_EQ(m.engine().FindObjectsOfType<AppManager>().size(), 1u);
}

TEST(MainMenu, ApplyWithoutAPickedFlagKeepsTheStoredLanguage) {
  MenuWorld m;
  m.prefs().SetInt(LANGUAGE_ID, 3);
  m.Boot();
  OpenLanguagePanel(m);
  m.Click("ApplyButton");
  m.w.Step();
  EXPECT_EQ(m.prefs().GetInt(LANGUAGE_ID), 3);
  EXPECT_EQ(m.engine().activeScreen(), "MainMenu");
  // The single load is the one made by Boot, so Apply did not send the game through the first
  // screen again.
  EXPECT_EQ(m.ScreenLoads("Initializer"), 1);
  EXPECT_FALSE(m.Shown("LanguagePanel"));
}

TEST(MainMenu, LinkButtonsNeedAConfiguredAddress) {
  {
    // The inner block ends this game before a second one is built with other content.
    MenuWorld m;  // the shipped services.json configures no link
    m.Boot();
    for (const char* b : {"RateButton", "MoreGamesButton", "PrivacyButton"})
      EXPECT_FALSE(m.Shown(b)) << b;
  }
  TempDir overlay;
  {
    std::ofstream f(overlay.path() + "/services.json");
    // The rate link is set but has the wrong kind of address, and there is no entry for more
    // games; the two cases must behave differently.
    f << R"({"links": {"privacy": "https://example.org/privacy", "rate": "file:///etc/passwd"}})";
  }
  TestWorld::Options o;
  o.content = {overlay.path()};
  MenuWorld m(o);
  m.Boot();
  EXPECT_FALSE(m.Shown("MoreGamesButton"));
  m.Click("PrivacyButton");
  m.Click("RateButton");  // configured, but not a web or mail address: refused
  // One address was opened in total, although two link buttons were pressed.
  EXPECT_EQ(m.engine().device->openedUrls, std::vector<std::string>{"https://example.org/privacy"});
  EXPECT_EQ(m.w.CountLog("refused to open"), 1);
}

TEST(MainMenu, PlayLeadsToTheStoryAndExitQuits) {
  MenuWorld m;
  m.Boot();
  m.Click("ExitButton");
  // Exit just raises a flag here and the game goes on running, which is why Play can still be
  // pressed in the same test.
  EXPECT_TRUE(m.engine().quitRequested);
  m.Click("PlayButton");
  m.w.Step();
  EXPECT_EQ(m.engine().activeScreen(), "StoryBoard");
}

TEST(MainMenu, NewPlayerGoesFromTheMenuThroughTheStoryIntoTheFirstLevel) {
  MenuWorld m;
  m.Boot();
  m.Click("PlayButton");
  m.w.Step();
  ASSERT_EQ(m.engine().activeScreen(), "StoryBoard");
  // The limit is 40 seconds at 60 frames a second, enough for the whole opening story, which this
  // test does not skip.
  for (int i = 0; i < 60 * 40 && m.engine().activeScreen() != "CategoryMenu"; ++i) m.w.Step();
  ASSERT_EQ(m.engine().activeScreen(), "CategoryMenu");
  // The story stored its end before the map opened, so the opening is not counted again as a first
  // visit.
  EXPECT_EQ(PlayerData::LoadGame()->storyCount, 1);
  m.w.Step();
  m.Click("World1Button");
  m.Click("Level1Button");
  m.w.Step();
  EXPECT_EQ(m.engine().activeScreen(), "World_1");
  EXPECT_EQ(AppManager::manager->resourcePath, "World_1");
  EXPECT_EQ(AppManager::manager->levelneedtoLoad, 1);
}
