// Instruction popups: delays in game time, the tap shortcut and when taps are refused, the
// turtle's death, and the locks on the speed, idle and hint buttons.
#include "menus/instructions.h"

#include "core/notification.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "menus/menu_world.h"

namespace {

// The pieces of a gameplay screen that instructions use: the popup and the three buttons.
const char* kScreen = R"({"format": 1, "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 5.4}]},
  {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"template": "NoticePopup", "id": "popup"},
    {"id": "fast", "name": "FastButton", "components": [{"type": "RectTransform", "anchoredPosition": [-800, 450]}, {"type": "Image"}, {"type": "Button"}]},
    {"id": "idle", "name": "IdleButton", "components": [{"type": "RectTransform", "anchoredPosition": [-650, 450]}, {"type": "Image"}, {"type": "Button"}]},
    {"id": "hint", "name": "HintButton", "components": [{"type": "RectTransform", "anchoredPosition": [-500, 450]}, {"type": "Image"}, {"type": "Button"}]}]},
  {"name": "Instructions", "components": [{"type": "InitInstruction", "notificationPanel": {"ref": "popup"},
    "fasterButton": {"ref": "fast", "component": "Button"}, "idleButton": {"ref": "idle", "component": "Button"},
    "hintButton": {"ref": "hint", "component": "Button"}}]}]})";

// Each test gets a new game from the boot plus a bare gameplay screen. A test then calls Place to
// add its trigger, moves time or taps, and looks at the popup and the buttons.
class Instructions : public ::testing::Test {
 protected:
  MenuWorld m;

  void SetUp() override {
    m.Boot();
    LoadScreen();
  }
  // A fresh gameplay screen, as a level start has it.
  void LoadScreen() {
    // These two flags are static and outlive a screen load, so without the reset a case that sets
    // them would spoil the next one.
    TurtleController::isTurtleDead = false;
    LevelFinishHandler::levelFinished = false;
    m.engine().LoadScreenFromDocument("World_1", json::parse(kScreen));
    m.w.Step();
  }
  // The time scale is shared by the whole process, and a test may end with a popup open and the
  // scale at 0, which would freeze the next test.
  void TearDown() override { Time::SetTimeScale(1); }

  // Places a trigger as a level layout does, at (2, 0) with a tappable collider.
  InstructionTrigger* Place(const json& fields, bool withHand = false) {
    json trigger = {{"type", "InstructionTrigger"},
                    {"iconImage", "icon_fast"},
                    {"iconSize_x", 240},
                    {"iconSize_y", 180},
                    {"information", "ins_tap"}};
    // Values in `fields` replace the defaults above or add to them, so a test names just what it
    // varies.
    trigger.update(fields);
    json obj = {{"name", "Trigger"},
                {"position", {2, 0}},
                {"components",
                 {{{"type", "BoxCollider2D"}, {"size", {1, 1}}, {"isTrigger", true}}, trigger}}};
    // json::array states that a list is meant; plain braces around one value can be read in other
    // ways.
    json objects = json::array({obj});
    if (withHand) {
      // Index 1 is the trigger, since the collider comes first in the component list. The
      // reference names the id of the object added on the next line.
      objects[0]["components"][1]["handIcon"] = {{"ref", "hand"}};
      objects.push_back({{"id", "hand"}, {"name", "Hand"}, {"position", {3, 1}}});
    }
    // The trigger is the first object of the list and therefore the first root, with or without
    // the hand.
    auto roots = m.w.Build(objects);
    return roots[0]->GetComponent<InstructionTrigger>();
  }

  bool PopupOpen() { return m.Shown("NoticePopup"); }
  // Call this only while the popup is open: a hidden popup is not found by name, and the pointer
  // would be null.
  void ClosePopup() { m.Get<PushNotification>("NoticePopup")->Close(); }
  bool Usable(const char* button) { return m.Get<Button>(button)->interactable; }
};

}  // namespace

TEST_F(Instructions, DelayedPopupOpensAfterItsDelayOfRunningGameTime) {
  Place({{"delayRequired", true}, {"delayTime", 3}});
  m.w.StepSeconds(1);
  Time::SetTimeScale(0);  // paused for a while: the wait stands still
  m.w.StepSeconds(2);
  Time::SetTimeScale(1);
  // Running time is now 1 + 1.9 = 2.9 seconds, just short of the delay of 3; the next 0.2 brings
  // it to 3.1. Counting the two paused seconds would have opened the popup already.
  m.w.StepSeconds(1.9);
  EXPECT_FALSE(PopupOpen());
  m.w.StepSeconds(0.2);
  ASSERT_TRUE(PopupOpen());
  EXPECT_EQ(Time::timeScale(), 0);
  auto* popup = m.Get<PushNotification>("NoticePopup");
  EXPECT_EQ(popup->info->text, MenuWorld::Text("ins_tap"));
  EXPECT_EQ(popup->referenceImageTransform->sizeDelta, Vec2(240, 180));
  EXPECT_EQ(popup->referenceImageTransform->GetComponent<Image>()->sprite.name, "icon_fast");
}

TEST_F(Instructions, TapOpensADelayedPopupEarlyAndOnlyOnce) {
  InstructionTrigger* t =
      Place({{"delayRequired", true}, {"delayTime", 3}, {"mouseClickRequired", true}});
  m.w.StepSeconds(1);
  m.w.Tap("Trigger");
  ASSERT_TRUE(PopupOpen());
  EXPECT_FALSE(t->enableInstruction);
  ClosePopup();
  // One second before the tap and three after closing go past the delay of 3, so a second opening
  // would show up here.
  m.w.StepSeconds(3);
  EXPECT_FALSE(PopupOpen());
}

TEST_F(Instructions, TapIsRefusedUnlessTheLevelRunsNormally) {
  struct Case {
    const char* what;
    float speed;
    bool finished, dead, clickable;
  };
  // Each case breaks a single condition and keeps the others normal, so a popup would point to the
  // check that failed.
  for (Case c :
       {Case{"double speed", 2, false, false, true}, Case{"paused", 0, false, false, true},
        Case{"level finished", 1, true, false, true}, Case{"turtle dead", 1, false, true, true},
        Case{"taps not allowed", 1, false, false, false}}) {
    SCOPED_TRACE(c.what);
    LoadScreen();
    // The delay of 30 seconds is far longer than the case runs, so the popup could only come from
    // the tap.
    Place({{"delayRequired", true}, {"delayTime", 30}, {"mouseClickRequired", c.clickable}});
    m.w.Step();
    Time::SetTimeScale(c.speed);
    LevelFinishHandler::levelFinished = c.finished;
    TurtleController::isTurtleDead = c.dead;
    m.w.Tap("Trigger");
    EXPECT_FALSE(PopupOpen());
    // Put back before the next case, whose LoadScreen steps a frame and expects normal speed.
    Time::SetTimeScale(1);
  }
}

TEST_F(Instructions, TurtleDeadBeforeTheDelayMeansNoPopup) {
  Place({{"delayRequired", true}, {"delayTime", 3}});
  m.w.StepSeconds(1);
  TurtleController::isTurtleDead = true;
  // Four seconds have passed in total, beyond the delay of 3, so the death is what keeps the popup
  // away.
  m.w.StepSeconds(3);
  EXPECT_FALSE(PopupOpen());
}

TEST_F(Instructions, TriggerWithoutDelayOpensAtLevelStartWithTheHand) {
  // The test steps no frame after placing the trigger: the popup is expected to be up as soon as
  // the trigger is built.
  Place(json::object(), /*withHand=*/true);
  EXPECT_TRUE(PopupOpen());
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_TRUE(m.Shown("Hand"));
}

TEST_F(Instructions, ButtonLocksFollowTheTriggers) {
  // With both speed fields set, the speed button is locked during the wait and released when the
  // popup opens. The idle and hint buttons are locked as well, though no field here asks for it,
  // and they stay so after the popup.
  Place({{"delayRequired", true},
         {"delayTime", 1},
         {"disableSpeedButton", true},
         {"enableSpeedButton", true}},
        /*withHand=*/true);
  EXPECT_FALSE(Usable("FastButton"));
  EXPECT_FALSE(Usable("IdleButton"));
  EXPECT_FALSE(Usable("HintButton"));
  EXPECT_FALSE(m.Shown("Hand"));

  m.w.StepSeconds(1.1);
  ASSERT_TRUE(PopupOpen());
  EXPECT_TRUE(Usable("FastButton"));
  EXPECT_FALSE(Usable("IdleButton"));
  EXPECT_FALSE(Usable("HintButton"));
  EXPECT_TRUE(m.Shown("Hand"));
  ClosePopup();

  // enableButtons works at once: both buttons are usable although this trigger's own delay of 10
  // seconds has barely begun.
  Place({{"delayRequired", true}, {"delayTime", 10}, {"enableButtons", true}});
  EXPECT_TRUE(Usable("IdleButton"));
  EXPECT_TRUE(Usable("HintButton"));
}
