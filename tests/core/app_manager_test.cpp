// The application manager: start-up settings, the sound and cursor switches, the tap ripple,
// the outside services and the hand-over of the level choice.
#include "core/app_manager.h"

#include "core/settings_keys.h"
#include "core_test_util.h"
#include "platform/render.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "support/harness.h"

using namespace core_test;
using nlohmann::json;

namespace {

// Builds the application manager from JSON in a test world, steps frames by hand and reads the
// outcome from stored settings, engine state and recorded service calls. The manager is reached
// through one static pointer, so a world has to be built before it is read. Order matters
// throughout: settings are written before the start or the step that picks them up, and service
// answers are checked a frame after the request. Many checks count calls or changes, since a
// repeated action can leave the same final state.
const json kCamera = {{"name", "Main Camera"},
                      {"tag", "MainCamera"},
                      {"components", {{{"type", "Camera"}, {"orthographicSize", 5.4}}}}};

// Extra fields override those of the standard manager object. The static pointer is read after the
// build and the first step, so callers receive a manager that has already run a frame.
AppManager& StartManager(TestWorld& w, json fields = json::object()) {
  w.BuildOne(ManagerObject(std::move(fields)));
  w.Step();
  return *AppManager::manager;
}

// Service and action must both match exactly; name and score are ignored, so calls differing just
// in those are counted together.
int CountCalls(Engine& e, const std::string& service, const std::string& what) {
  int n = 0;
  for (auto& c : e.services->calls)
    if (c.service == service && c.what == what) ++n;
  return n;
}

}  // namespace

TEST(AppManager, EachStartAddsTwoHintsAndTheFirstTurnsAudioOn) {
  TempDir dir;
  TestWorld::Options o;
  // The worlds below share this folder, which is how settings written in one pass reach the next.
  o.userDir = dir.path();
  struct Case {
    int storedBefore;  // -1: leave the settings as the last start left them
    int hintsAfter;
  };
  // The passes run in this order for a reason: an empty store gives 0 + 2 = 2, the next start
  // finds 2 and gives 4, and the last finds the forced 3 and gives 5.
  for (Case c : {Case{-1, 2}, Case{-1, 4}, Case{3, 5}}) {
    TestWorld w(o);
    // Has to come before the start, which adds its two hints to whatever count it finds.
    if (c.storedBefore >= 0) PlayerPrefs::SetInt(HINT_COUNT, c.storedBefore);
    AppManager& m = StartManager(w);
    EXPECT_EQ(PlayerPrefs::GetInt(HINT_COUNT), c.hintsAfter);
    EXPECT_EQ(PlayerPrefs::GetInt(AppManager::ALL_AUDIO), 1);
    EXPECT_TRUE(m.FXSound());
    EXPECT_TRUE(m.UISound());
    EXPECT_EQ(m.bgAudio->volume, 0.0f);  // until the main menu stores its default
    w.Step(3);
    EXPECT_EQ(PlayerPrefs::GetInt(HINT_COUNT), c.hintsAfter);  // once per start, not per frame
  }
}

TEST(AppManager, TheMasterSwitchSilencesEverythingUntilTurnedBackOn) {
  TestWorld w;
  AppManager& m = StartManager(w);
  // These two settings read the other way round from ALL_AUDIO: a stored 1 makes FXSound and
  // UISound return false, while ALL_AUDIO at 1 lets sound play.
  PlayerPrefs::SetInt(AppManager::FX_SOUND, 1);
  PlayerPrefs::SetInt(AppManager::UI_SOUND, 1);
  EXPECT_FALSE(m.FXSound());
  EXPECT_FALSE(m.UISound());
  PlayerPrefs::SetInt(AppManager::FX_SOUND, 0);
  PlayerPrefs::SetInt(AppManager::UI_SOUND, 0);
  PlayerPrefs::SetFloat(AppManager::BG_MUSIC, 0.7f);
  PlayerPrefs::SetInt(AppManager::ALL_AUDIO, 0);
  // The listener is checked after a frame because the manager takes over the changed setting while
  // stepping.
  w.Step();
  EXPECT_TRUE(AudioListener::pause());
  PlayerPrefs::SetInt(AppManager::ALL_AUDIO, 1);
  w.Step();
  EXPECT_FALSE(AudioListener::pause());
  EXPECT_FLOAT_EQ(m.bgAudio->volume, 0.7f);
}

TEST(AppManager, CursorHandlerSwitchesOnlyKnownCursorsAndOnlyInCursorMode) {
  TestWorld w;
  AppManager& m = StartManager(w);
  EXPECT_EQ(Cursor::current(), "cursor_base");  // set at first enable
  auto& rs = w.engine().renderState;
  struct Case {
    int reference;
    const char* cursor;  // null: unchanged
  };
  // References 3 and -1 lie just outside the known range 0 to 2. They follow thumbs-up, so that
  // cursor must survive both before 0 brings the base cursor back.
  for (Case c : {Case{1, "cursor_turtle"}, Case{2, "cursor_thumbs_up"}, Case{3, nullptr},
                 Case{-1, nullptr}, Case{0, "cursor_base"}}) {
    const std::string before = Cursor::current();
    // Comparing names alone would miss a cursor being set again to itself, so the number of
    // changes is compared as well.
    const int changes = rs.cursorChanges;
    m.CursorHandler(c.reference);
    EXPECT_EQ(Cursor::current(), c.cursor ? c.cursor : before) << c.reference;
    EXPECT_EQ(rs.cursorChanges, changes + (c.cursor ? 1 : 0)) << c.reference;
  }
  EXPECT_EQ(rs.cursorHotspotX, 0);
  EXPECT_EQ(rs.cursorHotspotY, 0);
  m.cursorMode = false;
  const int changes = rs.cursorChanges;
  // Reference 0 may name the cursor already showing, so an unchanged count is the proof that the
  // call was ignored.
  for (int ref : {0, 1, 2}) m.CursorHandler(ref);
  EXPECT_EQ(rs.cursorChanges, changes);
}

TEST(AppManager, TheTapRippleShowsOnlyAtGameSpeedOne) {
  TestWorld w;
  w.BuildOne(kCamera);
  AppManager& m = StartManager(w);
  w.Tap(Vec2{1, 2});
  GameObject* ripple = w.Find("Click_Circel(Clone)");
  ASSERT_NE(ripple, nullptr);
  EXPECT_NEAR(ripple->transform.position().x, 1, 1e-3);
  EXPECT_NEAR(ripple->transform.position().y, 2, 1e-3);
  // The first ripple has to be gone before the next checks, because they search by the same object
  // name.
  w.StepSeconds(1.0);
  EXPECT_EQ(w.Find("Click_Circel(Clone)"), nullptr);

  // Covers paused, faster and slower play: a speed above zero is not enough, it has to be 1.
  for (float speed : {0.0f, 2.0f, 0.5f}) {
    Time::SetTimeScale(speed);
    w.Tap(Vec2{0, 0});
    EXPECT_EQ(w.Find("Click_Circel(Clone)"), nullptr) << speed;
  }
  // Back at normal speed, the missing ripple can be put down to the cursorRipple switch alone.
  Time::SetTimeScale(1);
  m.cursorRipple = false;
  w.Tap(Vec2{0, 0});
  EXPECT_EQ(w.Find("Click_Circel(Clone)"), nullptr);
  EXPECT_TRUE(w.Errors().empty());
}

TEST(AppManager, WithoutTheRippleTemplateATapShowsNothing) {
  TestWorld::Options o;
  o.useGameData = false;
  TestWorld w(o);
  w.BuildOne(kCamera);
  w.BuildOne({{"name", "AppManager"}, {"components", {{{"type", "AppManager"}}}}});
  w.Step();
  // Stops the test here if no manager registered itself, since the next line dereferences the
  // pointer.
  ASSERT_NE(AppManager::manager, nullptr);
  EXPECT_TRUE(AppManager::manager->circleAnim.empty());
  w.Tap(Vec2{0, 0});
  EXPECT_EQ(w.Find("Click_Circel(Clone)"), nullptr);
  EXPECT_TRUE(w.Errors().empty());
}

TEST(AppManager, StartsTheAnalyticsAndSocialServices) {
  TestWorld w;
  // Built without StartManager, whose step would hide the moment between initialising the social
  // service and its answer.
  w.BuildOne(ManagerObject());
  Engine& e = w.engine();
  EXPECT_EQ(CountCalls(e, "analytics", "Initialize"), 1);
  EXPECT_EQ(CountCalls(e, "social", "Init"), 1);
  EXPECT_EQ(CountCalls(e, "social", "ActivateApp"), 0);
  w.Step();  // the service reports back on the next frame
  EXPECT_EQ(CountCalls(e, "social", "ActivateApp"), 1);
  // Hiding the game through the service callback freezes time at 0, and showing it again restores
  // 1.
  e.services->social->VisibilityChanged(false);
  EXPECT_EQ(Time::timeScale(), 0);
  e.services->social->VisibilityChanged(true);
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST(AppManager, SendsAnalyticsEventsAndCombinesWorldAndLevel) {
  TestWorld w;
  AppManager& m = StartManager(w);
  auto& calls = w.engine().services->calls;
  // Drops the calls made during start-up, so indexes 0 to 3 below match the four sends in order.
  calls.clear();
  m.LAGameStart("World_3/7");
  m.LAGameComplete("World_3/7");
  m.LAGameFail("World_3/7", 4);
  m.NotificationDelivered(0);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].what, "Start");
  EXPECT_EQ(calls[1].what, "Complete");
  EXPECT_EQ(calls[2].what, "Fail");
  EXPECT_TRUE(calls[2].hasScore);
  EXPECT_EQ(calls[2].score, 4);
  // The fourth call is left out because its name is composed from a text and the number passed in.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i].name, "World_3/7");
  EXPECT_EQ(calls[3].what, "Design");
  EXPECT_EQ(calls[3].name, "Notification Delivered : 0");

  // For these one-digit levels the result is world times ten plus level: 3 and 7 give 3 * 10 + 7 =
  // 37.
  for (auto [world, level, expected] : {std::tuple{3, 7, 37}, {8, 9, 89}, {1, 1, 11}}) {
    m.worldID = world;
    m.levelneedtoLoad = level;
    EXPECT_EQ(m.LevelCalculator(), expected);
  }
}

TEST(AppManager, TheReviewRoutineLaunchesTheFlowOnlyWithATicket) {
  for (bool fails : {false, true}) {
    TestWorld w;
    AppManager& m = StartManager(w);
    Engine& e = w.engine();
    e.services->reviewFails = fails;
    m.RequestInAppReview();
    EXPECT_TRUE(m.reviewManager);
    w.Step();  // the request completes
    // The ticket is held just between two steps: it is set once the request succeeds and cleared
    // again by the later frames, so it must be checked here.
    EXPECT_EQ(m.playReviewInfo, !fails);
    w.Step(3);
    EXPECT_EQ(CountCalls(e, "review", "Request"), 1);
    EXPECT_EQ(CountCalls(e, "review", "Launch"), fails ? 0 : 1);
    EXPECT_FALSE(m.playReviewInfo);
    EXPECT_FALSE(m.reviewManager);
  }
}

TEST(AppManager, UnlockingTwiceClaimsOnceAndAsksTheServiceEachTime) {
  TestWorld w;
  AppManager& m = StartManager(w);
  UnlockAchievement(PlayerData::AchIDs::ACH_05);
  UnlockAchievement(PlayerData::AchIDs::ACH_05);
  EXPECT_EQ(m.gameData.achievements, std::vector<PlayerData::AchIDs>{PlayerData::AchIDs::ACH_05});
  EXPECT_EQ(CountEvents(w.engine(), "save"), 1);
  EXPECT_EQ(w.CountLog("You claimedACH_05"), 1);
  // Matches on the service's own identifier for the achievement rather than the game's name for
  // it. Both unlocks reach the service although the claim and the save happened once.
  int unlocks = 0;
  for (auto& c : w.engine().services->calls)
    if (c.service == "achievements" && c.name == w.engine().services->AchievementId("ACH_05"))
      ++unlocks;
  EXPECT_EQ(unlocks, 2);
  EXPECT_NE(w.engine().services->AchievementId("ACH_05"), "ACH_05");  // configured
}

namespace {
// Stands in for the selection screen's controller: the three fields it hands over.
class FakeCategory : public Component {
 public:
  // The manager stores these under other names: sceneName becomes resourcePath, levelCount becomes
  // levelneedtoLoad and worldInt becomes worldID.
  std::string sceneName;
  int levelCount = 0;
  int worldInt = 0;
};
}  // namespace

TEST(AppManager, CopiesTheLevelChoiceFromTheSelectionScreen) {
  TestWorld w;
  w.engine()
      .registry.Add<FakeCategory>("InitCategory")
      .Field("sceneName", &FakeCategory::sceneName)
      .Field("levelCount", &FakeCategory::levelCount)
      .Field("worldInt", &FakeCategory::worldInt);
  AppManager& m = StartManager(w);
  w.engine().LoadScreenFromDocument(
      "CategoryMenu",
      json::parse(R"({"format": 1, "objects": [{"name": "Initializer", "components": [
          {"type": "InitCategory", "sceneName": "World_3", "levelCount": 7, "worldInt": 3}]}]})"));
  w.Step();
  EXPECT_EQ(m.resourcePath, "World_3");
  EXPECT_EQ(m.levelneedtoLoad, 7);
  EXPECT_EQ(m.worldID, 3);
  // The new screen has no InitCategory object, so the values checked below can come only from what
  // the manager kept. The manager itself must outlive the screen change for the reference to stay
  // usable.
  w.engine().LoadScreenFromDocument("World_3", json::parse(R"({"format": 1, "objects": []})"));
  w.Step(2);
  EXPECT_EQ(m.resourcePath, "World_3");  // kept on every other screen
  EXPECT_EQ(m.levelneedtoLoad, 7);
}
