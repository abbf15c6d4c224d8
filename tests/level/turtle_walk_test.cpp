// Walking pace, scale and facing, jump events, the idle switch and the world 8 skid.
#include <gtest/gtest.h>

#include "level/result_panel.h"
#include "level/turtle_stage.h"
#include "platform/physics.h"

using nlohmann::json;
using Ach = PlayerData::AchIDs;

// Walking pace and animation speed are separate expectations because they don't always go
// together: in the cemetery the legs run at 4 while the turtle covers only 0.5 units per second.
struct PaceCase {
  const char* label;
  bool speedHeld;
  bool cemetery;
  float unitsPerSecond;
  float animSpeed;
};

class TurtlePace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(TurtlePace, WalksAtItsPace) {
  const PaceCase& c = GetParam();
  StageOptions o;
  // Spans x from -3 to 9, so the turtle stays inside for the whole measurement.
  if (c.cemetery) o.objects.push_back(BoxAt("Cemetery", 3, 1, 12, 3, true));
  TurtleStage s(o);
  // The switch is inverted: false means that the fast button is held.
  s.gameplay->speedButtonswitch = !c.speedHeld;
  // Skips the start, so that only steady walking is measured.
  s.w.StepSeconds(0.25);
  float x = s.X();
  s.w.StepSeconds(2);
  // The tolerance is 2% of the expected pace, so the slow and fast rows are judged equally
  // strictly.
  EXPECT_NEAR((s.X() - x) / 2, c.unitsPerSecond, 0.02f * c.unitsPerSecond);
  EXPECT_EQ(s.turtle->turtleWalk->speed, c.animSpeed);
  EXPECT_EQ(s.turtle->inCemetery(), c.cemetery);
}

// The last row holds the fast button in the cemetery and still expects 0.5, so the area wins over
// the button.
INSTANTIATE_TEST_SUITE_P(Speeds, TurtlePace,
                         ::testing::Values(PaceCase{"normal", false, false, 0.5f, 1},
                                           PaceCase{"fast", true, false, 2, 4},
                                           PaceCase{"cemetery", false, true, 0.5f, 4},
                                           PaceCase{"cemeteryFast", true, true, 0.5f, 4}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TurtleWalk, StandsStillAtGameSpeedZeroAndRefusesIdle) {
  TurtleStage s;
  s.w.StepSeconds(0.25);
  Time::SetTimeScale(0);
  float x = s.X();
  s.w.StepSeconds(1);
  // Exact equality is meant: with no game time passing, not even a small drift is allowed.
  EXPECT_EQ(s.X(), x);
  s.turtle->IdleController(true);
  EXPECT_FALSE(s.turtle->isIdle);
  // A refused idle request must leave the pace alone, or the turtle would stay stuck once time
  // runs again.
  EXPECT_NE(s.turtle->turtleSpeed, 0);
}

TEST(TurtleWalk, APaceSetToZeroByOthersStaysZero) {
  TurtleStage s;
  s.w.StepSeconds(0.25);
  s.turtle->turtleSpeed = 0;  // a rat holds the turtle
  float x = s.X();
  s.w.StepSeconds(1);
  EXPECT_NEAR(s.X(), x, 0.001f);
  EXPECT_EQ(s.turtle->turtleSpeed, 0);
}

// accepted is the expectation; the two flags before it are the reasons to refuse.
struct IdleCase {
  const char* label;
  bool firstLevel;
  bool levelFinished;
  bool accepted;
};

class TurtleIdle : public ::testing::TestWithParam<IdleCase> {};

TEST_P(TurtleIdle, HoldsTheTurtleUnlessRefused) {
  const IdleCase& c = GetParam();
  TurtleStage s;
  s.w.StepSeconds(0.25);
  // Set after the stage is built, because the TurtleStage constructor resets this static flag.
  TurtleController::isitFirstLevel = c.firstLevel;
  // Written in each row, so that a true from one row can't reach the next.
  LevelFinishHandler::levelFinished = c.levelFinished;
  s.turtle->IdleController(true);
  EXPECT_EQ(s.turtle->isIdle, c.accepted);
  EXPECT_EQ(s.Anim("isIdle"), c.accepted);
  EXPECT_EQ(s.turtle->capslColBtm->enabled(), !c.accepted);
  // Comparing a bool with accepted lets one line check both outcomes: held means pace 0, refused
  // means any other pace.
  EXPECT_EQ(s.turtle->turtleSpeed == 0, c.accepted);
  float x = s.X();
  s.w.StepSeconds(1);
  EXPECT_EQ(std::abs(s.X() - x) < 0.05f, c.accepted);
  // A refused row has no hold to release, so the rest applies only to the accepted one.
  if (!c.accepted) return;
  s.turtle->IdleController(false);
  EXPECT_TRUE(s.turtle->capslColBtm->enabled());
  x = s.X();
  s.w.StepSeconds(1);
  EXPECT_NEAR(s.X() - x, 0.5f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Switch, TurtleIdle,
                         ::testing::Values(IdleCase{"accepted", false, false, true},
                                           IdleCase{"firstLevel", true, false, false},
                                           IdleCase{"levelOver", false, true, false}),
                         [](const auto& info) { return std::string(info.param.label); });

struct ScaleCase {
  const char* label;
  float levelScale;
  bool onPlatform;
  float expected;
};

class TurtleScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(TurtleScale, FollowsTheLevelRoot) {
  const ScaleCase& c = GetParam();
  StageOptions o;
  // The Levels tag marks this object as the level root whose scale the turtle follows.
  o.objects.push_back(
      {{"name", "Level"}, {"tag", "Levels"}, {"scale", {c.levelScale, c.levelScale, 1}}});
  if (c.onPlatform) o.objects.push_back(BoxAt("Ride", 0, 0.4f, 6, 2, true, "MovingPlatform"));
  TurtleStage s(o);
  s.w.StepSeconds(0.2);
  EXPECT_EQ(s.turtle->onMovingPlatform(), c.onPlatform);
  Vec3 ls = s.turtle->transform().localScale();
  EXPECT_NEAR(ls.x, c.expected, 1e-4f);
  EXPECT_NEAR(ls.y, c.expected, 1e-4f);
}

// A root of exactly 1 gives 1, and both a smaller and a larger root give 0.9. On a platform the
// root's scale is divided out: 0.9 / 0.95 is about 0.947, and 0.947 x 0.95 is 0.9 again.
INSTANTIATE_TEST_SUITE_P(Roots, TurtleScale,
                         ::testing::Values(ScaleCase{"one", 1, false, 1},
                                           ScaleCase{"slightlyLess", 0.95f, false, 0.9f},
                                           ScaleCase{"larger", 1.2f, false, 0.9f},
                                           ScaleCase{"onPlatform", 0.95f, true, 0.9f / 0.95f}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TurtleJump, EventsComeEveryJumpingDistanceOfClimb) {
  StageOptions o;
  // Without gravity the height changes only when the test moves the turtle.
  o.turtleSet = {{"Rigidbody2D.gravityScale", 0}};
  TurtleStage s(o);
  s.w.Step();
  Transform& t = s.turtle->transform();
  float y0 = t.position().y;
  // Sets the height above the start, not above the current position. It steps once and reads the
  // flag at once, because the flag lasts a single frame.
  auto lift = [&](float to) {
    Vec3 p = t.position();
    t.SetPosition({p.x, y0 + to, 0});
    s.w.Step();
    return s.turtle->jumpedThisFrame();
  };
  EXPECT_FALSE(lift(1.4f));
  // The first mark is 1.5. The event fires at 1.52, so the next mark is 3.02: 2.9 stays below it
  // and 3.05 passes. That event sets the mark to 4.55.
  EXPECT_TRUE(lift(1.52f));
  s.w.Step();
  EXPECT_FALSE(s.turtle->jumpedThisFrame());
  EXPECT_FALSE(lift(2.9f));  // the next mark is 1.5 above the height of the event
  EXPECT_TRUE(lift(3.05f));
  // Falling back does not lower the mark.
  EXPECT_FALSE(lift(0.0f));
  // Had the fall to 0 lowered the mark to 1.5, this climb would fire.
  EXPECT_FALSE(lift(4.4f));
  EXPECT_TRUE(lift(4.6f));
}

TEST(TurtleJump, AJumpSpeaksTheBigJumpLineWhenAsked) {
  StageOptions o;
  o.turtleSet = {{"Rigidbody2D.gravityScale", 0}, {"TurtleController.subTitileCall", true}};
  TurtleStage s(o);
  s.w.Step();
  Vec3 p = s.turtle->transform().position();
  // 1.6 is just past the first jump mark of 1.5, so exactly one event and one spoken line are due.
  s.turtle->transform().SetPosition({p.x, p.y + 1.6f, 0});
  s.w.Step();
  int lines = 0;
  for (auto& e : s.w.engine().events->events)
    if (e.value("type", "") == "subtitle" && e.value("clip", "") == "World_1_9") ++lines;
  EXPECT_EQ(lines, 1);
}

// The parameter is the world number. The same slide is run in world 8 and in world 1.
class TurtleSkid : public ::testing::TestWithParam<int> {};

TEST_P(TurtleSkid, FiveSecondsOfSlidingWhileIdleOnIceUnlocks) {
  int world = GetParam();
  StageOptions o;
  o.world = "World_" + std::to_string(world);
  o.worldID = world;
  TurtleStage s(o);
  s.w.StepSeconds(0.5);
  s.turtle->IdleController(true);
  Transform& t = s.turtle->transform();
  Vec3 p = t.position();
  t.SetPosition({p.x + 0.3f, p.y, 0});  // the ice carried it past the margin
  // Just short of five seconds of sliding; the further 0.4 s goes past it.
  s.w.StepSeconds(4.8);
  EXPECT_EQ(s.Unlocks("ACH_16"), 0);
  s.w.StepSeconds(0.4);
  // In world 1 the same slide must leave ACH_16 unclaimed.
  EXPECT_EQ(s.Claimed(Ach::ACH_16), world == 8);
}

INSTANTIATE_TEST_SUITE_P(Worlds, TurtleSkid, ::testing::Values(8, 1));

TEST(TurtleSkid, WalkingAgainStartsTheTimerOver) {
  StageOptions o;
  o.world = "World_8";
  o.worldID = 8;
  TurtleStage s(o);
  s.w.StepSeconds(0.5);
  s.turtle->IdleController(true);
  Transform& t = s.turtle->transform();
  Vec3 p = t.position();
  t.SetPosition({p.x + 0.3f, p.y, 0});
  s.w.StepSeconds(3);
  // The timer has really been running, so the zero below is a reset and not a timer that never
  // started.
  EXPECT_GT(s.turtle->skidTime(), 2.9f);
  s.turtle->IdleController(false);
  // Checked without a step in between: letting go clears the timer at once.
  EXPECT_EQ(s.turtle->skidTime(), 0);
  s.turtle->IdleController(true);  // held again where it now stands: no slide yet
  s.w.StepSeconds(3);
  EXPECT_EQ(s.turtle->skidTime(), 0);
  // The turtle was held for 6 s in all, more than the five needed, but the second hold had no
  // slide and the first was wiped.
  EXPECT_EQ(s.Unlocks("ACH_16"), 0);
}
