// The ends of a level: exit, wrong turn, instant and slow deaths, thirst and freezing.
#include <gtest/gtest.h>

#include "core/settings_keys.h"
#include "level/turtle_stage.h"
#include "platform/physics.h"
#include "platform/settings.h"

using nlohmann::json;
using Ach = PlayerData::AchIDs;

namespace {

// The height lies in the walking turtle's path, so x alone decides when the star is taken.
json StarAt(const std::string& name, float x) {
  return {{"template", "Star"}, {"name", name}, {"position", {x, 0.35}}};
}

}  // namespace

// saved and ach13 are expectations; the other fields set up the stage.
struct ExitCase {
  int stars;
  std::string world;
  int level;
  bool saved;
  bool ach13;
};

class TurtleExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(TurtleExit, SavesOnlyWithThreeStars) {
  const ExitCase& c = GetParam();
  StageOptions o;
  o.world = c.world;
  o.level = c.level;
  // Takes the last character as the number, "World_6" giving 6, so a row's world must end in a
  // single digit.
  o.worldID = c.world.back() - '0';
  // 0.7 units apart is 1.4 s of walking, well clear of the star cool-down. The array also limits a
  // row to three stars.
  float xs[] = {1.0f, 1.7f, 2.4f};
  for (int i = 0; i < c.stars; ++i) o.objects.push_back(StarAt("Star" + std::to_string(i), xs[i]));
  o.objects.push_back({{"template", "GameFinish"}, {"position", {3.5, 1.1}}});
  TurtleStage s(o);

  // The exit at 3.5 is about 7 s away at the normal pace, so 10 s is a real timeout.
  double t = s.StepUntil([&] { return s.PanelShown(); }, 10);
  ASSERT_GT(t, 0) << "the turtle never reached the exit";
  EXPECT_TRUE(s.turtle->isExit);
  EXPECT_EQ(s.turtle->starCount, c.stars);
  EXPECT_FALSE(s.SoulShown());
  EXPECT_FALSE(s.Anim("isDead"));
  EXPECT_EQ(s.turtle->turtleSpeed, 0);
  // A turtle that has left the level is hidden as well as stopped, while the death checks above
  // stay false.
  EXPECT_FALSE(s.turtle->GetComponent<SpriteRenderer>()->enabled());
  EXPECT_EQ(AppManager::manager->gameData.isLevelCompleted(c.world, c.level), c.saved);
  // Looks for the file itself, so a result kept only in memory would not pass, nor would a file
  // written after an exit with two stars.
  EXPECT_EQ(s.SaveFileWritten(), c.saved);
  EXPECT_EQ(s.Claimed(Ach::ACH_13), c.ach13);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(s.turtle->canvasStars[i]->activeSelf(), i < c.stars) << "icon " << i;

  // The stopped turtle stays where it ended.
  float x = s.X();
  s.w.StepSeconds(1);
  EXPECT_NEAR(s.X(), x, 0.01f);
}

// ACH_13 belongs to level 4 of World_6 with three stars. The rows around it change one thing at a
// time: two stars in the same level, then three stars in level 5.
INSTANTIATE_TEST_SUITE_P(Ends, TurtleExit,
                         ::testing::Values(ExitCase{3, "World_1", 2, true, false},
                                           ExitCase{2, "World_1", 2, false, false},
                                           ExitCase{3, "World_6", 4, true, true},
                                           ExitCase{2, "World_6", 4, false, false},
                                           ExitCase{3, "World_6", 5, true, false}));

// A wrong turn ends the level without being an exit or a death: the panel comes up, but there is
// no soul, no death pose and no dead flag.
TEST(TurtleEnd, NoFlipperEndsAtOnceAsAFailure) {
  StageOptions o;
  o.objects.push_back(BoxAt("NoFlipper", 1.0f, 0.4f, 0.2f, 1.0f, true));
  TurtleStage s(o);
  ASSERT_GT(s.StepUntil([&] { return s.PanelShown(); }, 5), 0);
  EXPECT_FALSE(s.turtle->isExit);
  EXPECT_FALSE(s.SoulShown());
  EXPECT_FALSE(s.Anim("isDead"));
  EXPECT_FALSE(TurtleController::isTurtleDead);
  EXPECT_EQ(s.turtle->turtleSpeed, 0);
}

// The parameter is the tag on the box. Its name stays "Danger" in both runs, so only the tag can
// be what kills.
class TurtleInstantDeath : public ::testing::TestWithParam<std::string> {};

TEST_P(TurtleInstantDeath, ShowsThePanelAfterOneAndAHalfSeconds) {
  StageOptions o;
  o.objects.push_back(BoxAt("Danger", 1.5f, 0.4f, 0.4f, 0.8f, false, GetParam()));
  TurtleStage s(o);
  ASSERT_GT(s.StepUntil([&] { return s.SoulShown(); }, 5), 0);
  EXPECT_TRUE(TurtleController::isTurtleDead);
  EXPECT_TRUE(s.Anim("isDead"));
  // The lower collider is switched off at the moment of death, well before the panel shows.
  EXPECT_FALSE(s.turtle->capslColBtm->enabled());
  EXPECT_EQ(s.turtle->turtleSpeed, 0);
  EXPECT_FALSE(s.PanelShown());
  // The checks at 1.4 s and 1.55 s bracket the 1.5 s delay; the gap leaves room for frame
  // rounding.
  s.w.StepSeconds(1.4);
  EXPECT_FALSE(s.PanelShown());
  s.w.StepSeconds(0.15);
  EXPECT_TRUE(s.PanelShown());
  EXPECT_FALSE(s.turtle->isExit);
}

INSTANTIATE_TEST_SUITE_P(Tags, TurtleInstantDeath, ::testing::Values("Obstacle", "OutBox"));

// label also becomes the test's name, so it must be unique and made of letters, digits or
// underscores.
struct SlowCase {
  const char* label;
  json hazard;
};

class TurtleSlowDeath : public ::testing::TestWithParam<SlowCase> {};

TEST_P(TurtleSlowDeath, EndsTwoSecondsAfterItStarts) {
  StageOptions o;
  o.objects.push_back(GetParam().hazard);
  TurtleStage s(o);
  // The clock starts when the slow death does, not when the level does, so the distance to the
  // hazard doesn't affect the timing below.
  ASSERT_GT(s.StepUntil([&] { return s.turtle->dyingSlowly(); }, 6), 0);
  // During the two seconds the turtle is dying but not yet dead: the soul, the pose and the flag
  // all wait for the end.
  EXPECT_FALSE(s.SoulShown());
  EXPECT_FALSE(TurtleController::isTurtleDead);
  // 1.9 s is still too early and 2.05 s is past the end.
  s.w.StepSeconds(1.9);
  EXPECT_FALSE(s.PanelShown());
  s.w.StepSeconds(0.15);
  EXPECT_TRUE(s.PanelShown());
  EXPECT_TRUE(s.SoulShown());
  EXPECT_TRUE(s.Anim("isDead"));
  EXPECT_TRUE(TurtleController::isTurtleDead);
  EXPECT_EQ(s.turtle->turtleSpeed, 0);
}

// Takes the object by value, so the caller's copy is untouched. The body is static so that the
// hazard stays where it was placed.
json WithBody(json obj) {
  obj["components"].push_back({{"type", "Rigidbody2D"}, {"bodyType", "Static"}});
  return obj;
}

// A walk-through bridge whose Fire child decides the outcome: active it starts a slow death,
// inactive the turtle passes unharmed.
json BurningBridge(bool burning) {
  json bridge = BoxAt("WoodenBridge_Bridge", 1.5f, 0.3f, 1.0f, 0.6f, true);
  // json::array makes the single child a list, where bare braces could be read as an object.
  bridge["children"] = json::array({{{"name", "Fire"}, {"active", burning}}});
  return bridge;
}

// Fire is met both as a trigger area and as a solid body, so both kinds of contact must lead to
// the same slow death.
INSTANTIATE_TEST_SUITE_P(
    Hazards, TurtleSlowDeath,
    ::testing::Values(
        SlowCase{"thorn", BoxAt("Thorn", 1.2f, 0.4f, 0.4f, 0.8f, true)},
        SlowCase{"fireArea", BoxAt("Flames", 1.2f, 0.4f, 0.4f, 0.8f, true, "FireObject")},
        SlowCase{"fireBody", WithBody(BoxAt("Hay", 1.2f, 0.4f, 0.4f, 0.8f, false, "FireObject"))},
        SlowCase{"acid", WithBody(BoxAt("Acid", 1.2f, 0.4f, 0.4f, 0.8f, false, "AcidWater"))},
        SlowCase{"burningBridge", BurningBridge(true)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TurtleEnd, AcidAndFireLoseTheirBody) {
  StageOptions o;
  o.objects.push_back(WithBody(BoxAt("Acid", 1.2f, 0.4f, 0.4f, 0.8f, false, "AcidWater")));
  TurtleStage s(o);
  ASSERT_GT(s.StepUntil([&] { return s.turtle->dyingSlowly(); }, 6), 0);
  // One more frame, so that a removal put off until the frame ends has been carried out.
  s.w.Step();
  EXPECT_EQ(s.Obj("Acid")->GetComponent<Rigidbody2D>(), nullptr);
}

TEST(TurtleEnd, AColdBridgeDoesNotHurt) {
  StageOptions o;
  o.objects.push_back(BurningBridge(false));
  TurtleStage s(o);
  // 5 s covers about 2.5 units and the bridge ends at 2.0, so the turtle has crossed all of it.
  s.w.StepSeconds(5);
  EXPECT_FALSE(s.turtle->dyingSlowly());
  EXPECT_FALSE(s.PanelShown());
}

TEST(TurtleEnd, ObstacleAfterThePanelDoesNothing) {
  StageOptions o;
  o.objects.push_back(BoxAt("NoFlipper", 1.0f, 0.4f, 0.2f, 1.0f, true));
  // Dropped from y = 8 over the spot where the turtle will be standing, so that the contact comes
  // after the level has ended.
  json rock = BoxAt("Rock", 0.4f, 8.0f, 0.5f, 0.5f, false, "Obstacle");
  rock["components"].push_back({{"type", "Rigidbody2D"}});
  o.objects.push_back(rock);
  TurtleStage s(o);
  ASSERT_GT(s.StepUntil([&] { return s.PanelShown(); }, 5), 0);
  // This height check and the one after the wait protect the test's premise. If the rock landed
  // too early or never came down, the last three checks would prove nothing.
  float rockY = s.Obj("Rock")->transform.position().y;
  ASSERT_GT(rockY, 1.0f) << "the rock must land after the panel";
  s.w.StepSeconds(3);
  ASSERT_LT(s.Obj("Rock")->transform.position().y, 1.5f) << "the rock never reached the turtle";
  EXPECT_FALSE(s.SoulShown());
  EXPECT_FALSE(TurtleController::isTurtleDead);
  EXPECT_FALSE(s.Anim("isDead"));
}

// The thorn starts the two-second countdown, and the turtle reaches the exit before it runs out.
// When the countdown ends, the level is already won and must not turn into a death.
TEST(TurtleEnd, APendingSlowDeathDoesNotEndAWonLevelAgain) {
  StageOptions o;
  o.objects.push_back(BoxAt("Thorn", 0.8f, 0.4f, 0.2f, 0.8f, true));
  o.objects.push_back({{"template", "GameFinish"}, {"position", {1.8, 1.1}}});
  TurtleStage s(o);
  ASSERT_GT(s.StepUntil([&] { return s.PanelShown(); }, 5), 0);
  // Still true after the exit: winning doesn't clear the state, so the pending end itself has to
  // do nothing.
  ASSERT_TRUE(s.turtle->dyingSlowly());
  // Longer than the whole two-second countdown, so it has certainly run out.
  s.w.StepSeconds(2.5);
  EXPECT_TRUE(s.turtle->isExit);
  EXPECT_FALSE(s.SoulShown());
  EXPECT_FALSE(TurtleController::isTurtleDead);
}

// ---- health bar ------------------------------------------------------------------------------

json HealthBar(bool rising, float speed) {
  // The keys are "Component.field" overrides for StageOptions::turtleSet. rising picks a bar that
  // climbs from 0 instead of one that drains from 100, and speed is in points per second.
  return {{"TurtleController.isHealthBarRequired", true},
          {"TurtleController.doHealthBarUp", rising},
          {"TurtleController.healthDownSpeed", speed}};
}

TEST(TurtleHealth, ThirstKillsAndCountsTowardsTheAchievement) {
  StageOptions o;
  o.turtleSet = HealthBar(false, 50);
  TurtleStage s(o);
  // One short of the goal, so this death makes the count 3 and claims ACH_15.
  PlayerPrefs::SetInt(DEADBY_DEHYITE, 2);
  s.w.Step();
  GameObject* bar = s.turtle->healthBarCopy();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parent, s.Obj("Canvas"));
  EXPECT_EQ(bar->transform.GetSiblingIndex(), 0);
  // One frame at 50 per second takes less than one point, which the tolerance of 2 allows for.
  EXPECT_NEAR(TurtleController::health(), 100, 2);

  double t = s.StepUntil([&] { return s.turtle->dyingSlowly(); }, 5);
  EXPECT_NEAR(t, 1.8, 0.05);  // below 10 after 90 / 50 s
  s.w.StepSeconds(1.9);
  EXPECT_FALSE(s.PanelShown());
  s.w.StepSeconds(0.15);
  EXPECT_TRUE(s.PanelShown());
  EXPECT_TRUE(s.SoulShown());
  EXPECT_TRUE(s.Anim("isDead"));
  EXPECT_EQ(PlayerPrefs::GetInt(DEADBY_DEHYITE), 3);
  EXPECT_TRUE(s.Claimed(Ach::ACH_15));
}

// The low mark is passed at about 1.8 s, so the check is due at about 3.8 s, and the gate at about
// 2.6 s comes between them. The check then finds enough health and spares the turtle.
TEST(TurtleHealth, ARefillBeforeTheCheckKeepsTheTurtleFlickering) {
  StageOptions o;
  o.turtleSet = HealthBar(false, 50);
  o.objects.push_back(BoxAt("FlipperCell", 0.9f, 0.4f, 0.1f, 0.8f, true));
  o.objects.push_back(BoxAt("Flipper", 1.9f, 0.4f, 0.2f, 0.8f, true));  // reached at about 2.6 s
  TurtleStage s(o);
  // Over 4 s remain after the gate. At 50 per second that is more than a full bar, so health falls
  // below zero.
  s.w.StepSeconds(7);
  EXPECT_TRUE(s.turtle->fliper);
  EXPECT_FALSE(s.PanelShown());
  EXPECT_TRUE(s.turtle->dyingSlowly());
  EXPECT_LT(TurtleController::health(), 0);  // not clamped, and never checked again
  // The counter is written only when thirst kills, so here the key must not even exist.
  EXPECT_FALSE(PlayerPrefs::HasKey(DEADBY_DEHYITE));
}

// The mirror of thirst: the bar climbs from 0 and passes 90 after 1.8 s, then the same two seconds
// run. The turtle counts as dead and the soul shows, but it keeps the frozen pose instead of the
// death pose.
TEST(TurtleHealth, ColdFreezesWithoutDying) {
  StageOptions o;
  o.turtleSet = HealthBar(true, 50);
  TurtleStage s(o);
  s.w.Step();
  EXPECT_NEAR(TurtleController::health(), 0, 2);
  EXPECT_FALSE(s.turtle->frozenObject->activeSelf());
  double t = s.StepUntil([&] { return s.turtle->frozenObject->activeSelf(); }, 5);
  EXPECT_NEAR(t, 1.8, 0.05);
  EXPECT_TRUE(s.Anim("Frozen"));
  s.w.StepSeconds(1.9);
  EXPECT_FALSE(s.PanelShown());
  s.w.StepSeconds(0.15);
  EXPECT_TRUE(s.PanelShown());
  EXPECT_TRUE(s.SoulShown());
  EXPECT_FALSE(s.Anim("isDead"));
  EXPECT_TRUE(TurtleController::isTurtleDead);
}

TEST(TurtleHealth, HealthDebitSpeedsUpThirst) {
  StageOptions o;
  o.turtleSet = HealthBar(false, 10);
  o.turtleSet["TurtleController.healthDownMultiplier"] = 3;
  // Covers x from -3 to 3, so the turtle is inside from the first frame and the whole second runs
  // at the faster rate.
  o.objects.push_back(BoxAt("Sun", 0, 0.5f, 6, 3, true, "HealthDebit"));
  TurtleStage s(o);
  s.w.StepSeconds(1);
  // Walking inside the area: 2 x 3 x 10 per second instead of 10.
  EXPECT_NEAR(TurtleController::health(), 100 - 60, 3);
  EXPECT_TRUE(s.turtle->inHealthDebit());
}

TEST(TurtleHealth, NoBarMeansNoHealthChange) {
  // The default options leave the bar switched off.
  TurtleStage s;
  s.w.StepSeconds(2);
  EXPECT_EQ(s.turtle->healthBarCopy(), nullptr);
  EXPECT_FALSE(s.turtle->dyingSlowly());
}
