// The first screen's hand-over to the main menu, the language change that runs it again, and
// the two delayed screen loaders.
#include "core/startup.h"

#include <nlohmann/json.hpp>

#include "core/app_manager.h"
#include "core/localization.h"
#include "core/settings_keys.h"
#include "core_test_util.h"
#include "platform/run_hooks.h"
#include "platform/settings.h"
#include "support/harness.h"

using namespace core_test;
using nlohmann::json;

namespace {

// The options point into the directory, so callers declare the TempDir before the world; it is
// then destroyed after it.
TestWorld::Options WithStubScreens(const TempDir& dir) {
  WriteStubScreens(dir.path());
  TestWorld::Options o;
  o.content = {dir.path()};
  return o;
}

// Steps frames until the screen is active; returns the game time at which it was applied.
double StepUntilScreen(TestWorld& w, const std::string& name, double limitSeconds = 5) {
  Engine& e = w.engine();
  // Only events added after this point count, so an earlier opening of the same screen is not
  // mistaken for the new one. The limit is in seconds at 60 steps each, so the default of 5 allows
  // 300 steps.
  const size_t seen = e.events->events.size();
  for (int i = 0; i < limitSeconds * 60; ++i) {
    w.Step();
    for (size_t k = seen; k < e.events->events.size(); ++k) {
      const json& ev = e.events->events[k];
      if (ev["type"] == "screen" && ev["name"] == name) return ev["t"].get<double>();
    }
  }
  ADD_FAILURE() << "screen " << name << " never became active";
  return -1;
}

// Templates are left out, as they carry the same kind of name without being live objects in the
// screen.
int CountNamed(Engine& e, const std::string& name) {
  int n = 0;
  for (auto& o : e.objects())
    if (o->name == name && !o->isTemplate) ++n;
  return n;
}

}  // namespace

TEST(Startup, HandsOverAfterTheTextsAndAgainAfterALanguageChange) {
  TempDir content;
  TestWorld w(WithStubScreens(content));
  Engine& e = w.engine();
  e.LoadScreen("Initializer");
  w.Step();
  ASSERT_NE(LocalizationManager::instance, nullptr);
  EXPECT_TRUE(LocalizationManager::instance->GetIsReady());
  // Ready texts alone do not finish the boot; the hook turns true only once the main menu has been
  // reached.
  EXPECT_FALSE(GetRunHooks().bootDone(e));
  // The texts are ready as the first screen opens, at game time 0.
  EXPECT_NEAR(StepUntilScreen(w, "MainMenu"), 1.5, 1e-6);
  EXPECT_TRUE(GetRunHooks().bootDone(e));

  // Marks the manager with progress, a pending level and the current hint count, so that the
  // checks below can tell a surviving manager from a rebuilt or reset one.
  AppManager* manager = AppManager::manager;
  manager->gameData.CombName("World_1", 1);
  manager->levelneedtoLoad = 5;
  const int hints = PlayerPrefs::GetInt(HINT_COUNT);
  PlayerPrefs::SetInt(LANGUAGE_ID, 2);  // French, as the main menu stores it
  e.LoadScreen("Initializer");
  // Waiting for the first screen to reopen gives the moment from which the second 1.5 s delay is
  // measured.
  const double reopened = StepUntilScreen(w, "Initializer");
  const double handedOver = StepUntilScreen(w, "MainMenu");
  EXPECT_NEAR(handedOver - reopened, 1.5, 1e-6);

  EXPECT_EQ(e.FindObjectsOfType<AppManager>().size(), 1u);
  // The same pointer as before the reload: the original manager survives, and no second one
  // remains beside it.
  EXPECT_EQ(AppManager::manager, manager);
  EXPECT_EQ(CountNamed(e, "AppManager"), 1);
  EXPECT_EQ(manager->gameData.names, std::vector<std::string>{"World_1:1"});
  EXPECT_EQ(manager->levelneedtoLoad, 5);
  EXPECT_EQ(PlayerPrefs::GetInt(HINT_COUNT), hints);
  ASSERT_TRUE(manager->bgAudio);
  EXPECT_EQ(manager->bgAudio->gameObject, manager->gameObject->children.at(0));  // story board

  ASSERT_EQ(e.FindObjectsOfType<LocalizationManager>().size(), 1u);
  // Fetched again rather than kept from the first run, since the test requires one instance with
  // the new language, not the same object.
  LocalizationManager* texts = LocalizationManager::instance;
  EXPECT_EQ(texts->activeLang, Languages::French);
  EXPECT_EQ(texts->GetLocalizedValue("settings_on"), LangValue("French", "settings_on"));
  // If both languages had the same text here, the check above would pass even without a language
  // change.
  EXPECT_NE(LangValue("French", "settings_on"), LangValue("English", "settings_on"));
  EXPECT_TRUE(w.Errors().empty());
}

TEST(Startup, WaitsAsLongAsTheTextsAreNotReady) {
  TempDir content;
  TestWorld w(WithStubScreens(content));
  w.BuildOne({{"name", "StartupManager"}, {"components", {{{"type", "StartupManager"}}}}});
  // Three seconds is twice the usual delay, so a countdown that ignored the texts would have asked
  // for the menu by now.
  w.StepSeconds(3);
  EXPECT_FALSE(StartupManager::loadRequested);
  w.BuildOne(LocalizationObject());
  // The 1.5 s count from when the texts appear, so the menu is due at about 4.5 s. The tolerance
  // of 0.02 s is slightly more than one frame of 1/60 s.
  EXPECT_NEAR(StepUntilScreen(w, "MainMenu") - 3.0, 1.5, 0.02);
}

TEST(DelayedLoading, TheMenuVariantLoadsOnTheNextFrameWhateverTheSoundOrSpeed) {
  struct Case {
    bool uiSound;
    bool withClick;
    float speed;
  };
  // Starts from everything on, then changes one factor at a time: sound off, time stopped, no
  // click source. Speed 0 shows that the loader does not wait on scaled time, which would never
  // pass.
  for (Case c :
       {Case{true, true, 1}, Case{false, true, 1}, Case{true, true, 0}, Case{true, false, 1}}) {
    SCOPED_TRACE(testing::Message()
                 << "sound " << c.uiSound << ", click " << c.withClick << ", speed " << c.speed);
    TempDir content;
    TestWorld w(WithStubScreens(content));
    w.BuildOne(ManagerObject());
    GameObject* owner = w.BuildOne(
        {{"name", "Controller"}, {"components", {{{"type", "AudioSource"}, {"clip", "click"}}}}});
    w.Step();
    auto* click = owner->GetComponent<AudioSource>();
    // The stored setting is inverted: 0 means the sound is on, 1 means it is off.
    PlayerPrefs::SetInt(AppManager::UI_SOUND, c.uiSound ? 0 : 1);
    Time::SetTimeScale(c.speed);
    Ptr<AudioSource> source = c.withClick ? click : nullptr;
    // The audio source is also the component that runs the routine, so it is needed even when the
    // source argument is null. The click is counted before any step, so the routine must play it
    // as it starts.
    w.engine().StartRoutine(click, DelaySceneLoaderMenu(click, source, "Target"));
    EXPECT_EQ(click->playCount, c.uiSound && c.withClick ? 1 : 0);
    w.Step();  // the routine asks for the screen in this frame
    EXPECT_NE(w.engine().activeScreen(), "Target");
    // The request made in the previous step takes effect in this one, which is why the screen was
    // still a different one just before.
    w.Step();
    EXPECT_EQ(w.engine().activeScreen(), "Target");
  }
}

TEST(DelayedLoading, TheStoryVariantWaitsOneSecondWithOrWithoutTheClick) {
  for (bool uiSound : {true, false}) {
    TempDir content;
    TestWorld w(WithStubScreens(content));
    w.BuildOne(ManagerObject());
    GameObject* owner = w.BuildOne(
        {{"name", "Controller"}, {"components", {{{"type", "AudioSource"}, {"clip", "click"}}}}});
    w.Step();
    auto* click = owner->GetComponent<AudioSource>();
    PlayerPrefs::SetInt(AppManager::UI_SOUND, uiSound ? 0 : 1);
    const double started = Time::timeAsDouble();
    w.engine().StartRoutine(click, DelaySceneLoaderStory(click, click, "Target"));
    EXPECT_EQ(click->playCount, uiSound ? 1 : 0);
    // The load may land up to one frame away from the full second, hence 1/60 s plus a small
    // rounding margin. With the sound off the wait must stay the same.
    EXPECT_NEAR(StepUntilScreen(w, "Target") - started, 1.0, 1.0 / 60 + 1e-6);
  }
}
