// Stars, flipper cells, acid and the counters and achievements they drive.
#include <gtest/gtest.h>

#include "core/settings_keys.h"
#include "level/turtle_stage.h"
#include "platform/physics.h"
#include "platform/settings.h"

using nlohmann::json;
using Ach = PlayerData::AchIDs;

// The stars share one x and differ only in height, so the turtle reaches them almost together.
// Which one it takes is left open, and the checks accept either.
TEST(TurtleStars, ASecondStarWithinTheCoolDownIsNotCounted) {
  StageOptions o;
  o.objects.push_back({{"template", "Star"}, {"name", "Low"}, {"position", {1.0, 0.2}}});
  o.objects.push_back({{"template", "Star"}, {"name", "High"}, {"position", {1.0, 0.62}}});
  TurtleStage s(o);
  // StepUntil returns -1 when time runs out, so a result above 0 means that the star was really
  // taken.
  ASSERT_GT(s.StepUntil([&] { return s.turtle->starCount > 0; }, 4), 0);
  // Walking on for a second gives the second star time to be counted wrongly.
  s.w.StepSeconds(1);
  EXPECT_EQ(s.turtle->starCount, 1);
  EXPECT_TRUE(s.turtle->canvasStars[0]->activeSelf());
  EXPECT_FALSE(s.turtle->canvasStars[1]->activeSelf());
  // Exactly one of the two went; the other stays with its collider on.
  GameObject* low = s.Obj("Low");
  GameObject* high = s.Obj("High");
  // Comparing the two null tests with != works as an exclusive or: it fails if both stars are gone
  // and also if both remain.
  ASSERT_TRUE((low == nullptr) != (high == nullptr));
  GameObject* left = low ? low : high;
  EXPECT_TRUE(left->GetComponent<CircleCollider2D>()->enabled());
  EXPECT_NE(s.Obj("StarPickup(Clone)"), nullptr);
}

TEST(TurtleStars, StarsMoreThanAFrameApartAreBothCounted) {
  StageOptions o;
  o.objects.push_back({{"template", "Star"}, {"name", "A"}, {"position", {1.0, 0.35}}});
  // 0.2 units after the first star, which is about 0.4 s at the normal 0.5 units per second.
  o.objects.push_back({{"template", "Star"}, {"name", "B"}, {"position", {1.2, 0.35}}});
  TurtleStage s(o);
  s.w.StepSeconds(2);
  EXPECT_EQ(s.turtle->starCount, 2);
}

// hasKey false leaves the counter missing from the settings, which is a different start from a
// stored 0.
struct FlipperCase {
  bool hasKey;
  int before;
  int after;
  Ach unlocked;
};

class TurtleFlipperCount : public ::testing::TestWithParam<FlipperCase> {};

TEST_P(TurtleFlipperCount, CountsOncePerLevel) {
  const FlipperCase& c = GetParam();
  StageOptions o;
  // The same cell touched twice (two of its triggers in a row).
  o.objects.push_back(BoxAt("FlipperCell", 0.8f, 0.4f, 0.1f, 0.8f, true));
  o.objects.push_back(BoxAt("FlipperCell", 1.3f, 0.4f, 0.1f, 0.8f, true));
  TurtleStage s(o);
  // Set before the first step, so the count is in place when the turtle touches a cell.
  if (c.hasKey) PlayerPrefs::SetInt(FLIPPERS, c.before);
  s.w.StepSeconds(3.5);
  EXPECT_TRUE(s.turtle->flipperCellCollect);
  EXPECT_EQ(PlayerPrefs::GetInt(FLIPPERS), c.after);
  EXPECT_TRUE(s.Claimed(c.unlocked));
  EXPECT_EQ(s.Unlocks(PlayerData::AchName(c.unlocked)), 1);
}

// The first cell ever unlocks ACH_04 and the tenth ACH_05. Going from 14 to 15 must still unlock
// ACH_05 when it is unclaimed, so the test for it can't be "exactly 10".
INSTANTIATE_TEST_SUITE_P(Counter, TurtleFlipperCount,
                         ::testing::Values(FlipperCase{false, 0, 1, Ach::ACH_04},
                                           FlipperCase{true, 9, 10, Ach::ACH_05},
                                           FlipperCase{true, 14, 15, Ach::ACH_05}));

TEST(TurtleFlipper, TheGateTurnsTheTurtleOnlyAfterTheCell) {
  StageOptions o;
  o.objects.push_back(BoxAt("Flipper", 0.8f, 0.4f, 0.1f, 0.8f, true));
  o.objects.push_back(BoxAt("FlipperCell", 1.3f, 0.4f, 0.1f, 0.8f, true));
  o.objects.push_back(BoxAt("Flipper", 1.8f, 0.4f, 0.1f, 0.8f, true));
  TurtleStage s(o);
  s.w.StepSeconds(1.5);  // past the first gate, before the cell
  EXPECT_FALSE(s.turtle->fliper);
  // Facing is the sign of the x scale: positive is the starting direction, negative is turned
  // round.
  EXPECT_GT(s.turtle->transform().localScale().x, 0);
  s.w.StepSeconds(2.0);  // cell and second gate
  EXPECT_TRUE(s.turtle->fliper);
  EXPECT_LT(s.turtle->transform().localScale().x, 0);
  float x = s.X();
  s.w.StepSeconds(1);
  EXPECT_NEAR(s.X(), x - 0.5f, 0.05f);  // walks back at the same pace
  EXPECT_FALSE(s.PanelShown());
}

// ach09Unlocks counts unlock events in this run, not whether the achievement is held.
struct AcidCase {
  bool hasKey;
  int before;
  int after;
  int ach09Unlocks;
};

class TurtleAcidCount : public ::testing::TestWithParam<AcidCase> {};

TEST_P(TurtleAcidCount, CountsOncePerLevelUpToThree) {
  const AcidCase& c = GetParam();
  StageOptions o;
  // Two pools touched in the same step: one level counts once.
  o.objects.push_back(BoxAt("Acid", 1.2f, 0.2f, 0.4f, 0.4f, false, "AcidWater"));
  // Stacked on the first pool with the same front edge at x = 1.0, so that the turtle meets both
  // at once.
  o.objects.push_back(BoxAt("Acid", 1.2f, 0.6f, 0.4f, 0.4f, false, "AcidWater"));
  TurtleStage s(o);
  if (c.hasKey) PlayerPrefs::SetInt(ACID_DEAD, c.before);
  // Room for about 2 s of walking to the pools and the 2 s that a slow death takes.
  s.w.StepSeconds(4.5);
  EXPECT_TRUE(s.PanelShown());
  EXPECT_EQ(PlayerPrefs::GetInt(ACID_DEAD), c.after);
  EXPECT_EQ(s.Unlocks("ACH_09"), c.ach09Unlocks);
}

// The unlock comes on the step from 2 to 3. A counter already at 3 stays there and unlocks nothing
// again.
INSTANTIATE_TEST_SUITE_P(Counter, TurtleAcidCount,
                         ::testing::Values(AcidCase{false, 0, 1, 0}, AcidCase{true, 1, 2, 0},
                                           AcidCase{true, 2, 3, 1}, AcidCase{true, 3, 3, 0}));
