// The result panel's outcome table, on the real gameplay screen: the turtle's state is set as
// each way of ending leaves it, then the panel is shown.
#include "gameplay_support.h"
#include "level/level_exit.h"
#include "platform/audio.h"
#include "platform/settings.h"

using namespace gameplay_test;

namespace {

// One row of the outcome table. The rows are filled by position, and the bools stand side by side,
// so a field added in the middle shifts later values without a type error.
struct Outcome {
  const char* name;
  int stars;
  bool exit;
  bool died;
  bool takeScroll;
  bool fxOn;
  // Expected:
  const char* title;
  const char* trophy;
  const char* clip;  // "" = nothing plays
  bool nextUsable;
  bool failEvent;
  bool acidFlag;
};

// Counts stars by their place in the tree, Box over a StarSlot over Star, so other untagged
// objects don't count. rfind with position 0 is a prefix test, and the parent checks keep root
// objects from being dereferenced.
int ShownStars(TestWorld& w) {
  int n = 0;
  for (auto* o : w.engine().FindGameObjectsWithTag("Untagged"))
    if (o->name == "Star" && o->parent && o->parent->name.rfind("StarSlot", 0) == 0 &&
        o->parent->parent && o->parent->parent->name == "Box")
      ++n;
  return n;
}

}  // namespace

TEST(ResultPanel, FillsTitleTrophySoundAndNextFromTheTurtlesEnd) {
  // A win needs both the exit and three stars: "wrong turn with 3" has the stars but no exit,
  // "exit with 2 stars" the reverse, and both must read as failed.
  const Outcome table[] = {
      {"won, scroll taken", 3, true, false, true, true, "Mission complete!", "trophy_gold", "win",
       true, false, true},
      {"won, scroll left", 3, true, false, false, true, "Next level unlocked!", "trophy_gold",
       "win", true, false, true},
      {"exit with 2 stars", 2, true, false, false, true, "Mission failed", "trophy_bronze", "loss",
       false, false, true},
      {"wrong turn with 3", 3, false, false, false, true, "Mission failed", "trophy_bronze", "loss",
       false, false, true},
      {"died with 3", 3, false, true, false, true, "Mission failed", "trophy_none", "loss", false,
       true, true},
      {"died without stars", 0, false, true, false, true, "Mission failed", "trophy_none", "",
       false, true, false},
      {"exit without stars", 0, true, false, false, true, "", "trophy_none", "", false, false,
       false},
      {"won, effects off", 3, true, false, true, false, "Mission complete!", "trophy_gold", "",
       true, false, true},
  };
  for (const Outcome& c : table) {
    SCOPED_TRACE(c.name);
    StubMenus menus;
    TestWorld w(Fixtures(menus));
    StartManagers(w);
    // The stored value is inverted: 0 means effects on, 1 means off.
    PlayerPrefs::SetInt(AppManager::FX_SOUND, c.fxOn ? 0 : 1);
    OpenLevel(w, 1, 2);
    // The flag is static and outlives the previous row's world. Cleared here, a true at the end
    // can only come from this row's panel.
    LevelFinishHandler::triggerforAcidwater = false;
    TurtleController* t = Turtle(w);
    // Standing still, the turtle can't walk into anything that would change the state set below.
    t->turtleSpeed = 0;
    // Taken while walking: a scroll tapped after the exit is not collected.
    if (c.takeScroll) w.engine().FindWithTag("Scroll")->GetComponent<Scroll>()->WhenMouseDown();
    t->starCount = c.stars;
    t->isExit = c.exit;
    // Death is handed to the panel through the visible soul object; there is no separate flag to
    // set here.
    if (c.died) t->soulAnim->SetActive(true);
    GameObject* panel = t->levelCompleted.get();
    panel->SetActive(true);
    // The panel fills itself in during this frame, so the checks must come after it.
    w.Step();

    EXPECT_TRUE(LevelFinishHandler::levelFinished);
    auto* handler = panel->GetComponent<LevelFinishHandler>();
    EXPECT_EQ(handler->title->text, c.title);
    EXPECT_EQ(handler->trophy->sprite.name, c.trophy);
    EXPECT_EQ(ShownStars(w), c.stars);
    auto* voice = panel->GetComponent<AudioSource>();
    EXPECT_EQ(voice->isPlaying(), *c.clip != 0);
    if (*c.clip) {
      EXPECT_EQ(voice->clip->name, c.clip);
    }
    // Only the effects-off row gets here. Its silence must come with a disabled source, unlike the
    // rows without stars, where there is simply nothing to play.
    if (c.stars >= 1 && !c.fxOn) {
      EXPECT_FALSE(voice->enabled());
    }
    EXPECT_EQ(handler->nextBtn->interactable, c.nextUsable);
    // Only the two deaths report a failure; a wrong turn or an exit with too few stars does not.
    EXPECT_EQ(CountCalls(w.engine(), "analytics", "Fail"), c.failEvent ? 1 : 0);
    EXPECT_EQ(LevelFinishHandler::triggerforAcidwater, c.acidFlag);
    const char* line = c.takeScroll ? "Scroll collected" : "Scroll missed";
    EXPECT_EQ(handler->scrollText->text, line);
    EXPECT_EQ(handler->scrollText->color, c.takeScroll ? handler->green : handler->red);
  }
}

TEST(ResultPanel, AScrollSavedInAnEarlierPlayShowsTheCollectedLine) {
  StubMenus menus;
  TestWorld w(Fixtures(menus));
  // Written before the managers start, so that they find the save when they do.
  WriteSave({"11"});
  StartManagers(w);
  OpenLevel(w, 1, 1);
  // Here the level is played to its end and no state is set by hand. The assert stops the test
  // before a missing panel is dereferenced.
  ASSERT_TRUE(StepUntil(w, [&] { return ResultShown(w); }));
  w.Step();
  auto* handler = w.Find("ResultPanel")->GetComponent<LevelFinishHandler>();
  EXPECT_EQ(handler->title->text, "Mission complete!");
  EXPECT_EQ(handler->scrollText->text, "Scroll collected");
  EXPECT_EQ(handler->scrollIcon->sprite.name, "scroll");
  EXPECT_TRUE(handler->nextBtn->interactable);
}
