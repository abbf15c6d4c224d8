// The world and level selection screen: which worlds and levels open, the level panel's looks,
// the world tooltip, the notices, and what the screen resets or asks for when it opens.
#include "menus/category.h"

#include <fstream>

#include "core/settings_keys.h"
#include "menus/menu_world.h"
#include "platform/device.h"
#include "platform/services.h"

namespace {

// Opens the map; the no-internet notice (shown when the test machine has no network) is
// closed so that it does not cover the map.
void OpenMap(MenuWorld& m) {
  m.Open("CategoryMenu");
  // Click records a failure when no usable control has the given name, so the button is pressed
  // only if the notice came up.
  if (m.Shown("NoticePanel")) m.Click("NoticeOkButton");
}

// Get is null for a missing object; the fallback text then gives a failed comparison that says
// what was absent, where a plain dereference would crash.
std::string Sprite(MenuWorld& m, const std::string& object) {
  auto* img = m.Get<Image>(object);
  return img ? img->sprite.name : "<no image>";
}

std::string LevelButton(int k) {
  return "Level" + std::to_string(k) + "Button";
}

// The scroll icon is the button's first child, so the child order in the screen data matters here.
// The fallback covers a missing button only; a button that exists must have that child with an
// Image on it.
std::string ScrollIcon(MenuWorld& m, int k) {
  GameObject* b = m.Find(LevelButton(k));
  return b ? b->children[0]->GetComponent<Image>()->sprite.name : "<missing>";
}

int ReviewRequests(MenuWorld& m) {
  int n = 0;
  // The comparison adds 0 or 1. The call log is not emptied between checks, so the result is a
  // running total for the whole game.
  for (auto& c : m.engine().services->calls) n += c.service == "review" && c.what == "Request";
  return n;
}

}  // namespace

TEST(CategoryMenu, NewPlayerHasOnlyWorldOneAndItsFirstLevel) {
  MenuWorld m;
  m.Boot();
  OpenMap(m);
  // Just looking at the map stores nothing; the value is first expected after world 1 has been
  // opened below.
  EXPECT_FALSE(m.prefs().HasKey(WORLD_VALUE));

  m.Click("World2Button");
  EXPECT_TRUE(m.Shown("NoticePanel"));
  EXPECT_EQ(m.Get<Text>("Message")->text, MenuWorld::Text("stat_collscrl"));
  EXPECT_FALSE(m.Shown("LevelPanel"));
  m.Click("NoticeOkButton");

  m.Click("World1Button");
  ASSERT_TRUE(m.Shown("LevelPanel"));
  EXPECT_EQ(m.prefs().GetInt(WORLD_VALUE), 1);
  EXPECT_EQ(Sprite(m, "World_1"), "world_point_1");
  EXPECT_EQ(Sprite(m, "World_2"), "world_point_locked");
  // Without a saved record level 1 is the one open button, levels 2 to 9 show the lock, and the
  // scroll icons stay empty.
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(m.Get<Button>(LevelButton(k))->interactable, k == 1);
    EXPECT_EQ(Sprite(m, LevelButton(k)), k == 1 ? "ui_button_small" : "icon_lock");
    EXPECT_EQ(ScrollIcon(m, k), "star_icon_empty");
  }
}

// World w needs 9 * (w - 1) scrolls, the full set of the worlds before it: 9 for world 2, 18 for
// world 3, 63 for world 8. The cases for worlds 3 and 8 sit on both sides of that limit, such as
// 17 and 18.
TEST(CategoryMenu, WorldsOpenWithEveryScrollOfTheWorldsBefore) {
  struct Case {
    int scrolls, world;
    bool opens;
  };
  for (Case c : {Case{9, 2, true}, Case{9, 3, false}, Case{17, 3, false}, Case{18, 3, true},
                 Case{63, 8, true}, Case{62, 8, false}}) {
    SCOPED_TRACE(std::to_string(c.scrolls) + " scrolls, world " + std::to_string(c.world));
    MenuWorld m;
    m.Boot();
    // The list of finished levels stays empty, which shows that the scrolls alone decide whether a
    // world opens.
    MenuWorld::SaveRecord({}, c.scrolls);
    OpenMap(m);
    m.Click("World" + std::to_string(c.world) + "Button");
    EXPECT_EQ(m.Shown("LevelPanel"), c.opens);
    EXPECT_EQ(m.Shown("NoticePanel"), !c.opens);
    // A refused world must leave the stored value alone, so it still reads as 0.
    EXPECT_EQ(m.prefs().GetInt(WORLD_VALUE), c.opens ? c.world : 0);
  }
}

TEST(CategoryMenu, WorldValueKeepsTheHighestWorldOpened) {
  MenuWorld m;
  m.Boot();
  // 36 scrolls are four full worlds, exactly enough to open world 5.
  MenuWorld::SaveRecord({}, 36);
  OpenMap(m);
  m.Click("World5Button");
  m.Click("LevelsCloseButton");
  m.Click("World3Button");
  EXPECT_EQ(m.prefs().GetInt(WORLD_VALUE), 5);
  // The scene name follows the last world pressed, while the stored value stays at the highest
  // one; the two differ after going back from 5 to 3.
  EXPECT_EQ(m.Find("Initializer")->GetComponent<InitCategory>()->sceneName, "World_3");

  // The next visit colours every world up to the highest one opened.
  OpenMap(m);
  for (int w = 1; w <= 8; ++w)
    EXPECT_EQ(Sprite(m, "World_" + std::to_string(w)),
              w <= 5 ? "world_point_" + std::to_string(w) : "world_point_locked")
        << w;
}

// A name such as World_1:4 marks a level as done, and a scroll id is the world digit followed by
// the level digit, so 12 is world 1 level 2. World_2:3 and 23 belong to another world and must not
// give level 3 of world 1 a tick or a scroll.
TEST(CategoryMenu, LevelButtonsFollowTheSavedRecord) {
  MenuWorld m;
  m.Boot();
  // Level 4 done without level 3 (a record edited by hand), and the scroll of level 2.
  MenuWorld::SaveRecordWith({"World_1:1", "World_1:2", "World_1:4", "World_2:3"}, {"12", "23"});
  OpenMap(m);
  m.Click("World1Button");
  struct Want {
    bool enabled;
    const char* look;
  };
  // A level can be pressed when the one before it is done: 3 follows the finished 2, and 5 the
  // finished 4. Level 4 is done itself but 3 is not, so it is disabled, yet it has the plain
  // button look and not the lock.
  const Want want[9] = {
      {true, "icon_ok"},          {true, "icon_ok"},         {true, "ui_button_small"},
      {false, "ui_button_small"}, {true, "ui_button_small"}, {false, "icon_lock"},
      {false, "icon_lock"},       {false, "icon_lock"},      {false, "icon_lock"}};
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(m.Get<Button>(LevelButton(k))->interactable, want[k - 1].enabled);
    EXPECT_EQ(Sprite(m, LevelButton(k)), want[k - 1].look);
    EXPECT_EQ(ScrollIcon(m, k), k == 2 ? "scroll" : "star_icon_empty");
  }
  // The refusal is the expected result here, so ClickByName is called directly; the Click helper
  // would count it as a failure.
  EXPECT_FALSE(m.engine().ui->ClickByName(LevelButton(4)));

  // A finished level can be played again. The press has to leave world and level in the
  // AppManager, which outlives the change of screen.
  m.Click(LevelButton(2));
  m.w.Step();
  EXPECT_EQ(m.engine().activeScreen(), "World_1");
  EXPECT_EQ(AppManager::manager->resourcePath, "World_1");
  EXPECT_EQ(AppManager::manager->levelneedtoLoad, 2);
  EXPECT_EQ(AppManager::manager->worldID, 1);
}

TEST(CategoryMenu, TooltipShowsStatusScrollsAndDifficulty) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    int scrolls, worldValue, world;
    const char* status;
    const char* scrollSuffix;
    const char* difficulty;
  };
  // Scrolls are counted from the start of the world: 17 collected, less the 9 of world 1, give 8/9
  // for world 2. The count reads 0/9 while level 1 of that world is not done, even with 17
  // scrolls. The active world stays in progress at 9/9 and reads as completed once another world
  // is active. The suffixes are compared exactly, including the blank that some of them have after
  // the colon.
  const Case cases[] = {
      {"a world not reached yet", {}, 0, 1, 2, "stat_locked", " : 0/9", "stat_easy"},
      {"world 2 active, first scroll missing",
       {"World_2:1"},
       9,
       2,
       2,
       "stat_prog",
       " : 0/9",
       "stat_easy"},
      {"world 2 active with 17 scrolls",
       {"World_2:1"},
       17,
       2,
       2,
       "stat_prog",
       " :8/9",
       "stat_easy"},
      {"17 scrolls but level 1 not done", {}, 17, 2, 2, "stat_prog", " : 0/9", "stat_easy"},
      {"completed and still the active world",
       {"World_1:1", "World_1:9"},
       9,
       1,
       1,
       "stat_prog",
       " :9/9",
       "stat_easy"},
      {"completed, another world active",
       {"World_1:9"},
       9,
       2,
       1,
       "stat_comp",
       " : 9/9",
       "stat_easy"},
      {"a middle world", {}, 0, 1, 5, "stat_locked", " : 0/9", "stat_med"},
      {"the last world", {}, 0, 1, 8, "stat_locked", " : 0/9", "stat_hard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuWorld m;
    m.Boot();
    MenuWorld::SaveRecord(c.names, c.scrolls);
    m.prefs().SetInt(WORLD_VALUE, c.worldValue);
    OpenMap(m);
    const std::string w = std::to_string(c.world);
    // The pointer takes map coordinates, so the world's own position puts it right on the point.
    Vec3 point = m.Find("World_" + w)->transform.position();
    m.w.PointerAt({point.x, point.y});
    m.w.Step();
    ASSERT_TRUE(m.Shown("ToolTipBox"));
    Vec3 box = m.Find("ToolTipBox")->transform.position();
    EXPECT_NEAR(box.x, point.x, 0.01f);
    EXPECT_NEAR(box.y, point.y, 0.01f);
    EXPECT_EQ(m.Get<Text>("WorldNameText")->text, MenuWorld::Text("gp_world") + "_" + w);
    EXPECT_EQ(m.Get<Text>("WorldName")->text,
              MenuWorld::Text("stat_name") + " : " + MenuWorld::Text("world_" + w));
    EXPECT_EQ(m.Get<Text>("Status")->text, MenuWorld::Text(c.status));
    EXPECT_EQ(m.Get<Text>("Scrolls")->text, MenuWorld::Text("stat_scrls") + c.scrollSuffix);
    EXPECT_EQ(m.Get<Text>("Difficulty")->text, MenuWorld::Text(c.difficulty));

    // The expected colour comes from the tooltip's own fields, so recolouring the screen data does
    // not break this test.
    auto* tip = m.Get<ToolTip>("WorldToolTip");
    Color want =
        std::string(c.status) == "stat_locked"
            ? Color{tip->locked_r, tip->locked_g, tip->locked_b, tip->locked_a}
        : std::string(c.status) == "stat_prog"
            ? Color{tip->inprogress_r, tip->inprogress_g, tip->inprogress_b, tip->inprogress_a}
            : Color{tip->completed_r, tip->completed_g, tip->completed_b, tip->completed_a};
    EXPECT_EQ(m.Get<Text>("Status")->color, want);

    m.w.PointerAt({9, -5});  // an empty corner of the map
    m.w.Step();
    EXPECT_FALSE(m.Shown("ToolTipBox"));
  }
}

// World 5 shows its box in the tooltip test when the map is free, so here the open level panel has
// to be what holds it back.
TEST(CategoryMenu, PanelInFrontOfTheMapHidesTheTooltip) {
  MenuWorld m;
  m.Boot();
  OpenMap(m);
  m.Click("World1Button");
  Vec3 point = m.Find("World_5")->transform.position();  // behind the panel
  m.w.PointerAt({point.x, point.y});
  m.w.Step();
  EXPECT_TRUE(m.Shown("LevelPanel"));
  EXPECT_FALSE(m.Shown("ToolTipBox"));
}

TEST(CategoryMenu, OfflineShowsTheInternetNotice) {
  MenuWorld m;
  m.Boot();
  // The device goes offline after the boot and before the map opens. Open is used directly because
  // OpenMap would close the notice under test.
  m.engine().device->offline = true;
  m.Open("CategoryMenu");
  EXPECT_TRUE(m.Shown("NoticePanel"));
  EXPECT_EQ(m.Get<Text>("Message")->text, MenuWorld::Text("conxn_internet"));
}

TEST(CategoryMenu, OpeningResetsRetriesAndAsksForReviewOnlyAfterAWorldEndStory) {
  MenuWorld m;
  m.Boot();
  m.prefs().SetInt(RETRY_COUNT, 4);
  m.Open("CategoryMenu");
  EXPECT_EQ(m.prefs().GetInt(RETRY_COUNT), 0);
  // A missing key would read as 0 too, so HasKey is what proves that the visit stored the value.
  ASSERT_TRUE(m.prefs().HasKey(LAST_LEVEL_PLAY));
  EXPECT_EQ(m.prefs().GetInt(LAST_LEVEL_PLAY), 0);
  EXPECT_FALSE(m.Get<InitCategory>("Initializer")->completedLevel);

  // The gameplay controller marks the start of a world-end story.
  m.prefs().SetInt(LAST_LEVEL_PLAY, 1);
  // The mark is used up by one visit: the screen copies it into completedLevel and sets the stored
  // value back to 0, so the visit after this one finds nothing to ask for.
  m.Open("CategoryMenu");
  EXPECT_TRUE(m.Get<InitCategory>("Initializer")->completedLevel);
  EXPECT_EQ(m.prefs().GetInt(LAST_LEVEL_PLAY), 0);
  m.w.Step(5);
  EXPECT_EQ(ReviewRequests(m), 1);

  m.Open("CategoryMenu");
  m.w.Step(5);
  EXPECT_FALSE(m.Get<InitCategory>("Initializer")->completedLevel);
  // Still 1 because the count covers the whole game; a second request would make it 2.
  EXPECT_EQ(ReviewRequests(m), 1);
}

TEST(CategoryMenu, BackButtonLeadsToTheMainMenu) {
  MenuWorld m;
  m.Boot();
  OpenMap(m);
  m.Click("BackButton");
  m.w.Step(2);
  EXPECT_EQ(m.engine().activeScreen(), "MainMenu");
}

TEST(CategoryMenu, AnUnreadableSaveFileShowsNoProgress) {
  MenuWorld m;
  m.Boot();
  {
    // The inner block closes the stream, so the text is on disk before the map reads the file.
    std::ofstream f(PlayerData::SavePath(), std::ios::binary | std::ios::trunc);
    f << "not a save file";
  }
  OpenMap(m);
  m.Click("World1Button");
  EXPECT_TRUE(m.Get<Button>(LevelButton(1))->interactable);
  EXPECT_FALSE(m.Get<Button>(LevelButton(2))->interactable);
  // The number of reads is left open; what matters is that the failure is logged at least once.
  EXPECT_GE(m.w.CountLog("cannot read the save file"), 1);
}
