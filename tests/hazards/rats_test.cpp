// Rats placed from their template on a small stage (tests/fixtures/rats/stage.json): patrol,
// sight, hunting, attack, the shared health with fire and streams, death and ACH_10.
#include "hazards/rats.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "core/app_manager.h"
#include "hazards/hazard_stage.h"
#include "hazards/snow.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "platform/animation.h"
#include "platform/events.h"
#include "platform/render.h"
#include "support/harness.h"

using nlohmann::json;

namespace {

// Rat speeds are given per physics step, so with one step per frame a move can be read as the
// difference between two frames.
constexpr double kStep = 0.02;  // one frame of exactly one physics step

json ReadStage() {
  return ReadHazardStage("rats");
}

// What a test adds to the fixture. The turtle is kept unless a test drops it, and turtleSet
// overrides single values of its template.
struct StageSetup {
  json objects = json::array();
  bool withTurtle = true;
  float turtleX = 0;
  json turtleSet = json::object();
};

// A rat from the template, its feet on the ground.
json Rat(const std::string& name, float x, json set = json::object()) {
  return {{"template", "Rat"}, {"name", name}, {"position", {x, 0.45}}, {"set", set}};
}

// The box reaches from y = -0.4 to 1.6, so a rat walking on the ground passes through it. Its
// effect comes from the tag (FireObject) or from the name (Scrollex, Collision). Inactive ones
// wait for the test to switch them on.
json Trigger(const std::string& name, float x, float w, const std::string& tag = "Untagged",
             bool active = true) {
  return {{"name", name},
          {"tag", tag},
          {"active", active},
          {"position", {x, 0.6}},
          {"components", {{{"type", "BoxCollider2D"}, {"size", {w, 2}}, {"isTrigger", true}}}}};
}

// A star the rat carries: a small dynamic body that drops when shown.
json CarriedStar(const std::string& name, const std::string& id) {
  // The id is what the rat's stars list refers to. The star starts at (20, 3), away from the rat,
  // so finding it above a dead rat proves that it was moved there.
  return {{"name", name},
          {"id", id},
          {"tag", "Stars"},
          {"position", {20, 3}},
          {"components",
           {{{"type", "SpriteRenderer"}, {"sprite", "star"}},
            {{"type", "Rigidbody2D"}, {"mass", 0.2}},
            {{"type", "CircleCollider2D"}, {"radius", 0.3}}}}};
}

class Rats : public ::testing::Test {
 public:
  // Health is one static value shared by every rat, so damage from one test would carry over into
  // the next if it were not refilled.
  void SetUp() override {
    ResetLevelFlags();
    RatController::healthLevel = 100;
  }

  // Builds the fixture with the requested turtle and then the extra objects. As an ASSERT leaves
  // only this function, a test continues even when the build reports errors.
  void Start(const StageSetup& s) {
    RegisterRats(w.engine().registry);
    RegisterSnow(w.engine().registry);
    json doc = ReadStage();
    json kept = json::array();
    for (auto& obj : doc["objects"]) {
      if (obj.value("template", "") == "Turtle") {
        if (!s.withTurtle) continue;
        obj["position"] = {s.turtleX, 0.42};
        // Values are merged key by key, so whatever else the fixture sets on the turtle stays.
        for (auto& [k, v] : s.turtleSet.items()) obj["set"][k] = v;
      }
      kept.push_back(obj);
    }
    for (auto& extra : s.objects) kept.push_back(extra);
    doc["objects"] = kept;
    w.Build(doc);
    ASSERT_TRUE(w.Errors().empty()) << w.Errors().front();
  }

  GameObject* Obj(const std::string& name) { return w.Find(name); }
  // Also finds hidden objects.
  GameObject* Any(const std::string& name) {
    for (auto& o : w.engine().objects())
      if (o->name == name && !o->isTemplate && !o->pendingDestroy) return o.get();
    return nullptr;
  }
  // Gives null once the rat is gone, so a test that outlives its rat must check the object first.
  RatController* RatOf(const std::string& name) {
    GameObject* o = Obj(name);
    return o ? o->GetComponent<RatController>() : nullptr;
  }
  TurtleController* Turtle() { return Obj("Turtle")->GetComponent<TurtleController>(); }
  float X(const std::string& name) { return Obj(name)->transform.position().x; }
  // Takes a pointer to one of the rat's audio members, such as &RatController::hurt, so one helper
  // serves each sound.
  int Plays(RatController* rat, Ptr<AudioSource> RatController::*source) {
    return (rat->*source)->playCount;
  }
  // Physics steps run so far.
  long Steps() { return std::lround(w.engine().time.fixedTime / kStep); }
  void PhysicsStep() { w.Step(1, kStep); }
  // Re-enters a trigger by switching it off and on again, over the rat named (if any).
  void Reenter(const std::string& name, const std::string& over = "") {
    // Two steps with the trigger off let the contact end, and two with it on let a new one begin;
    // without the gap there would be no second entry. The box is moved while it is off, so it
    // cannot touch anything on the way.
    Any(name)->SetActive(false);
    w.Step(2, kStep);
    if (!over.empty()) Any(name)->transform.SetPosition({X(over), 0.6f, 0});
    Any(name)->SetActive(true);
    w.Step(2, kStep);
  }
  double StepUntil(const std::function<bool()>& done, double maxSeconds) {
    // Returns the time since the call, not the game time. Counting starts at 1, so success is
    // always above 0 and a check for > 0 tells it from the -1 of a timeout.
    for (int f = 1; f <= static_cast<int>(maxSeconds / kStep); ++f) {
      PhysicsStep();
      if (done()) return f * kStep;
    }
    return -1;
  }
  // Counts entries instead of asking whether one exists, so an achievement stored twice is
  // noticed.
  int Claims(PlayerData::AchIDs id) {
    auto& a = AppManager::manager->gameData.achievements;
    return static_cast<int>(std::count(a.begin(), a.end(), id));
  }
  std::vector<json> Events(const std::string& type) {
    std::vector<json> out;
    for (auto& e : w.engine().events->events)
      if (e.value("type", "") == type) out.push_back(e);
    return out;
  }

  TestWorld w;
};

TEST_F(Rats, CreationHidesTheStarsHangsARedBarAndSpeaksBothLines) {
  Start({.objects = json::array({Rat("Rat", 0,
                                     {{"RatController.healthBar", "RatHealthBar"},
                                      {"RatController.stars", {{{"ref", "s1"}}}},
                                      {"RatController.subTitle", true},
                                      {"RatController.bigRatSubTitle", true},
                                      {"RatController.shakeRequired", true}}),
                                 CarriedStar("Star1", "s1")}),
         .withTurtle = false});
  // The first step runs the rat's start, which hides the star and creates the bar.
  w.Step();
  RatController* rat = RatOf("Rat");
  EXPECT_FALSE(Any("Star1")->activeSelf());
  ASSERT_TRUE(rat->hb);
  EXPECT_EQ(rat->hb->parent, Obj("Canvas"));
  // The bar is put in front of the canvas's other children in sibling order.
  EXPECT_EQ(rat->hb->transform.GetSiblingIndex(), 0);
  ASSERT_TRUE(rat->healthIndicater);
  Color red = Color32{225, 59, 54, 255}.ToColor();
  EXPECT_FLOAT_EQ(rat->healthIndicater->color.r, red.r);
  EXPECT_FLOAT_EQ(rat->healthIndicater->color.g, red.g);
  EXPECT_FLOAT_EQ(RatController::healthLevel, 100);

  // One second covers both lines, due at 0.3 s and 0.8 s; the events are listed in the order they
  // were spoken.
  w.StepSeconds(1.0);
  std::vector<json> lines = Events("subtitle");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["clip"], "World_4_9");
  EXPECT_NEAR(lines[0]["t"].get<double>(), 0.3, 0.05);
  EXPECT_EQ(lines[1]["clip"], "World_4_3");
  EXPECT_NEAR(lines[1]["t"].get<double>(), 0.8, 0.05);

  // The bar rides 1.5 above the rat (the canvas follows the trembling camera, hence the
  // tolerance); the camera trembles within 0.01 of its rest position.
  Vec3 bar = rat->hb->children.front()->transform.position();
  EXPECT_NEAR(bar.x, X("Rat"), 0.025);
  EXPECT_NEAR(bar.y, Obj("Rat")->transform.position().y + 1.5f, 0.025);
  Vec3 cam = Obj("Main Camera")->transform.localPosition();
  EXPECT_LE(Vec3::Distance(cam, Vec3{0, 1, -10}), 0.0101f);
}

TEST_F(Rats, TwentyFireHitsKillAndOnlyTheFirstNineteenSqueak) {
  // The patrol is wide enough that the rat does not reach an end during the hits. The fire starts
  // switched off, so the first damage comes from the first Reenter().
  Start({.objects = json::array({Rat("Rat", 0,
                                     {{"RatController.posA", {-20, 0, 0}},
                                      {"RatController.posB", {20, 0, 0}},
                                      {"RatController.healthBar", "RatHealthBar"},
                                      {"RatController.stars", {{{"ref", "s1"}}, {{"ref", "s2"}}}}}),
                                 CarriedStar("Star1", "s1"), CarriedStar("Star2", "s2"),
                                 Trigger("Fire", 0, 4, "FireObject", false)}),
         .withTurtle = false});
  PhysicsStep();
  RatController* rat = RatOf("Rat");
  // Each entry costs 5, so 19 of them leave 100 - 95 = 5, which is also the fill of 0.05 checked
  // after the loop.
  for (int hit = 1; hit <= 19; ++hit) {
    Reenter("Fire", "Rat");
    ASSERT_FLOAT_EQ(RatController::healthLevel, 100 - 5.0f * hit) << "hit " << hit;
    EXPECT_EQ(Plays(rat, &RatController::hurt), hit);
    EXPECT_TRUE(rat->hurtbyAcid);
  }
  EXPECT_FALSE(RatController::iamDead);
  EXPECT_NEAR(rat->healthIndicater->fillAmount, 0.05f, 1e-5);

  // The twentieth hit brings health to exactly 0. The squeak count stays at 19, and the death
  // sound plays instead.
  Reenter("Fire", "Rat");
  EXPECT_FLOAT_EQ(RatController::healthLevel, 0);
  EXPECT_EQ(Plays(rat, &RatController::hurt), 19);
  ASSERT_TRUE(RatController::iamDead);
  EXPECT_TRUE(rat->animController->GetBool("isDead"));
  EXPECT_FALSE(rat->hb->activeSelf());
  EXPECT_EQ(Plays(rat, &RatController::dead), 1);
  EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_10), 1);
  // Dead rats do not move; the stars sit just above the rat until it goes.
  float x = X("Rat");
  // Five steps are 0.1 s, short enough that the dead rat is still there to be measured.
  w.Step(5, kStep);
  EXPECT_FLOAT_EQ(X("Rat"), x);
  for (const char* star : {"Star1", "Star2"}) {
    EXPECT_TRUE(Any(star)->activeSelf());
    EXPECT_NEAR(Any(star)->transform.position().y, Obj("Rat")->transform.position().y + 1, 0.1);
  }
  EXPECT_GE(Obj("Rat")->children.size(), 5u) << "a death effect piles up at every step";

  // The stars are not removed along with the rat, and the death steps in between add no second
  // claim.
  w.StepSeconds(0.8, kStep);
  EXPECT_EQ(Obj("Rat"), nullptr);
  EXPECT_TRUE(Any("Star1")->activeSelf());
  EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_10), 1);
}

TEST_F(Rats, AStreamTakesTwoHundredStepsAndDoesNotRestartTheSqueak) {
  // The patrol from -1 to 1 lies well inside the stream, which is 10 wide, so the damage is never
  // interrupted by an exit.
  Start({.objects = json::array({Rat("Rat", 0,
                                     {{"RatController.posA", {-1, 0, 0}},
                                      {"RatController.posB", {1, 0, 0}},
                                      {"RatController.healthBar", "RatHealthBar"}}),
                                 Trigger("Scrollex", 0, 10)}),
         .withTurtle = false});
  RatController* rat = RatOf("Rat");
  ASSERT_GT(StepUntil([] { return RatController::healthLevel < 100; }, 1), 0);
  EXPECT_FLOAT_EQ(RatController::healthLevel, 99.5f);
  long firstHurt = Steps();
  ASSERT_GT(StepUntil([] { return RatController::iamDead; }, 6), 0);
  // Each step takes 0.5. After the first, 99.5 is left; 199 more bring it to 0, and the next step
  // finds the rat out of health and kills it, which makes 200.
  EXPECT_EQ(Steps() - firstHurt, 200);
  // The death step came first in its physics step; the stream then took its half again.
  EXPECT_FLOAT_EQ(RatController::healthLevel, -0.5f);
  // The damage comes at every step but the sound is only started when it is not playing, so the
  // count lies far below the 200 steps.
  int squeaks = Plays(rat, &RatController::hurt);
  EXPECT_GT(squeaks, 1);
  EXPECT_LT(squeaks, 100) << "a playing squeak is not started again";
}

TEST_F(Rats, TwoRatsShareOneHealthAndDieTogetherWithOneClaim) {
  // RatA and RatB get the same bar and patrol settings; Plain gets neither, which shows what
  // depends on having a bar.
  json bar = {{"RatController.healthBar", "RatHealthBar"},
              {"RatController.posA", {-30, 0, 0}},
              {"RatController.posB", {30, 0, 0}}};
  Start({.objects = json::array({Rat("RatA", -5, bar), Rat("RatB", 5, bar), Rat("Plain", 12),
                                 Trigger("Fire", -5, 1, "FireObject", false)}),
         .withTurtle = false});
  // Both walk +x together: they share one direction.
  PhysicsStep();
  float plainX = X("Plain");
  // Ten hits of 5 on RatA halve the shared health, so RatB's bar falls to 0.5 as well although no
  // fire touched it.
  for (int hit = 0; hit < 10; ++hit) Reenter("Fire", "RatA");
  for (const char* name : {"RatA", "RatB"})
    EXPECT_NEAR(RatOf(name)->healthIndicater->fillAmount, 0.5f, 1e-5) << name;
  EXPECT_TRUE(RatOf("RatA")->hurtbyAcid);
  EXPECT_FALSE(RatOf("RatB")->hurtbyAcid) << "fleeing belongs to the hurt rat";

  for (int hit = 0; hit < 10; ++hit) Reenter("Fire", "RatA");
  EXPECT_TRUE(RatController::iamDead);
  EXPECT_TRUE(RatOf("RatB")->animController->GetBool("isDead"));
  // Taken after the death and compared twice: equal to a later position, so Plain has stopped, and
  // different from plainX, so it had been walking before.
  float stoppedAt = X("Plain");
  w.Step(10, kStep);
  EXPECT_FLOAT_EQ(X("Plain"), stoppedAt) << "a rat without a bar stops with the others";
  EXPECT_NE(stoppedAt, plainX);
  w.StepSeconds(0.8, kStep);
  EXPECT_EQ(Obj("RatA"), nullptr);
  EXPECT_EQ(Obj("RatB"), nullptr);
  EXPECT_NE(Obj("Plain"), nullptr) << "a rat without a bar has no death step";
  // Both rats run death steps and each step asks the service again, yet the stored list gets a
  // single entry.
  EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_10), 1);
  EXPECT_GT(Events("achievement").size(), 1u) << "the service is asked at every death step";
}

TEST_F(Rats, WithoutABarHurtOnlyMakesItFleeAndShakeHarder) {
  Start({.objects = json::array({Rat("Rat", 0,
                                     {{"RatController.posA", {-10, 0, 0}},
                                      {"RatController.posB", {10, 0, 0}},
                                      {"RatController.shakeRequired", true}}),
                                 Trigger("Fire", 0, 1, "FireObject", false)}),
         .withTurtle = false});
  PhysicsStep();
  // Measured after the first step, in which the rat starts, so the difference is one ordinary
  // patrol step.
  float before = X("Rat");
  PhysicsStep();
  EXPECT_NEAR(X("Rat") - before, 0.02f, 1e-5);
  // The fire is put onto the rat's current position before it is switched on; the rat has walked
  // on since the stage was built. The two steps after that let the contact be reported.
  Any("Fire")->transform.SetPosition({X("Rat"), 0.6f, 0});
  Any("Fire")->SetActive(true);
  PhysicsStep();
  PhysicsStep();
  ASSERT_TRUE(RatOf("Rat")->hurtbyAcid);
  before = X("Rat");
  PhysicsStep();
  EXPECT_NEAR(X("Rat") - before, 0.08f, 1e-5) << "four times the step while fleeing";
  EXPECT_FLOAT_EQ(RatOf("Rat")->shakeAmount, 0.02f);
  // 25 more hits of 5 exceed the 100 available, so health goes below zero, but without a bar that
  // does not kill the rat.
  for (int hit = 0; hit < 25; ++hit) Reenter("Fire", "Rat");
  EXPECT_LT(RatController::healthLevel, 0);
  EXPECT_FALSE(RatController::iamDead);
  EXPECT_NE(Obj("Rat"), nullptr);
}

TEST_F(Rats, SightingTheTurtleExtendsThePatrolIntoItsHalfUnitWindow) {
  Start({.objects = json::array({Rat("Rat", 0,
                                     {{"RatController.posA", {-1, 0, 0}},
                                      {"RatController.posB", {1, 0, 0}},
                                      {"RatController.extendedPos", {4, 0, 0}},
                                      {"RatController.isExtendRequire", true}})}),
         .turtleX = 9});
  // A speed of 0 keeps the turtle at x = 9, so it stays in sight and the rat's path depends on the
  // patrol alone.
  Turtle()->turtleSpeed = 0;  // held where it stands, in sight
  PhysicsStep();
  PhysicsStep();
  RatController* rat = RatOf("Rat");
  EXPECT_TRUE(RatController::turtleFound);
  EXPECT_TRUE(RatController::extendCall);
  // The near end moves to half a unit before the extended position: 4 - 0.5 = 3.5. The rat then
  // paces between 3.5 and 4.
  EXPECT_FLOAT_EQ(rat->posA.x, 3.5f);
  EXPECT_FLOAT_EQ(rat->speed, 0.02f * 2.5f);
  EXPECT_FLOAT_EQ(rat->animController->GetFloat("Speed"), 3);

  // At 0.05 a step the 4 units take about 80 steps, or 1.6 s. The result is not checked here; a
  // rat that never arrived would fail the lower bound below.
  StepUntil([&] { return X("Rat") >= 4; }, 5);
  // The limits start the wrong way round so that the first position replaces both.
  float lo = 100, hi = -100;
  for (int i = 0; i < 150; ++i) {
    PhysicsStep();
    lo = std::min(lo, X("Rat"));
    hi = std::max(hi, X("Rat"));
  }
  // The margin of 0.06 covers one hunting step of 0.05, by which the rat may overshoot before it
  // turns.
  EXPECT_GE(lo, 3.5f - 0.06f);
  EXPECT_LE(hi, 4.0f + 0.06f);
  EXPECT_LT(lo, 3.6f) << "it paces the whole window";
}

TEST_F(Rats, ACollisionMarkTurnsAHuntingRat) {
  // The patrol would reach x = 10, so a rat that turns before 3 can only have been turned by the
  // mark.
  Start(
      {.objects = json::array(
           {Rat("Rat", 0, {{"RatController.posA", {-3, 0, 0}}, {"RatController.posB", {10, 0, 0}}}),
            Trigger("Collision", 3, 0.2f)}),
       .turtleX = 9});
  Turtle()->turtleSpeed = 0;
  float hi = -100;
  bool turned = false;
  for (int i = 0; i < 300; ++i) {
    PhysicsStep();
    hi = std::max(hi, X("Rat"));
    // A false trigger while the turtle is in sight is taken as the turn.
    if (RatController::turtleFound && !RatController::trigger) turned = true;
  }
  EXPECT_TRUE(turned);
  // The mark's near edge is at 2.9; the rat's front is 0.72 ahead of it.
  EXPECT_LT(hi, 2.9f - 0.5f - 0.72f + 0.06f);
  EXPECT_GT(hi, 2.9f - 0.5f - 0.72f - 0.06f);
}

TEST_F(Rats, MeetingTheTurtleFaceToFaceStopsItAndTheBiteKills) {
  Start({.objects = json::array({Rat(
             "Rat", 0, {{"RatController.posA", {-3, 0, 0}}, {"RatController.posB", {5, 0, 0}}})}),
         .turtleX = 6});
  w.Step();
  Turtle()->fliper = true;  // walks toward -x, as after a turn
  // Rat and turtle walk towards each other, so they meet face to face. The attack begins first and
  // the turtle dies later, which is why the rat's position is taken between the two waits.
  ASSERT_GT(StepUntil([] { return RatController::attackHappening; }, 8), 0);
  RatController* rat = RatOf("Rat");
  EXPECT_FLOAT_EQ(Turtle()->turtleSpeed, 0);
  EXPECT_TRUE(rat->animController->GetBool("Attack"));
  EXPECT_FALSE(rat->turtleHitBackSide);
  float x = X("Rat");
  ASSERT_GT(StepUntil([] { return TurtleController::isTurtleDead; }, 2), 0);
  EXPECT_FLOAT_EQ(X("Rat"), x) << "an attacking rat stands still";

  // The turtle is dead: the rat patrols on at its base step.
  w.Step(3, kStep);
  EXPECT_FALSE(RatController::attackHappening);
  EXPECT_FALSE(RatController::turtleFound);
  EXPECT_FALSE(rat->animController->GetBool("Attack"));
  EXPECT_FLOAT_EQ(rat->animController->GetFloat("Speed"), 1);
  // Back from the hunting step of 0.05 to the patrol step of 0.02, with the Speed parameter down
  // from 3 to 1.
  EXPECT_FLOAT_EQ(rat->speed, 0.02f);
  EXPECT_NE(X("Rat"), x);
}

TEST_F(Rats, ATurtleComingFromBehindIsAttackedWithoutBeingStopped) {
  Start({.objects = json::array({Rat(
             "Rat", 0, {{"RatController.posA", {-10, 0, 0}}, {"RatController.posB", {10, 0, 0}}})}),
         .turtleX = -20});
  // Checked before the turtle is moved, so the attack that follows comes from the touch from
  // behind and not from an earlier sighting.
  w.Step(10, kStep);
  ASSERT_FALSE(RatController::turtleFound) << "walking +x, the rat looks away from the turtle";
  // The turtle lands just behind the walking rat, inside its trigger.
  Obj("Turtle")->transform.SetPosition({X("Rat") - 0.9f, 0.42f, 0});
  ASSERT_GT(StepUntil([&] { return RatOf("Rat")->turtleHitBackSide; }, 1), 0);
  // The flag is set at the contact; one more step lets the rat act on it and start the attack.
  PhysicsStep();
  EXPECT_TRUE(RatController::attackHappening);
  EXPECT_FLOAT_EQ(Obj("Rat")->transform.localScale().x, RatController::ratLocalScale.x)
      << "it turns to face the turtle";
  // Unlike in the meeting face to face, the turtle keeps its speed, and the bite still kills it.
  EXPECT_NE(Turtle()->turtleSpeed, 0);
  EXPECT_GT(StepUntil([] { return TurtleController::isTurtleDead; }, 3), 0);
  w.Step(2, kStep);
  EXPECT_FALSE(RatController::attackHappening);
  EXPECT_TRUE(RatOf("Rat")->turtleHitBackSide) << "kept until the next level";
}

TEST_F(Rats, NothingMovesWhileTheGameIsPausedByTheButton) {
  Start({.objects = json::array({Rat("Rat", 0)}), .withTurtle = false});
  // The rat takes its first step before the pause, so standing still afterwards is due to the flag
  // and not to a rat that has not started.
  PhysicsStep();
  InitGamePlay::isPaused = true;
  float x = X("Rat");
  w.Step(10, kStep);
  EXPECT_FLOAT_EQ(X("Rat"), x);
  // Moving again after one step shows that the pause only holds the rat and leaves its patrol
  // usable.
  InitGamePlay::isPaused = false;
  PhysicsStep();
  EXPECT_NE(X("Rat"), x);
}

}  // namespace
