// Bodies, contacts and queries as the rules use them.
#include <gmock/gmock.h>

#include <cstring>

#include "probe.h"

using ::testing::ElementsAre;

namespace {

constexpr double kStep = 0.02;  // one frame holds exactly one fixed step

// Stays between the enter and exit lines, and the fixed steps the mover saw meanwhile.
struct TriggerCounts {
  int enters = 0, stays = 0, exits = 0, stepsInside = 0;
};

// Reads the journal in order and compares whole lines, so who is a probe's label and other an
// object's name. Steps are counted from the FixedUpdate lines of the probe labelled mover, which
// must therefore not be quiet: quiet probes leave out the per-step hooks but still write trigger
// lines.
TriggerCounts CountTrigger(const std::string& who, const std::string& other) {
  TriggerCounts c;
  bool inside = false;
  for (auto& l : Probe::journal) {
    if (l == who + ".TriggerEnter " + other) ++c.enters, inside = true;
    if (l == who + ".TriggerStay " + other) ++c.stays;
    if (l == who + ".TriggerExit " + other) ++c.exits, inside = false;
    if (inside && l == "mover.FixedUpdate") ++c.stepsInside;
  }
  return c;
}

// zone and mover are JSON text without enclosing brackets, one or more components parted by
// commas, pasted into a components array ahead of the probe. name becomes part of the test's name,
// so it must keep to letters, digits and underscores and differ between cases.
struct TriggerCase {
  const char* name;
  const char* zone;   // components of the trigger zone
  const char* mover;  // components of the moving object, moved at 5 units/s
};

class TriggerEvents : public ::testing::TestWithParam<TriggerCase> {};

// The mover covers 5 * 0.02 = 0.1 units a step, so 100 steps take it from -3 to about 7, right
// through the zone at the origin. The zone is 1 unit wide and the mover reaches 0.25 to either
// side, so they overlap from -0.75 to 0.75, about 15 steps, well over the 5 stays asked for.
TEST_P(TriggerEvents, EnterStayAtEachStepAndExit) {
  ProbeWorld w;
  const TriggerCase& tc = GetParam();
  w.Build(nlohmann::json::parse(std::string(R"([{"name": "Zone", "components": [)") + tc.zone +
                                R"(, {"type": "Probe", "label": "zone", "quiet": true}]},
      {"name": "Mover", "position": [-3, 0], "components": [)" +
                                tc.mover + R"(, {"type": "Probe", "label": "mover"}]}])"));
  GameObject* mover = w.Find("Mover");
  auto* rb = mover->GetComponent<Rigidbody2D>();
  for (int i = 0; i < 100; ++i) {
    if (rb)
      rb->SetVelocity({5, 0});
    else
      mover->transform.Translate({5 * 0.02f, 0, 0});
    w.Step(1, kStep);
  }
  EXPECT_GT(mover->transform.position().x, 3);
  for (auto [who, other] : {std::pair{"zone", "Mover"}, std::pair{"mover", "Zone"}}) {
    TriggerCounts c = CountTrigger(who, other);
    EXPECT_EQ(c.enters, 1) << who;
    EXPECT_EQ(c.exits, 1) << who;
    EXPECT_GT(c.stays, 5) << who;
    // The enter and exit steps hold no stay. With an enter in step 10 and an exit in step 20, ten
    // FixedUpdate lines lie between the two, but the stays come in steps 11 to 19, which is nine.
    EXPECT_EQ(c.stays, c.stepsInside - 1) << who << ": a stay at each step between enter and exit";
  }
}

// A trigger flag on either side is enough for events, and a kinematic body gets them like a
// dynamic one, against a static collider or another kinematic body.
INSTANTIATE_TEST_SUITE_P(
    Bodies, TriggerEvents,
    ::testing::Values(
        TriggerCase{"DynamicIntoStaticTrigger", R"({"type": "BoxCollider2D", "isTrigger": true})",
                    R"({"type": "Rigidbody2D", "gravityScale": 0}, {"type": "CircleCollider2D",
                       "radius": 0.25})"},
        TriggerCase{"KinematicIntoStaticTrigger", R"({"type": "BoxCollider2D", "isTrigger": true})",
                    R"({"type": "Rigidbody2D", "bodyType": "Kinematic"},
                       {"type": "CircleCollider2D", "radius": 0.25})"},
        TriggerCase{"KinematicTriggerOverStaticCollider", R"({"type": "BoxCollider2D"})",
                    R"({"type": "Rigidbody2D", "bodyType": "Kinematic"},
                       {"type": "CircleCollider2D", "radius": 0.25, "isTrigger": true})"},
        TriggerCase{"MovedTriggerIntoKinematicTrigger",
                    R"({"type": "Rigidbody2D", "bodyType": "Kinematic"},
                       {"type": "BoxCollider2D", "isTrigger": true})",
                    R"({"type": "Rigidbody2D", "bodyType": "Kinematic"},
                       {"type": "BoxCollider2D", "size": [0.5, 0.5], "isTrigger": true})"}),
    [](const auto& info) { return std::string(info.param.name); });

// A zone with a mover resting inside it.
std::vector<GameObject*> ZoneWithMoverInside(ProbeWorld& w, const char* moverBody) {
  // The mover is given no position and starts at the origin, the centre of the 4 by 4 zone, so the
  // two overlap from the first step.
  auto roots = w.Build(nlohmann::json::parse(
      std::string(R"([{"name": "Zone", "components": [{"type": "BoxCollider2D", "size": [4, 4],
        "isTrigger": true}, {"type": "Probe", "label": "zone", "quiet": true}]},
        {"name": "Mover", "components": [)") +
      moverBody + R"(, {"type": "CircleCollider2D", "radius": 0.25},
        {"type": "Probe", "label": "mover", "quiet": true}]}])"));
  w.Step(3, kStep);
  // EXPECT and not ASSERT, since ASSERT needs a function returning void. The clear afterwards lets
  // callers see just what follows the enter.
  EXPECT_TRUE(Journaled("zone.TriggerEnter Mover"));
  Probe::journal.clear();
  return roots;
}

// Disabling a collider or deactivating its object reports the exit within the call, with no step
// between. Destroy takes effect with the next frame, hence the Step in the last block. An enter,
// unlike an exit, waits for a step to find the overlap.
TEST(TriggerEvents, ExitAtOnceWhenAColliderIsDisabledOrItsObjectDeactivated) {
  {
    ProbeWorld w;
    auto roots = ZoneWithMoverInside(w, R"({"type": "Rigidbody2D", "gravityScale": 0})");
    roots[0]->GetComponent<BoxCollider2D>()->SetEnabled(false);
    EXPECT_THAT(Probe::journal, ElementsAre("zone.TriggerExit Mover", "mover.TriggerExit Zone"));
    Probe::journal.clear();
    w.Step(5, kStep);
    EXPECT_TRUE(Probe::journal.empty());
    roots[0]->GetComponent<BoxCollider2D>()->SetEnabled(true);
    w.Step(1, kStep);
    EXPECT_TRUE(Journaled("zone.TriggerEnter Mover"));
  }
  {
    ProbeWorld w;
    auto roots = ZoneWithMoverInside(w, R"({"type": "Rigidbody2D", "gravityScale": 0})");
    roots[1]->SetActive(false);
    EXPECT_TRUE(Journaled("zone.TriggerExit Mover"));
  }
  {
    ProbeWorld w;
    auto roots = ZoneWithMoverInside(w, R"({"type": "Rigidbody2D", "bodyType": "Kinematic"})");
    w.engine().Destroy(roots[1]);
    w.Step(1, kStep);
    EXPECT_TRUE(Journaled("zone.TriggerExit Mover"));
  }
}

// Wheel has no body of its own, so its collider belongs to Cart's body. Wheel and Cart are both
// told of the contact, while Ground is told of the collider's object, Wheel.
TEST(Contacts, AChildCollidersContactsReachTheBodysObject) {
  ProbeWorld w;
  w.BuildAll(R"([
    {"name": "Ground", "position": [0, -1], "components": [{"type": "BoxCollider2D", "size": [10, 1]},
      {"type": "Probe", "label": "ground", "quiet": true}]},
    {"name": "Cart", "position": [0, 1], "components": [{"type": "Rigidbody2D"},
      {"type": "Probe", "label": "cart", "quiet": true}],
     "children": [{"name": "Wheel", "components": [{"type": "CircleCollider2D", "radius": 0.3},
       {"type": "Probe", "label": "wheel", "quiet": true}]}]}
  ])");
  w.StepSeconds(1.5);
  EXPECT_EQ(CountLines("wheel.CollisionEnter Ground"), 1);
  EXPECT_EQ(CountLines("cart.CollisionEnter Ground"), 1);
  EXPECT_EQ(CountLines("ground.CollisionEnter Wheel"), 1);
  EXPECT_EQ(w.Find("Wheel")->GetComponent<Collider2D>()->attachedRigidbody(),
            w.Find("Cart")->GetComponent<Rigidbody2D>());
  // Ground's top is at -1 + 0.5 = -0.5 and the wheel's radius is 0.3, so it rests at -0.2.
  EXPECT_NEAR(w.Find("Cart")->transform.position().y, -0.2f, 0.05f);
}

// Without a body the plank is a static collider and would hang at 2.5 while the cart falls. Once
// parented it is part of the cart's body, so its transform and its shape have to fall too, at an
// unchanged distance.
TEST(Bodies, AColliderMovedUnderABodyJoinsIt) {
  ProbeWorld w;
  auto roots = w.BuildAll(R"([
    {"name": "Cart", "position": [0, 2], "components": [{"type": "Rigidbody2D"},
      {"type": "CircleCollider2D", "radius": 0.3}]},
    {"name": "Plank", "position": [0, 2.5], "components": [{"type": "BoxCollider2D",
      "size": [1, 0.1]}]}
  ])");
  w.Step(1, kStep);
  roots[1]->transform.SetParent(&roots[0]->transform);
  float above = roots[1]->transform.localPosition().y;
  w.StepSeconds(0.5, kStep);
  EXPECT_EQ(roots[1]->GetComponent<Collider2D>()->attachedRigidbody(),
            roots[0]->GetComponent<Rigidbody2D>());
  EXPECT_LT(roots[0]->transform.position().y, 1.5f);
  EXPECT_NEAR(roots[1]->transform.position().y - roots[0]->transform.position().y, above, 1e-4);
  // The plank's shape went with it.
  Vec2 at = roots[1]->transform.position();
  EXPECT_EQ(Physics2D::OverlapPoint(at + Vec2{0.4f, 0}), roots[1]->GetComponent<Collider2D>());
}

// The trigger spans y 0.2 to 0.6 and the star's lower edge is at 0.3, so they overlap from the
// start, clear of the solid box, whose top is at 0.1. Parenting puts star and trigger on one body,
// which ends their overlap without an exit being reported.
TEST(Bodies, AColliderParentedToTheBodyWhoseTriggerHoldsItJoinsItWithoutAnExit) {
  ProbeWorld w;
  auto roots = w.BuildAll(R"([
    {"name": "Lift", "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"},
      {"type": "BoxCollider2D", "size": [3, 0.2]},
      {"type": "BoxCollider2D", "isTrigger": true, "offset": [0, 0.4], "size": [2, 0.4]},
      {"type": "Probe", "label": "lift", "quiet": true}]},
    {"name": "Star", "position": [0.5, 0.6], "components": [{"type": "CircleCollider2D",
      "radius": 0.3}, {"type": "Probe", "label": "star", "quiet": true}]}
  ])");
  w.Step(1, kStep);
  ASSERT_TRUE(Journaled("lift.TriggerEnter Star"));
  roots[1]->transform.SetParent(&roots[0]->transform);
  Probe::journal.clear();
  w.Step(10, kStep);
  // No exit reaches either side, nor the lift from its own trigger through the star.
  EXPECT_EQ(CountLines("lift.TriggerExit Star"), 0);
  EXPECT_EQ(CountLines("star.TriggerExit Lift"), 0);
  EXPECT_EQ(CountLines("lift.TriggerExit Lift"), 0);
  EXPECT_EQ(roots[1]->parent, roots[0]);
  EXPECT_EQ(roots[1]->GetComponent<Collider2D>()->attachedRigidbody(),
            roots[0]->GetComponent<Rigidbody2D>());
  // Set loose again, it is a collider of its own that the trigger holds: a fresh enter.
  roots[1]->transform.SetParent(nullptr);
  w.Step(1, kStep);
  EXPECT_EQ(CountLines("lift.TriggerEnter Star"), 1);
}

// The rider starts at rest on the lift: the lift's top at 0.1 plus half the rider's height, 0.25,
// gives 0.35. Though it has a dynamic body of its own, it must move as far as its parent: 50 steps
// of 0.02 s at (2, 1) units/s make (2, 1).
TEST(Bodies, ABodyParentedToAMovingKinematicCarrierFollowsIt) {
  ProbeWorld w;
  auto roots = w.BuildAll(R"([
    {"name": "Lift", "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"},
      {"type": "BoxCollider2D", "size": [3, 0.2]}],
     "children": [{"name": "Rider", "position": [0, 0.35], "components": [{"type": "Rigidbody2D"},
       {"type": "BoxCollider2D", "size": [0.5, 0.5]}]}]}
  ])");
  auto* lift = roots[0]->GetComponent<Rigidbody2D>();
  GameObject* rider = w.Find("Rider");
  w.StepSeconds(0.5, kStep);
  float y0 = rider->transform.position().y;
  for (int i = 0; i < 50; ++i) {
    lift->SetVelocity({2, 1});
    w.Step(1, kStep);
  }
  EXPECT_NEAR(roots[0]->transform.position().x, 2, 0.01);
  EXPECT_NEAR(rider->transform.position().x, 2, 0.05);
  EXPECT_NEAR(rider->transform.position().y, y0 + 1, 0.05);
  // Moving the carrier by its transform carries the rider too.
  roots[0]->transform.Translate({-2, 0, 0});
  w.Step(1, kStep);
  EXPECT_NEAR(rider->transform.position().x, 0, 0.05);
}

TEST(Bodies, ABodyAsleepOnAStaticColliderRisesWhenTheColliderIsMovedUp) {
  ProbeWorld w;
  auto roots = w.BuildAll(R"([
    {"name": "Raft", "position": [0, 0.3], "components": [{"type": "Rigidbody2D"},
      {"type": "BoxCollider2D", "size": [1, 0.4]}]},
    {"name": "Water", "components": [{"type": "BoxCollider2D", "size": [4, 0.2]}]}
  ])");
  auto* raft = roots[0]->GetComponent<Rigidbody2D>();
  w.StepSeconds(2, kStep);
  // The raft has to be asleep first, or the test would say nothing about waking it.
  ASSERT_TRUE(raft->IsSleeping());
  // 60 moves of 0.02 raise the water by 1.2, in steps far smaller than the raft's height, so the
  // raft stays on top and ends at 1.5.
  for (int i = 0; i < 60; ++i) {
    roots[1]->transform.Translate({0, 0.02f, 0});
    w.Step(1, kStep);
  }
  EXPECT_NEAR(roots[0]->transform.position().y, 0.3f + 1.2f, 0.05);
}

TEST(Bodies, AContinuousForceActsForOneStepAndAnImpulseAtOnce) {
  ProbeWorld w;
  auto* rb = w.Build1(R"({"name": "Puck", "components": [{"type": "Rigidbody2D", "mass": 2,
      "gravityScale": 0}, {"type": "CircleCollider2D"}]})")
                 ->GetComponent<Rigidbody2D>();
  // Force 10 on mass 2 for one 0.02 s step adds 0.1, and the force is then dropped, so three more
  // steps leave the speed alone. The impulse adds 1 / 2 = 0.5 inside the call, which is why 0.6 is
  // read without a step.
  rb->AddForce({10, 0});
  w.Step(1, kStep);
  EXPECT_NEAR(rb->velocity().x, 10 / 2.0 * 0.02, 1e-5);
  w.Step(3, kStep);
  EXPECT_NEAR(rb->velocity().x, 0.1, 1e-5);
  rb->AddForce({1, 0}, ForceMode2D::Impulse);
  EXPECT_NEAR(rb->velocity().x, 0.6, 1e-5);
}

TEST(Queries, AZeroLengthRayFindsTheColliderUnderThePoint) {
  ProbeWorld w;
  w.BuildAll(R"([
    {"name": "Box", "position": [2, 0], "components": [{"type": "BoxCollider2D"}]},
    {"name": "Hidden", "position": [5, 0], "layer": 2, "components": [{"type": "BoxCollider2D"}]}
  ])");
  // The box covers x 1.5 to 2.5 and y -0.5 to 0.5, so the point lies inside. A zero direction and
  // a zero length both have to work as a point test.
  EXPECT_EQ(Physics2D::Raycast({2.3f, 0.2f}, {0, 0}).collider->gameObject->name, "Box");
  EXPECT_EQ(Physics2D::Raycast({2.3f, 0.2f}, {1, 0}, 0).collider->gameObject->name, "Box");
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}));
  EXPECT_FALSE(Physics2D::Raycast({5, 0}, {0, 0}));  // layer 2 is skipped
}

TEST(Queries, RaycastAllIsOrderedByDistanceAndHitsTriggersAndTheOrigin) {
  ProbeWorld w;
  w.BuildAll(R"([
    {"name": "Far", "position": [8, 0], "components": [{"type": "BoxCollider2D"}]},
    {"name": "Near", "position": [2, 0], "components": [{"type": "BoxCollider2D"}]},
    {"name": "Zone", "position": [5, 0], "components": [{"type": "CircleCollider2D",
      "isTrigger": true}]},
    {"name": "Home", "components": [{"type": "BoxCollider2D"}]},
    {"name": "Above", "position": [5, 3], "components": [{"type": "BoxCollider2D"}]}
  ])");
  std::vector<std::string> names;
  std::vector<float> distances;
  // The colliders are built out of order, so the result shows the sorting. Home holds the origin
  // and gives 0; the others reach 0.5 from their centres, so the ray meets them at 2 - 0.5 = 1.5,
  // 4.5 and 7.5. Above, at y 3, is missed.
  for (auto& h : Physics2D::RaycastAll({0, 0}, {1, 0}, 20)) {
    names.push_back(h.collider->gameObject->name);
    distances.push_back(h.distance);
  }
  EXPECT_THAT(names, ElementsAre("Home", "Near", "Zone", "Far"));
  EXPECT_THAT(distances,
              ElementsAre(0, ::testing::FloatNear(1.5f, 1e-4f), ::testing::FloatNear(4.5f, 1e-4f),
                          ::testing::FloatNear(7.5f, 1e-4f)));
  EXPECT_EQ(Physics2D::RaycastAll({0, 0}, {1, 0}, 3).size(), 2u);
}

// One pose hash over a small layout; a replay that diverges changes it.
uint64_t RunLayoutAndHashPoses(int frames) {
  ProbeWorld w;
  w.BuildAll(R"([
    {"name": "Ground", "position": [0, -2], "components": [{"type": "BoxCollider2D", "size": [20, 1]}]},
    {"name": "Ramp", "position": [-3, 0], "rotation": -20, "components": [{"type": "BoxCollider2D",
      "size": [4, 0.3], "friction": 0.2}]},
    {"name": "A", "position": [-4, 2], "components": [{"type": "Rigidbody2D"},
      {"type": "CircleCollider2D", "radius": 0.4, "bounciness": 0.3}]},
    {"name": "B", "position": [0.1, 1], "rotation": 15, "components": [{"type": "Rigidbody2D", "mass": 2},
      {"type": "BoxCollider2D", "size": [1, 0.6]}]},
    {"name": "C", "position": [0, 3], "components": [{"type": "Rigidbody2D"},
      {"type": "CapsuleCollider2D", "size": [0.5, 1.2]}]},
    {"name": "D", "position": [2, 0], "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"},
      {"type": "BoxCollider2D", "size": [2, 0.2]}]},
    {"name": "E", "position": [2.3, 1], "components": [{"type": "Rigidbody2D", "angularDrag": 0.5},
      {"type": "PolygonCollider2D", "points": [[0, 0], [1, 0], [1, 1], [0.5, 0.4], [0, 1]]}]}
  ])");
  auto* lift = w.Find("D")->GetComponent<Rigidbody2D>();
  uint64_t h = 1469598103934665603ull;
  // Folds in the float's exact bits, low byte first, by xor and then multiply, so the order of
  // values counts and a difference in the last bit changes the hash. Shifting the value instead of
  // reading its bytes in memory makes the machine's byte order irrelevant.
  auto mix = [&h](float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
  };
  for (int i = 0; i < frames; ++i) {
    lift->SetVelocity({0, i < frames / 2 ? 0.5f : -0.5f});
    w.Step();
  }
  // The order in which the bodies are returned is part of the hash. Ground and Ramp have no
  // Rigidbody2D and stay out of it.
  for (auto* rb : w.engine().FindObjectsOfType<Rigidbody2D>()) {
    mix(rb->position().x);
    mix(rb->position().y);
    mix(rb->rotation());
  }
  return h;
}

TEST(Determinism, ALayoutReplaysToTheStoredPoseHash) {
  // The first check compares two runs in one process, each in a fresh world; the second compares
  // with a fixed number. Changing the layout, the frame count, the body order or the simulation's
  // arithmetic calls for a new number.
  uint64_t first = RunLayoutAndHashPoses(240);
  EXPECT_EQ(first, RunLayoutAndHashPoses(240));
  EXPECT_EQ(first, 11347644799546155403ull) << "stored pose hash";
}

}  // namespace
