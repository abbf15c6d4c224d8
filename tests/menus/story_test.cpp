// The story board: which sequence the story counter selects, the chapter layouts, leaving at
// the end or by skip, the speed button, the music fade and the picture cycle of a figure.
#include "menus/story.h"

#include "core/settings_keys.h"
#include "menus/menu_world.h"
#include "platform/audio.h"
#include "platform/render.h"

namespace {

// Other screens also call their controller Initializer, so the result is null unless the story
// board is loaded. Fetch it again after a screen change, since the object belongs to its screen.
InitStoryBoard* Board(MenuWorld& m) {
  return m.Get<InitStoryBoard>("Initializer");
}

int SavedStoryCount() {
  // This reads the save file on each call, so it reports what was really written and not a value
  // held in memory.
  return PlayerData::LoadGame()->storyCount;
}

// Steps until the screen changes to `screen` (at most `seconds`); returns the frames taken.
int StepUntilScreen(MenuWorld& m, const std::string& screen, double seconds) {
  // On a timeout the result is simply the frame limit, so callers must check the active screen
  // themselves.
  int frames = 0;
  for (; frames < seconds * 60 && m.engine().activeScreen() != screen; ++frames) m.w.Step();
  return frames;
}

// The application's music player that the story fades.
AudioSource* MenuMusic() {
  // The player sits on the first child of the manager object, so the game has to be booted before
  // this is called.
  return AppManager::manager->gameObject->children[0]->GetComponent<AudioSource>();
}

}  // namespace

TEST(StoryBoard, StoryCounterSelectsTheSequence) {
  struct Case {
    int counter;
    const char* shown;
  };
  // Counters 0 and 1 show the opening, 4 a chapter, 9 and above the ending.
  for (Case c : {Case{0, "OpeningStory"}, Case{1, "OpeningStory"}, Case{4, "ChapterStory"},
                 Case{9, "EndingStory"}, Case{10, "EndingStory"}}) {
    SCOPED_TRACE(c.counter);
    MenuWorld m;
    m.Boot();
    MenuWorld::SaveRecord({}, 0, c.counter);
    m.Open("StoryBoard");
    for (const char* s : {"OpeningStory", "ChapterStory", "EndingStory"})
      EXPECT_EQ(m.Shown(s), std::string(s) == c.shown) << s;
    if (c.counter != 4) continue;
    // Counter 4: the chapter after world 3.
    auto& texts = Board(m)->texts;
    EXPECT_EQ(texts[0]->text, MenuWorld::Text("story_w3_1"));
    EXPECT_EQ(texts[1]->text, MenuWorld::Text("story_w3_2"));
    EXPECT_EQ(texts[2]->text, MenuWorld::Text("story_w3_3"));
    EXPECT_EQ(texts[3]->text, MenuWorld::Text("story_w3_4"));
    EXPECT_EQ(Board(m)->storyPicture->sprite.name, "story_w3");
    EXPECT_EQ(m.Get<Animator>("ChapterStory")->currentState(), "TextTextBubble");
  }
}

// Counter n takes entry n - 2 of storyDetails: 2 takes the first, 5 the fourth, and 8 would need a
// seventh that does not exist. In the last two cases the chapter object is still shown, with its
// texts and parameters untouched.
TEST(StoryBoard, ChapterLayoutFillsItsTextsAndAnimationParameters) {
  struct Case {
    int counter;
    const char* texts[3];  // "" = left as the screen gives it
    bool bubble, textBubble;
  };
  // The layout decides which texts are filled: TEXT_ONLY takes the header, TEXT_BUBBLE the header
  // and the bubble, TEXT_TEXT_BUBBLE all three. So the footer of the second entry is given but not
  // used.
  const Case cases[] = {
      {2, {"story_w1_1", "", ""}, false, false},
      {3, {"story_w2_1", "", "story_w2_3"}, true, false},
      {4, {"story_w3_1", "story_w3_2", "story_w3_3"}, false, true},
      {5, {"", "", ""}, false, false},  // an unknown layout value
      {8, {"", "", ""}, false, false},  // no entry for this chapter
  };
  const json doc = json::parse(R"({"format": 1, "objects": [
    {"id": "ctrl", "name": "Initializer", "components": [{"type": "InitStoryBoard",
      "stories": [{"ref": "a"}, {"ref": "b"}, {"ref": "c"}],
      "texts": [{"ref": "t0", "component": "TextMesh"}, {"ref": "t1", "component": "TextMesh"},
                {"ref": "t2", "component": "TextMesh"}],
      "storyDetails": [
        {"whichAnim": "TEXT_ONLY", "header": "story_w1_1", "footer": "story_w1_2", "bubbleText": "story_w1_3"},
        {"whichAnim": "TEXT_BUBBLE", "header": "story_w2_1", "footer": "story_w2_2", "bubbleText": "story_w2_3"},
        {"whichAnim": "TEXT_TEXT_BUBBLE", "header": "story_w3_1", "footer": "story_w3_2", "bubbleText": "story_w3_3"},
        {"whichAnim": 7, "header": "story_w4_1", "footer": "story_w4_2", "bubbleText": "story_w4_3"}]}]},
    {"id": "a", "name": "A"},
    {"id": "b", "name": "B", "active": false,
     "components": [{"type": "Animator", "controller": "story_chapter"}]},
    {"id": "c", "name": "C"},
    {"id": "t0", "name": "T0", "components": [{"type": "TextMesh", "text": "kept"}]},
    {"id": "t1", "name": "T1", "components": [{"type": "TextMesh", "text": "kept"}]},
    {"id": "t2", "name": "T2", "components": [{"type": "TextMesh", "text": "kept"}]}]})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    MenuWorld m;
    m.Boot();
    MenuWorld::SaveRecord({}, 0, c.counter);
    m.engine().LoadScreenFromDocument("StoryLayouts", doc);
    m.w.Step(2);
    EXPECT_TRUE(m.Shown("B"));
    EXPECT_FALSE(m.Shown("A"));
    for (int i = 0; i < 3; ++i) {
      // The first character tells whether a text is expected; an empty string means the screen's
      // own "kept" must survive.
      std::string want = *c.texts[i] ? MenuWorld::Text(c.texts[i]) : "kept";
      EXPECT_EQ(m.Get<TextMesh>("T" + std::to_string(i))->text, want) << i;
    }
    auto* anim = m.Get<Animator>("B");
    EXPECT_EQ(anim->GetBool("TextBubble"), c.bubble);
    EXPECT_EQ(anim->GetBool("TextTextBubble"), c.textBubble);
  }
}

TEST(StoryBoard, OpeningStoryEndStoresCounterOneAndLeavesASecondLater) {
  MenuWorld m;
  m.Boot();
  m.Open("StoryBoard");
  EXPECT_TRUE(Screen::neverSleep());
  int frames = 0;
  // The save file is read before each frame, so the loop stops right when the story stores its
  // counter. From there the wait for the map can be timed.
  for (; frames < 60 * 30 && SavedStoryCount() == 0; ++frames) m.w.Step();
  ASSERT_EQ(SavedStoryCount(), 1) << "the opening story did not end";
  // More than 24 seconds must have passed, so a counter written early, for example at the start,
  // would fail.
  EXPECT_GT(frames, 60 * 24);  // it played to its end
  EXPECT_EQ(m.engine().activeScreen(), "StoryBoard");
  int wait = StepUntilScreen(m, "CategoryMenu", 3);
  // One second is 60 frames; the margin of 2 allows for the frames on which the change is noticed.
  EXPECT_NEAR(wait, 60, 2);
  EXPECT_EQ(m.engine().activeScreen(), "CategoryMenu");
}

TEST(StoryBoard, OpeningStoryWithoutFirstTimeFlagStoresNothing) {
  MenuWorld m;
  m.Boot();
  m.Open("StoryBoard");
  // Cleared after the screen has started, so the flag must be looked at when the story ends and
  // not at its start.
  Board(m)->firstTimeAnimation = false;
  StepUntilScreen(m, "CategoryMenu", 30);
  EXPECT_EQ(m.engine().activeScreen(), "CategoryMenu");
  EXPECT_EQ(SavedStoryCount(), 0);
}

TEST(StoryBoard, ChapterAndEndingLeaveWithoutChangingTheCounter) {
  // Counter 3 plays a chapter and 9 the ending; neither run may write a new count.
  for (int counter : {3, 9}) {
    SCOPED_TRACE(counter);
    MenuWorld m;
    m.Boot();
    MenuWorld::SaveRecord({}, 0, counter);
    m.Open("StoryBoard");
    StepUntilScreen(m, "CategoryMenu", 30);
    EXPECT_EQ(m.engine().activeScreen(), "CategoryMenu");
    EXPECT_EQ(SavedStoryCount(), counter);
  }
}

TEST(StoryBoard, SkipFadesToBlackAndLoadsTheMapOnce) {
  MenuWorld m;
  m.Boot();
  m.Open("StoryBoard");
  m.Click("SkipButton");
  m.Click("SkipButton");  // a second press starts a second delayed load
  ASSERT_TRUE(m.Shown("BlackFader"));
  // Each Click runs a frame of its own, so 2 + 28 makes 30.
  m.w.Step(28);  // 30 frames since the first press
  EXPECT_NEAR(m.Get<Image>("BlackFader")->color.a, 0.6f, 0.03f);
  EXPECT_EQ(m.engine().activeScreen(), "StoryBoard");
  StepUntilScreen(m, "CategoryMenu", 2);
  // The extra 90 frames give the second delayed load time to fall due; a map loaded twice would
  // then show in the count.
  m.w.Step(90);
  EXPECT_EQ(m.ScreenLoads("CategoryMenu"), 1);
  // Skipping does not count as having seen the story, so a new player gets the opening again next
  // time.
  EXPECT_EQ(SavedStoryCount(), 0);
}

TEST(StoryBoard, LeavingWithInterfaceSoundsOffIsSilentButStillWaits) {
  MenuWorld m;
  // 1 switches the interface sounds off.
  m.prefs().SetInt(AppManager::UI_SOUND, 1);
  m.Boot();
  m.Open("StoryBoard");
  m.Click("SkipButton");
  EXPECT_EQ(Board(m)->UIButtonSound->playCount, 0);
  // The 1 is the frame run by Click itself. The exit takes as long as it would with sound, about
  // one second.
  int frames = 1 + StepUntilScreen(m, "CategoryMenu", 2);
  EXPECT_NEAR(frames, 61, 2);
}

TEST(StoryBoard, MenuMusicFadesOutAndBackWhileLeaving) {
  MenuWorld m;
  m.Boot();  // the menu stores the default volume 0.5
  m.Open("StoryBoard");
  EXPECT_FLOAT_EQ(Board(m)->backgroundMusic->volume, 0.5f);
  float before = MenuMusic()->volume;
  m.w.Step(10);
  // The fade takes 0.01 a frame, so 0.1 in ten frames. The 60 frames below could take another 0.6,
  // which is more than is left, and the volume has to stop at 0.
  EXPECT_NEAR(MenuMusic()->volume, before - 0.1f, 0.005f);
  m.w.Step(60);
  EXPECT_FLOAT_EQ(MenuMusic()->volume, 0);  // never below silence
  m.Click("SkipButton");
  float low = MenuMusic()->volume;
  m.w.Step(20);
  // At the same rate 20 frames bring back about 0.2; the check asks for a little less.
  EXPECT_GT(MenuMusic()->volume, low + 0.15f);
}

TEST(StoryBoard, SpeedButtonTogglesFourfoldSpeedOfTheShownStory) {
  for (int counter : {0, 4}) {
    SCOPED_TRACE(counter);
    MenuWorld m;
    m.Boot();
    MenuWorld::SaveRecord({}, 0, counter);
    m.Open("StoryBoard");
    auto* anim = m.Get<Animator>(counter == 0 ? "OpeningStory" : "ChapterStory");
    m.Click("SpeedButton");
    // The factor goes both to the animation parameter and to the animator's own speed, and the
    // second press must set both back to 1.
    EXPECT_FLOAT_EQ(anim->GetFloat("speeder"), 4);
    EXPECT_FLOAT_EQ(anim->speed, 4);
    EXPECT_EQ(m.Get<Image>("SpeedButton")->sprite.name, "icon_fast_on");
    m.Click("SpeedButton");
    EXPECT_FLOAT_EQ(anim->GetFloat("speeder"), 1);
    EXPECT_FLOAT_EQ(anim->speed, 1);
    EXPECT_EQ(m.Get<Image>("SpeedButton")->sprite.name, "icon_speed");
  }
}

TEST(StoryBoard, FigureCyclesItsPicturesAndTakesANewSpeedNextRound) {
  // The figure needs no managers or texts, so a plain test world without the boot is enough.
  TestWorld w;
  GameObject* fig = w.BuildOne(json::parse(R"({"name": "Figure", "components": [
    {"type": "SpriteRenderer"},
    {"type": "StoryBoardImageOrder", "image1": "turtle_walk_1", "image2": "turtle_walk_2",
     "image3": "turtle_walk_3", "speed": 0.5}]})"));
  auto sprite = [&] { return fig->GetComponent<SpriteRenderer>()->sprite.name; };
  w.Step();
  EXPECT_EQ(sprite(), "turtle_walk_1");
  // With a speed of 0.5 the picture changes every half second. The extra 0.05 puts the checks just
  // after the changes at 0.5, 1.0 and 1.5 seconds.
  w.StepSeconds(0.55);
  EXPECT_EQ(sprite(), "turtle_walk_2");
  fig->GetComponent<StoryBoardImageOrder>()->speed = 1;  // counts from the next round
  w.StepSeconds(0.5);
  EXPECT_EQ(sprite(), "turtle_walk_3");
  w.StepSeconds(0.5);
  EXPECT_EQ(sprite(), "turtle_walk_1");
  // The new round began at about 1.5 seconds with a picture time of 1 second, so the next change
  // is due near 2.5. At 2.15 the first picture still stands, and at 2.65 the second has come.
  w.StepSeconds(0.6);
  EXPECT_EQ(sprite(), "turtle_walk_1");
  w.StepSeconds(0.5);
  EXPECT_EQ(sprite(), "turtle_walk_2");
}
