// Shared level pieces: moving platforms, conveyor, carriers, hinge, trap and breaking stars.
#include <gtest/gtest.h>

#include "core/settings_keys.h"
#include "level/level_pieces.h"
#include "level/turtle_stage.h"
#include "platform/physics.h"
#include "platform/settings.h"

using nlohmann::json;

namespace {

// Builds small physics worlds from templates and steps them at 60 frames a second, checking where
// the pieces go and what they hold. Riding is tested through parenting: a piece that carries
// something becomes its parent and lets go by clearing that. The platform direction is shared by
// all platforms, so the helper below reads it without naming one. Star losses go through the
// stored counter and the achievement events.
json PlatformGroup(const std::string& name, float y) {
  return {{"template", "MovingPlatform"}, {"name", name}, {"position", {0, y}}};
}

// Game seconds until the shared direction first turns back from posB.
double SecondsToFirstTurn(TestWorld& w) {
  // The step comes before the check, so frame 300 reports 300 / 60 = 5.0 s. After 20 s without a
  // turn the result is -1, which matches none of the expected times.
  for (int f = 1; f <= 60 * 20; ++f) {
    w.Step();
    if (!MovingPlatform::towardsB()) return f / 60.0;
  }
  return -1;
}

}  // namespace

TEST(MovingPlatform, OnePlatformTakesItsSpeedForEachTrip) {
  TestWorld w;
  w.Build(json::array({PlatformGroup("G1", 0)}));
  EXPECT_NEAR(SecondsToFirstTurn(w), 5.0, 1.5 / 60);
  Transform& p = w.Find("G1")->transform.Find("MovingPlatform")->gameObject->transform;
  EXPECT_NEAR(p.localPosition().x, 2, 0.02f);  // the turn frame already steps back
  // Half of the 5 s trip back from x = 2 to x = -2 ends in the middle, at 0. The next half ends at
  // -2, where the direction flips again.
  w.StepSeconds(2.5);
  EXPECT_NEAR(p.localPosition().x, 0, 0.05f);
  w.StepSeconds(2.5);
  EXPECT_TRUE(MovingPlatform::towardsB());
  EXPECT_NEAR(p.localPosition().x, -2, 0.05f);
}

TEST(MovingPlatform, TwoPlatformsShareOnePhaseAndTurnTwiceAsOften) {
  TestWorld w;
  w.Build(json::array({PlatformGroup("G1", 0), PlatformGroup("G2", 3)}));
  // Both platforms advance the one shared phase, so it fills in 5 / 2 = 2.5 s. Each still covers
  // its full track from -2 to 2, at twice the pace.
  EXPECT_NEAR(SecondsToFirstTurn(w), 2.5, 1.5 / 60);
  for (const char* g : {"G1", "G2"}) {
    Transform* p = w.Find(g)->transform.Find("MovingPlatform");
    EXPECT_NEAR(p->localPosition().x, 2, 0.05f) << g;
  }
  // And back at posA after another 2.5 s.
  w.StepSeconds(2.5);
  EXPECT_TRUE(MovingPlatform::towardsB());
}

TEST(MovingPlatform, CarriesTheTurtleWhileItRides) {
  StageOptions o;
  // A platform flush with the ground that carries the turtle from x = 1 towards x = 5.
  json group = PlatformGroup("Lift", -0.1f);  // its trigger clears the ground
  group["set"] = {{"PosA:position", {1.5, 0}},
                  {"PosB:position", {5, 0}},
                  {"MovingPlatform:position", {1.5, 0}},
                  {"MovingPlatform:MovingPlatform.speed", 100}};
  o.objects.push_back(group);
  TurtleStage s(o);
  GameObject* platform = s.Obj("Lift")->transform.Find("MovingPlatform")->gameObject;
  ASSERT_GT(s.StepUntil([&] { return s.turtle->gameObject->parent == platform; }, 4), 0);
  EXPECT_TRUE(s.turtle->onMovingPlatform());
}

TEST(Conveyor, ChildrenTravelRightAndStartOverAtTheMirrorPosition) {
  TestWorld w;
  w.Build(json::array({{{"template", "Conveyor"}, {"position", {-4, -2}}}}));
  GameObject* conveyor = w.Find("Conveyor");
  GameObject* last = conveyor->children[2];
  float x0 = last->transform.position().x;  // -4 + 5.4
  w.StepSeconds(1);
  EXPECT_NEAR(last->transform.position().x - x0, 1, 0.03f);
  float before = last->transform.position().x;
  double t = 0;
  // The wrap shows as the first frame on which x falls. The second already stepped is added to the
  // time, and if no wrap comes within 4 s more, t stays 0 and the check below fails.
  for (int f = 1; f <= 60 * 4 && t == 0; ++f) {
    w.Step();
    float x = last->transform.position().x;
    if (x < before) t = 1 + f / 60.0;
    before = x;
  }
  // The last child starts at -4 + 5.4 = 1.4 and moves 1 unit a second, so it needs 4 - 1.4 = 2.6 s
  // to reach the far side.
  EXPECT_NEAR(t, 2.6, 0.05);  // passed x = 4 and went back to x = -4
  EXPECT_NEAR(last->transform.position().x, -4, 0.05f);
  EXPECT_NEAR(last->transform.position().y, -2, 1e-4f);
}

TEST(Conveyor, OnTheRightItRunsLeft) {
  TestWorld w;
  w.Build(json::array({{{"template", "Conveyor"}, {"position", {4, -2}}}}));
  GameObject* first = w.Find("Conveyor")->children[0];
  w.StepSeconds(1);
  EXPECT_NEAR(first->transform.position().x, 3, 0.03f);
}

TEST(Carrier, TakesTheTurtleAlongAndLetsItGo) {
  StageOptions o;
  o.objects.push_back({{"template", "Carrier"}, {"position", {1.5, -0.15}}});
  TurtleStage s(o);
  GameObject* carrier = s.Obj("Carrier");
  ASSERT_GT(s.StepUntil([&] { return s.turtle->gameObject->parent == carrier; }, 4), 0);
  // The turtle starts without a parent, so this wait means a release only because the pick-up was
  // seen first.
  ASSERT_GT(s.StepUntil([&] { return s.turtle->gameObject->parent == nullptr; }, 8), 0);
  EXPECT_GT(s.X(), 2.0f);
}

TEST(Hinge, LocksWhileTheTurtleStandsOnIt) {
  TestWorld w;
  // Without gravity the walker stays where the test puts it, so its height alone decides whether
  // it touches the hinge.
  json walker = {{"name", "Walker"},
                 {"position", {0.5, 1.0}},
                 {"components", {{{"type", "Rigidbody2D"}, {"gravityScale", 0}}}},
                 {"children",
                  {{{"name", "PlayerCol"},
                    {"tag", "PlayerCol"},
                    {"components", {{{"type", "BoxCollider2D"}, {"size", {0.6, 0.3}}}}}}}}};
  w.Build(json::array({{{"template", "Hinge"}}, walker}));
  auto* body = w.Find("Hinge")->GetComponent<Rigidbody2D>();
  w.Step(3);
  EXPECT_EQ(body->bodyType, BodyType::Dynamic);
  // The box is 0.3 high, so at 0.35 its lower edge is at 0.2. From there it rests on the hinge,
  // while the earlier height of 1.0 kept it clear.
  w.Find("Walker")->transform.SetPosition({0.5f, 0.35f, 0});
  for (int f = 0; f < 30; ++f) {  // stays locked, frame after frame
    w.Step();
    // Every frame is checked, because a lock that flickered between static and dynamic would pass
    // a single check at the end.
    ASSERT_EQ(body->bodyType, BodyType::Static) << "frame " << f;
  }
  w.Find("Walker")->transform.SetPosition({0.5f, 3, 0});
  w.Step(3);
  EXPECT_EQ(body->bodyType, BodyType::Dynamic);
}

TEST(Trap, PinsEveryObjectAtTheLastEntry) {
  TestWorld w;
  // The two bodies are copies of one description and differ in name and position. The lower one
  // enters the trap first, the higher one last.
  json falling = {{"components",
                   {{{"type", "Rigidbody2D"}}, {{"type", "BoxCollider2D"}, {"size", {0.3, 0.3}}}}}};
  json first = falling, second = falling;
  first["name"] = "First";
  first["position"] = {-0.3, 1.2};
  second["name"] = "Second";
  second["position"] = {0.3, 3.0};
  w.Build(json::array({{{"template", "Trap"}}, first, second}));
  w.StepSeconds(2);
  auto* trap = w.Find("Trap")->GetComponent<BlockObjects>();
  Vec2 pin = trap->lastPosition();
  EXPECT_NEAR(pin.x, 0.3f, 0.05f);  // the second one entered last
  // The first object entered near x = -0.3 and must still end at the second one's point, so a
  // later entry moves what is already held.
  for (const char* n : {"First", "Second"}) {
    Vec3 p = w.Find(n)->transform.position();
    EXPECT_NEAR(p.x, pin.x, 1e-4f) << n;
    EXPECT_NEAR(p.y, pin.y, 1e-4f) << n;
  }
}

struct StarLossCase {
  const char* label;
  int before;  // -1: no key yet
  std::vector<std::string> tags;
  int after;
  int unlocks;
};

class BreakingStar : public ::testing::TestWithParam<StarLossCase> {};

// The star is static so that it waits in place for the falling rock. The listed tags replace the
// template's own, and each entry equal to the rock's tag adds one to the stored count.
TEST_P(BreakingStar, CountsEveryMatchingTagAndUnlocksAtTwenty) {
  const StarLossCase& c = GetParam();
  TestWorld w;
  if (c.before >= 0) PlayerPrefs::SetInt(STAR_LOSS, c.before);
  json rock = {{"name", "Rock"},
               {"tag", "Obstacle"},
               {"position", {0, 2}},
               {"components",
                {{{"type", "Rigidbody2D"}}, {{"type", "BoxCollider2D"}, {"size", {0.5, 0.5}}}}}};
  json star = {
      {"template", "BreakingStar"},
      {"position", {0, 0}},
      {"set",
       {{"Rigidbody2D.bodyType", "Static"}, {"DestroyItself.destroyCollisionTags", c.tags}}}};
  w.Build(json::array({star, rock}));
  w.StepSeconds(1.5);
  EXPECT_EQ(w.Find("Star"), nullptr);
  EXPECT_EQ(PlayerPrefs::GetInt(STAR_LOSS), c.after);
  int unlocks = 0;
  // Reading with a default lets events that carry no type or id pass through without an exception.
  for (auto& e : w.engine().events->events)
    if (e.value("type", "") == "achievement" && e.value("id", "") == "ACH_08") ++unlocks;
  EXPECT_EQ(unlocks, c.unlocks);
}

// Two equal tags take 18 to 20 in one hit and unlock once. "Platform" does not match the rock, so
// 19 rises by one. Going from 20 to 21 unlocks nothing, so the unlock belongs to reaching 20 and
// not to being above it.
INSTANTIATE_TEST_SUITE_P(
    Counter, BreakingStar,
    ::testing::Values(StarLossCase{"first", -1, {"Obstacle"}, 1, 0},
                      StarLossCase{"sameTagTwice", 18, {"Obstacle", "Obstacle"}, 20, 1},
                      StarLossCase{"twentieth", 19, {"Platform", "Obstacle"}, 20, 1},
                      StarLossCase{"twentyFirst", 20, {"Obstacle"}, 21, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BreakingStar, OtherTagsLeaveItAlone) {
  TestWorld w;
  json rock = {{"name", "Rock"},
               {"tag", "Platform"},
               {"position", {0, 2}},
               {"components",
                {{{"type", "Rigidbody2D"}}, {{"type", "BoxCollider2D"}, {"size", {0.5, 0.5}}}}}};
  json star = {{"template", "BreakingStar"}, {"set", {{"Rigidbody2D.bodyType", "Static"}}}};
  w.Build(json::array({star, rock}));
  w.StepSeconds(1.5);
  EXPECT_NE(w.Find("Star"), nullptr);
  // The key must not exist at all, which is stricter than a count of 0.
  EXPECT_FALSE(PlayerPrefs::HasKey(STAR_LOSS));
}

TEST(MovingPlatform, KeepsItsTrackAndCarriesAStarInItsTriggerAtTheStart) {
  TestWorld w;
  // A plain star (a collider without a body) inside the trigger, off the solid top.
  w.Build(json::array({PlatformGroup("G1", -3),
                       {{"template", "Star"}, {"name", "Star"}, {"position", {-2, -2.35}}}}));
  GameObject* group = w.Find("G1");
  GameObject* platform = group->transform.Find("MovingPlatform")->gameObject;
  GameObject* star = w.Find("Star");
  w.Step(3);
  EXPECT_EQ(star->parent, platform);
  const float offsetX = star->transform.position().x - platform->transform.position().x;
  w.StepSeconds(1);
  EXPECT_EQ(platform->parent, group);
  EXPECT_NEAR(platform->transform.position().y, -3, 1e-4f);
  // After 1 s and 3 frames the platform has moved for 1.05 s of its 5 s trip over 4 units: -2 + 4
  // * 1.05 / 5 = -1.16.
  EXPECT_NEAR(platform->transform.localPosition().x, -2 + 4 * (1 + 3 / 60.0f) / 5, 0.02f);
  EXPECT_EQ(star->parent, platform);
  Vec3 at = star->transform.position();
  EXPECT_NEAR(at.x - platform->transform.position().x, offsetX, 1e-4f);
  EXPECT_NEAR(at.y, -2.35f, 1e-4f);
  // Its shape went along with it, on the platform's body.
  auto* shape = star->GetComponent<Collider2D>();
  EXPECT_EQ(shape->attachedRigidbody(), platform->GetComponent<Rigidbody2D>());
  // The probe lies 0.2 above the star's centre, at y = -2.15, and finds the shape at the place it
  // was carried to.
  EXPECT_EQ(Physics2D::OverlapPoint({at.x, at.y + 0.2f}), shape);
}
