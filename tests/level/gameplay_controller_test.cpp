// The gameplay controller on the real gameplay screen with small fixture levels: start, the top
// bar, restart, the leave dialogs, the next level and the story hand-over.
#include "core/settings_keys.h"
#include "gameplay_support.h"
#include "level/level_exit.h"
#include "platform/audio.h"
#include "platform/events.h"
#include "platform/render.h"
#include "platform/settings.h"

using namespace gameplay_test;

// Plays small levels on the real gameplay screen and checks what the controller leaves in the time
// scale, the stored settings, the save file, the analytics calls and the active screen. Most tests
// follow one order: write the save, start the managers that load it, set preferences, open the
// level, then click controls by name. Screen changes take effect on later frames, so a few steps
// follow each one before anything is read. After a reload the controller has to be looked up again
// through Gameplay.
TEST(GameplayController, OpensTheChosenLevelAtSpeedOneWithTheTurtleAtItsStart) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  Time::SetTimeScale(0);  // left paused by an earlier screen
  AudioListener::SetVolume(0);
  InitGamePlay::isPaused = true;
  OpenLevel(w, 1, 2);

  InitGamePlay* g = Gameplay(w);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(InitGamePlay::isPaused);
  EXPECT_EQ(AudioListener::volume(), 1.0f);
  EXPECT_EQ(g->levelResource(), "World_1/2");
  EXPECT_EQ(w.Find("LevelLabel")->GetComponent<Text>()->text, "World_1/2");
  EXPECT_NE(w.Find("2"), nullptr) << "the level copy keeps its own name";
  Vec3 start = w.engine().FindWithTag("Respawn")->transform.position();
  // The turtle has already walked for the two frames OpenLevel steps. At about 0.5 units a second
  // that is 2 / 60 * 0.5 = 0.017, inside the tolerance.
  EXPECT_NEAR(Turtle(w)->transform().position().x, start.x, 0.05);
  EXPECT_FALSE(TurtleController::isitFirstLevel);
  EXPECT_TRUE(w.Find("HintButton")->GetComponent<Button>()->interactable);
  EXPECT_EQ(CountCalls(w.engine(), "analytics", "Start", "World_1/2"), 1);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(w.Errors().empty()) << w.Errors().front();
}

TEST(GameplayController, AMissingLevelLayoutReturnsToTheWorldMap) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  OpenLevel(w, 3, 10);  // every world has nine levels: a layout that cannot be there
  w.Step(2);
  EXPECT_EQ(w.engine().activeScreen(), "CategoryMenu");
  // Exactly one log line is expected, so a controller that retried the load on every frame would
  // fail here.
  EXPECT_EQ(w.CountLog("cannot load level \"World_3/10\""), 1);
}

TEST(GameplayController, ALevelWhoseScrollIsSavedStartsWithTheHintButtonGreyed) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  // The save has to exist before StartManagers, because the manager reads it when it starts. "12"
  // stands for world 1, level 2.
  WriteSave({"12"});
  StartManagers(w);
  OpenLevel(w, 1, 2);
  auto* hint = w.Find("HintButton")->GetComponent<Button>();
  EXPECT_FALSE(hint->interactable);
  auto* icon = hint->gameObject->children[0]->GetComponent<Image>();
  EXPECT_EQ(icon->sprite.name, "icon_hint_grey");
  EXPECT_NEAR(icon->color.a, 130.0f / 255.0f, 1e-6);
  // A scroll that is already saved is absent from the level altogether, which is why a hint has
  // nothing left to collect.
  EXPECT_EQ(w.engine().FindWithTag("Scroll"), nullptr);
}

TEST(GameplayController, PauseStopsGameTimeAndSoundUntilPressedAgain) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  OpenLevel(w, 1, 2);
  float x = Turtle(w)->transform().position().x;

  Click(w, "PauseButton");
  EXPECT_TRUE(InitGamePlay::isGamePaused());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_EQ(AudioListener::volume(), 0.0f);
  EXPECT_NE(w.Find("PausePanel"), nullptr);
  EXPECT_EQ(w.Find("PauseButton")->children[0]->GetComponent<Image>()->sprite.name, "icon_play");
  // StepSeconds keeps running frames while the time scale is 0. The position can be compared
  // exactly because a frame without game time adds no movement at all.
  w.StepSeconds(1);
  EXPECT_EQ(Turtle(w)->transform().position().x, x);

  Click(w, "ResumeButton");
  EXPECT_FALSE(InitGamePlay::isGamePaused());
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(AudioListener::volume(), 1.0f);
  EXPECT_EQ(w.Find("PausePanel"), nullptr);
  w.StepSeconds(1);
  // A second at about 0.5 units gives the turtle room to pass 0.4 even if some frames are lost to
  // the resume.
  EXPECT_GT(Turtle(w)->transform().position().x, x + 0.4);
}

TEST(GameplayController, SpeedButtonHoldsFastWalkAndMuteSwitchesTheMasterSound) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  OpenLevel(w, 1, 2);
  InitGamePlay* g = Gameplay(w);
  GameObject* speed = w.Find("SpeedButton");

  Vec2 at = speed->transform.position();
  // Press and release are sent apart, with frames between them, because the fast walk lasts only
  // as long as the button is down. A click would end before the held state could be seen.
  w.Press(at);
  w.Step(2);
  EXPECT_FALSE(g->speedButtonswitch);
  EXPECT_NE(w.Find("SpeedEffect"), nullptr);
  w.Release(at);
  w.Step(2);
  EXPECT_TRUE(g->speedButtonswitch);
  EXPECT_EQ(w.Find("SpeedEffect"), nullptr);

  Click(w, "MuteButton");
  EXPECT_EQ(PlayerPrefs::GetInt(AppManager::ALL_AUDIO), 0);
  EXPECT_EQ(w.Find("MuteButton")->GetComponent<Image>()->sprite.name, "highlight_ring");
  EXPECT_EQ(w.Find("MuteButton")->children[0]->GetComponent<Image>()->sprite.name,
            "icon_sound_off");
  Click(w, "MuteButton");
  EXPECT_EQ(PlayerPrefs::GetInt(AppManager::ALL_AUDIO), 1);

  // A screen opened with the master sound off shows the button pressed.
  PlayerPrefs::SetInt(AppManager::ALL_AUDIO, 0);
  Click(w, "RestartButton");
  w.Step(2);
  // The earlier pointer g belongs to the screen that the restart replaced, so the controller is
  // fetched again.
  EXPECT_TRUE(Gameplay(w)->muted());
  EXPECT_EQ(w.Find("MuteButton")->children[0]->GetComponent<Image>()->sprite.name,
            "icon_sound_off");
}

TEST(GameplayController, RestartReloadsTheSameLevelAndCountsEachRetry) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  OpenLevel(w, 1, 2);
  EXPECT_EQ(PlayerPrefs::GetInt(RETRY_COUNT), 0);
  for (int retry = 1; retry <= 2; ++retry) {
    w.StepSeconds(0.5);
    Click(w, "RestartButton");
    w.Step(2);
    EXPECT_EQ(PlayerPrefs::GetInt(RETRY_COUNT), retry);
    EXPECT_EQ(Gameplay(w)->levelResource(), "World_1/2");
    EXPECT_EQ(Gameplay(w)->retries(), retry);
  }
  // One start event comes from opening the level and one from each of the two restarts: 1 + 2 = 3.
  EXPECT_EQ(CountCalls(w.engine(), "analytics", "Start", "World_1/2"), 3);
}

TEST(GameplayController, ADeathSendsTheFailEventWithTheRetryCount) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  // The count is stored before the level opens and must survive the opening, since the fail event
  // reports it as its score.
  PlayerPrefs::SetInt(RETRY_COUNT, 4);
  OpenLevel(w, 1, 3);
  ASSERT_TRUE(StepUntil(w, [&] { return ResultShown(w); }));
  w.Step();
  EXPECT_TRUE(TurtleController::isTurtleDead);
  bool found = false;
  // Each matching call overwrites the result, so with several fail events for this level the last
  // one would decide.
  for (auto& c : w.engine().services->calls)
    if (c.what == "Fail" && c.name == "World_1/3") found = c.hasScore && c.score == 4;
  EXPECT_TRUE(found);
}

TEST(GameplayController, LeaveDialogsAddOneConfirmHandlerPerOpening) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  PlayerPrefs::SetInt(RETRY_COUNT, 3);
  OpenLevel(w, 1, 2);

  Click(w, "CategoryButton");
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_EQ(PlayerPrefs::GetInt(RETRY_COUNT), 3);  // the selection dialog keeps the count
  EXPECT_EQ(w.Find("Message")->GetComponent<Text>()->text,
            "Back to level selection? Your progress in this level will be lost.");
  Click(w, "CancelButton");
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(w.Find("LeaveDialog"), nullptr);

  Click(w, "MainMenuButton");
  EXPECT_EQ(Time::timeScale(), 1.0f);  // the main-menu dialog does not stop the game
  EXPECT_EQ(PlayerPrefs::GetInt(RETRY_COUNT), 0);
  auto* confirm = w.Find("ConfirmButton")->GetComponent<Button>();
  // The confirm button is shared by both dialogs. Cancel closes the first one but leaves its
  // handler in place, so the second opening brings the list to two.
  EXPECT_EQ(confirm->listeners.size(), 2u);  // the selection screen's load is still added
  Click(w, "ConfirmButton");
  w.Step(3);
  // Both handlers run on the one click and each asks for its own screen, so the test accepts
  // either of them.
  EXPECT_TRUE(w.engine().activeScreen() == "CategoryMenu" ||
              w.engine().activeScreen() == "MainMenu");
}

TEST(GameplayController, NextLevelRaisesTheLevelAndAfterTheNinthOpensTheSelection) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  StartManagers(w);
  PlayerPrefs::SetInt(RETRY_COUNT, 2);
  OpenLevel(w, 1, 1);
  ASSERT_TRUE(StepUntil(w, [&] { return ResultShown(w); }));
  w.Step();
  Click(w, "NextButton");
  w.Step(2);
  EXPECT_EQ(AppManager::manager->levelneedtoLoad, 2);
  EXPECT_EQ(Gameplay(w)->levelResource(), "World_1/2");
  EXPECT_EQ(PlayerPrefs::GetInt(RETRY_COUNT), 0);
  EXPECT_EQ(CountCalls(w.engine(), "analytics", "Complete", "World_1/1"), 1);

  // The level number is set by hand instead of playing through to the ninth. No scroll has been
  // saved, so the story cannot open in place of the selection.
  AppManager::manager->levelneedtoLoad = 9;
  Gameplay(w)->LoadNextLevel();
  w.Step(3);
  EXPECT_EQ(w.engine().activeScreen(), "CategoryMenu");
  // The number stays at 9 and is not raised to a level that no world has.
  EXPECT_EQ(AppManager::manager->levelneedtoLoad, 9);
}

TEST(GameplayController, TheStoryOpensOnceWhenEveryScrollUpToTheWorldIsSaved) {
  struct Case {
    int world;
    int savedScrolls;
    int storyBefore;
    bool story;
    const char* achievement;  // "" for none
  };
  // A world's story needs nine scrolls for every world up to it, so world 2 needs 18. With 17,
  // FirstScrolls ends at "28" and "29" is missing. Opening a story moves the stored counter to
  // world + 1, as from 2 to 3 in the first row.
  const Case cases[] = {
      {2, 18, 2, true, ""},   // world 2 has no story achievement
      {2, 18, 3, false, ""},  // the stored story counter prevents a repeat
      {2, 17, 2, false, ""},  // a scroll of the world is still missing
      {1, 9, 1, true, "ACH_01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "world " << c.world << ", " << c.savedScrolls << " scrolls");
    StubMenus menus;
    TestWorld w(Fixtures(menus));
    WriteSave(FirstScrolls(c.savedScrolls), c.storyBefore);
    StartManagers(w);
    OpenLevel(w, c.world, c.world == 1 ? 1 : 5);
    // The call is made from level 1 or 5, which shows that the story depends on the saved scrolls
    // and not on finishing a ninth level.
    Gameplay(w)->LoadNextLevel();
    w.Step(3);
    auto saved = PlayerData::LoadGame();
    if (c.story) {
      EXPECT_EQ(w.engine().activeScreen(), "StoryBoard");
      EXPECT_EQ(saved->storyCount, c.world + 1);
      EXPECT_EQ(PlayerPrefs::GetInt(LAST_LEVEL_PLAY), 1);
    } else {
      EXPECT_EQ(w.engine().activeScreen(), "World_" + std::to_string(c.world));
      EXPECT_EQ(saved->storyCount, c.storyBefore);
    }
    std::vector<std::string> unlocked;
    for (auto& e : w.engine().events->events)
      if (e["type"] == "achievement") unlocked.push_back(e["id"]);
    // The whole list is compared, so an extra or repeated unlock fails as well as a missing one.
    EXPECT_EQ(unlocked, *c.achievement ? std::vector<std::string>{c.achievement}
                                       : std::vector<std::string>{});
  }
}

TEST(GameplayScreens, EachWorldCarriesItsBackdropMusicHealthBarAndClimate) {
  struct Case {
    int world;
    bool healthBar;
    bool rising;
    bool rain;
    bool spray;
  };
  // Health bars belong to worlds 6 to 8 and rise only in world 8. Rain belongs to world 2 and the
  // spray to world 4.
  const Case cases[] = {{1, false, false, false, false}, {2, false, false, true, false},
                        {3, false, false, false, false}, {4, false, false, false, true},
                        {5, false, false, false, false}, {6, true, false, false, false},
                        {7, true, false, false, false},  {8, true, true, false, false}};
  StubMenus menus;
  // This folder must outlive every TestWorld in the second loop, since their content lists point
  // into it.
  TempDir levels;
  // Every world gets a copy of the same layout as its level 1, so the differences found below come
  // from the world's own screen and not from the level.
  for (const Case& c : cases) {
    std::string dir = levels.path() + "/levels/World_" + std::to_string(c.world);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(SHELLWALK_TEST_FIXTURES) + "/levels/World_1/2.json",
                               dir + "/1.json");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "World_" << c.world);
    TestWorld::Options o = Fixtures(menus);
    // The copies go ahead of the fixtures folder, which has a World_1/1 layout of its own.
    o.content.insert(o.content.begin(), levels.path());
    TestWorld w(o);
    StartManagers(w);
    OpenLevel(w, c.world, 1);
    std::string n = std::to_string(c.world);
    EXPECT_EQ(Gameplay(w)->worldID, c.world);
    EXPECT_EQ(w.Find("Sky")->GetComponent<SpriteRenderer>()->sprite.name, "bg_" + n + "_1");
    EXPECT_EQ(w.Find("Near")->GetComponent<SpriteRenderer>()->sprite.name, "bg_" + n + "_4");
    auto* music = w.Find("Music")->GetComponent<AudioSource>();
    EXPECT_EQ(music->clip->name, "music_world_" + n);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(Turtle(w)->isHealthBarRequired, c.healthBar);
    EXPECT_EQ(Turtle(w)->healthBarCopy() != nullptr, c.healthBar);
    // The rising flag is checked only where a health bar exists, as it has no meaning without one.
    if (c.healthBar) {
      EXPECT_EQ(Turtle(w)->doHealthBarUp, c.rising);
    }
    EXPECT_EQ(w.Find("RainClimate") != nullptr, c.rain);
    GameObject* spray = w.Find("WaterSpray");
    EXPECT_EQ(spray != nullptr, c.spray);
    if (spray) {
      EXPECT_TRUE(spray->GetComponent<ParticleSystem>()->isPlaying());
    }
    EXPECT_TRUE(w.Errors().empty()) << w.Errors().front();
  }
}
