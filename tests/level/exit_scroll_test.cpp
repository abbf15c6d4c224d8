// The scroll, the hint and the world-end exit of a ninth level, on the real gameplay screen.
#include "core/settings_keys.h"
#include "gameplay_support.h"
#include "level/level_exit.h"
#include "platform/physics.h"
#include "platform/settings.h"

using namespace gameplay_test;

namespace {

// Returns null once the scroll has left the screen, which the tests use as the sign that it was
// collected.
Scroll* LevelScroll(TestWorld& w) {
  GameObject* s = w.engine().FindWithTag("Scroll");
  return s ? s->GetComponent<Scroll>() : nullptr;
}

// Looks the exit up afresh on every call, so a null result tells that it has hidden.
GameObject* WorldEnd(TestWorld& w) {
  return w.Find("WorldEndExit");
}

}  // namespace

// The 72 asked for cannot be reached: eight worlds of nine levels give 72 ids, and skipping "19"
// leaves 71. World 1 level 9 holds the missing one, so collecting it completes the set.
TEST(WorldEndExit, With71ScrollsSavedReachingTheExitOpensTheEndingOnTheSecondFrame) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  WriteSave(FirstScrolls(72, "19"));  // every scroll but this level's
  StartManagers(w);
  OpenLevel(w, 1, 9);
  ASSERT_TRUE(StepUntil(w, [&] { return !LevelScroll(w); }))
      << "the exit collects the untapped scroll";
  // First frame: the scroll told the exit, the file still holds 71, the warning is up.
  EXPECT_EQ(PlayerData::LoadGame()->scrollID.size(), 71u);
  EXPECT_NE(w.Find("WorldEndWarning"), nullptr);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  // Time scale is already 0 here, so the hand-over has to advance by frames and not by game time.
  w.Step();  // second frame: the scroll is saved and the ending requested
  auto saved = PlayerData::LoadGame();
  EXPECT_EQ(saved->scrollID.size(), 72u);
  EXPECT_EQ(saved->storyCount, 9);
  w.Step();
  EXPECT_EQ(w.engine().activeScreen(), "StoryBoard");
}

// Skipping "19" makes the nine ids run 11 to 18 and then 21. With this level's scroll the save
// holds ten of 72, so the ending must stay shut.
TEST(WorldEndExit, WithoutAllScrollsItSavesThisOneWarnsAndLetsTheTurtleFinish) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  WriteSave(FirstScrolls(9, "19"));
  StartManagers(w);
  OpenLevel(w, 1, 9);
  GameObject* exit = WorldEnd(w);
  auto* trigger = exit->GetComponent<CircleCollider2D>();
  EXPECT_FALSE(trigger->enabled()) << "closed until the turtle holds three stars";
  // The trigger is read one frame after the third star, which gives the exit a frame to notice the
  // count.
  ASSERT_TRUE(StepUntil(w, [&] { return Turtle(w)->starCount == 3; }));
  w.Step();
  EXPECT_TRUE(trigger->enabled());
  EXPECT_EQ(w.Find("ExitLock"), nullptr);

  // The warning stops the time, so a time scale of 0 marks the moment the turtle reached the exit.
  ASSERT_TRUE(StepUntil(w, [&] { return Time::timeScale() == 0; }));
  w.Step(3);
  EXPECT_TRUE(PlayerData::LoadGame()->isScrollExist("19"));
  EXPECT_EQ(WorldEnd(w), nullptr) << "the exit hides once the scroll is saved";
  EXPECT_NE(w.Find("WorldEndWarning"), nullptr);
  EXPECT_EQ(Time::timeScale(), 0.0f);

  Click(w, "ContinueButton");
  EXPECT_EQ(Time::timeScale(), 1.0f);
  ASSERT_TRUE(StepUntil(w, [&] { return ResultShown(w); }));
  w.Step();
  EXPECT_EQ(LevelFinishHandler::outcome, "won");
  EXPECT_EQ(w.engine().activeScreen(), "World_1");
}

TEST(Scroll, ATapCollectsItOnlyWhileTheGameRunsAndTheLevelIsOn) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  OpenLevel(w, 1, 2);
  Scroll* scroll = LevelScroll(w);
  ASSERT_NE(scroll, nullptr);
  // The spot is read once, so both taps hit the same point and differ only in the pause state.
  Vec2 at = scroll->GetComponent<Collider2D>()->boundsCenter();

  Click(w, "PauseButton");
  w.Tap(at);
  EXPECT_FALSE(scroll->collected());
  Click(w, "PauseButton");

  w.Tap(at);
  EXPECT_TRUE(scroll->collected());
  EXPECT_EQ(LevelScroll(w), nullptr);
  EXPECT_TRUE(AppManager::manager->gameData.isScrollExist("12"));
  EXPECT_FALSE(PlayerData::LoadGame()->isScrollExist("12")) << "kept in memory until the next save";
  EXPECT_FALSE(w.Find("HintButton")->GetComponent<Button>()->interactable);
  EXPECT_NE(w.Find("MagicalSource(Clone)"), nullptr);
}

TEST(Scroll, ANinthLevelsScrollIsOnlyRecordedAtTheWorldEndExit) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  OpenLevel(w, 1, 9);
  LevelScroll(w)->WhenMouseDown();
  EXPECT_FALSE(AppManager::manager->gameData.isScrollExist("19"));
  // A turtle that stands still cannot reach the exit, so nothing records the scroll before the
  // restart.
  Turtle(w)->turtleSpeed = 0;  // fails to arrive
  Click(w, "RestartButton");
  w.Step(2);
  EXPECT_NE(LevelScroll(w), nullptr) << "the scroll is back on the next try";
}

TEST(HintPanel, AHintCollectsTheScrollAndTheLastOneDisablesTheButton) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  PlayerPrefs::SetInt(HINT_COUNT, 1);
  OpenLevel(w, 1, 2);

  Click(w, "HintButton");
  EXPECT_EQ(Time::timeScale(), 0.0f);
  ASSERT_NE(w.Find("HintPanel"), nullptr);
  EXPECT_EQ(w.Find("HintCount")->GetComponent<Text>()->text, "1");
  Click(w, "UseHintButton");
  EXPECT_EQ(PlayerPrefs::GetInt(HINT_COUNT), 0);
  EXPECT_EQ(w.Find("HintPanel"), nullptr);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(LevelScroll(w), nullptr);
  EXPECT_TRUE(AppManager::manager->gameData.isScrollExist("12"));

  // The panel is opened by a direct call because a collected scroll turns the HintButton off, and
  // Click reports a failure for a control that cannot be used.
  Gameplay(w)->ShowHintMenu(nullptr);
  EXPECT_EQ(w.Find("HintCount")->GetComponent<Text>()->text, "0");
  EXPECT_FALSE(w.Find("UseHintButton")->GetComponent<Button>()->interactable);
  Click(w, "CloseHintButton");
  EXPECT_EQ(Time::timeScale(), 1.0f);
}
