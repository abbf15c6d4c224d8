// Arrows, pumpkins and hay balls placed from their templates on a small stage
// (tests/fixtures/blades/stage.json): the shooter's rhythm and its line, where arrows stick
// and how they fade, the plant's line and launches, pumpkin bursts, the hay-ball heights from
// the seeded random, burning and leaving at the mirrored edge, and the effect-sound switch.
#include "hazards/projectiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>

#include "core/app_manager.h"
#include "hazards/hazard_stage.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/events.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "support/harness.h"

using nlohmann::json;

namespace {

// Events are only noticed when a frame ends, so the timing checks below allow 1.5 frames, which is
// 0.03 s.
constexpr double kFrame = 0.02;  // one frame of exactly one physics step

json ReadStage() {
  return ReadHazardStage("blades");
}

// The keys in set have the form Component.field and override the template's values. nlohmann reads
// a braced list as an object only when each element is a pair starting with a string, so {x, y}
// becomes an array. The rotation is in degrees, counterclockwise: 90 turns an upward arrow to the
// left.
json Placed(const std::string& templ, const std::string& name, float x, float y,
            json set = json::object(), float rotation = 0) {
  return {{"template", templ},
          {"name", name},
          {"position", {x, y}},
          {"rotation", rotation},
          {"set", set}};
}

// A collider without a Rigidbody2D, so nothing pushes the box from its place. The extra brace
// level makes components an array holding one object; without it the pairs would form the object
// itself.
json Box(const std::string& name, float x, float y, float w, float h, const std::string& tag,
         bool trigger = false) {
  return {{"name", name},
          {"tag", tag},
          {"position", {x, y}},
          {"components", {{{"type", "BoxCollider2D"}, {"size", {w, h}}, {"isTrigger", trigger}}}}};
}

// Stands in for the turtle where only its tag matters: a kinematic box tagged "Player" that
// pumpkins cannot kill, so it stays wherever the test puts it.
json Visitor(float x) {
  return {{"name", "Visitor"},
          {"tag", "Player"},
          {"position", {x, 0.45}},
          {"components",
           {{{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}},
            {{"type", "BoxCollider2D"}, {"size", {0.9, 0.5}}}}}};
}

// What a test may change about the fixture before it is built. Tests fill it with designated
// initializers, which must follow the order of declaration here.
struct Stage {
  json pieces = json::array();
  bool withTurtle = false;
  float turtleX = 0;
  // Height of the ground's surface. Start() puts the ground's centre 0.5 below it and the turtle
  // 0.42 above it: -3 gives -3.5 and -2.58.
  float groundTop = 0;
  bool effectsOff = false;
};

class Projectiles : public ::testing::Test {
 public:
  // The flags are static and outlive a world, so a turtle killed in one test would still count as
  // dead in the next. Fresh() does not call this, and the tests that build several worlds keep
  // their turtle for the last one.
  void SetUp() override { ResetLevelFlags(); }

  // The old world is destroyed before the new one is made; assigning directly would have both
  // alive for a moment. Raw object pointers taken earlier are invalid afterwards.
  void Fresh() {
    world.reset();
    world = std::make_unique<TestWorld>();
  }

  // Builds the stage from the fixture, minus its turtle unless asked for, followed by the test's
  // own pieces. The ASSERT at the end leaves only this function, so the test body still goes on
  // after a failed build.
  void Start(const Stage& s) {
    Registry& r = world->engine().registry;
    // TemplatesLoadCleanly registers the same way; the check keeps a registry that already knows
    // the types from getting them twice.
    if (!r.Find("ArrowShooter")) RegisterProjectiles(r);
    json doc = ReadStage();
    // The objects are copied to a new array because some are dropped, and erasing from the array
    // while looping over it would invalidate the loop.
    json kept = json::array();
    for (auto& obj : doc["objects"]) {
      if (obj.value("template", "") == "Turtle") {
        if (!s.withTurtle) continue;
        obj["position"] = {s.turtleX, 0.42 + s.groundTop};
      }
      if (obj.value("name", "") == "Ground") obj["position"] = {0, s.groundTop - 0.5};
      kept.push_back(obj);
    }
    for (auto& p : s.pieces) kept.push_back(p);
    doc["objects"] = kept;
    // The value 1 means effects off. It is written before Build so that components find it from
    // their first frame on.
    if (s.effectsOff) PlayerPrefs::SetInt(AppManager::FX_SOUND, 1);
    world->Build(doc);
    ASSERT_TRUE(world->Errors().empty()) << world->Errors().front();
  }

  GameObject* Obj(const std::string& name) { return world->Find(name); }
  // Live copies made at run time, oldest first.
  std::vector<GameObject*> Copies(const std::string& name) {
    // An object due for destruction can still be in the engine's list, and templates may share the
    // name, so both are filtered out. The result is a snapshot of raw pointers; keep a Ptr when
    // frames are run afterwards.
    std::vector<GameObject*> out;
    for (auto& o : world->engine().objects())
      if (o->name == name && !o->isTemplate && !o->pendingDestroy && o->Alive())
        out.push_back(o.get());
    return out;
  }
  // The tests use this for the pumpkin's burst and the hay ball's fire, so both must stay the
  // first child in their templates.
  GameObject* FirstChild(GameObject* o) { return o->children.empty() ? nullptr : o->children[0]; }
  void Frame() { world->Step(1, kFrame); }
  void Frames(int n) { world->Step(n, kFrame); }
  double Now() { return world->engine().time.time; }
  // Runs frames until done() holds; the game time then, or -1.
  double Until(const std::function<bool()>& done, double maxSeconds) {
    // The condition is checked after each frame, never before the first, so one that already holds
    // still costs a frame. It runs once per frame, which lets callers record values in it. A limit
    // of 2 s allows at most 100 frames.
    for (int f = 0; f < static_cast<int>(maxSeconds / kFrame); ++f) {
      Frame();
      if (done()) return Now();
    }
    return -1;
  }
  // Searches the whole event log since the world was built, so a count includes earlier lines of
  // the same clip.
  std::vector<json> Lines(const std::string& clip) {
    std::vector<json> out;
    for (auto& e : world->engine().events->events)
      if (e.value("type", "") == "subtitle" && e.value("clip", "") == clip) out.push_back(e);
    return out;
  }

  std::unique_ptr<TestWorld> world = std::make_unique<TestWorld>();
};

// ---- arrows ---------------------------------------------------------------------------------

TEST_F(Projectiles, ShooterFiresOnItsRhythmAndSpeaksAtTheFirstShotOnly) {
  Start({.pieces = json::array({Placed("ArrowShooter", "Shooter", 0, 1,
                                       {{"ArrowShooter.firstMove", 0.5},
                                        {"ArrowShooter.repeatMove", 1},
                                        {"ArrowShooter.subTitle", true}},
                                       -30)})});
  double first = Until([&] { return !Copies("Arrow(Clone)").empty(); }, 2);
  EXPECT_NEAR(first - kFrame, 0.5, 1.5 * kFrame);  // counted from its start in the first frame
  // Each shot is measured from the first one, not from the one before, so rounding to frames
  // cannot add up: the fourth must come 3 s after the first, within 0.03 s. Counting copies works
  // because the earlier arrows are still flying.
  for (int shots = 2; shots <= 4; ++shots) {
    double at =
        Until([&] { return Copies("Arrow(Clone)").size() == static_cast<size_t>(shots); }, 2);
    EXPECT_NEAR(at - first, shots - 1, 1.5 * kFrame) << "shot " << shots;
  }
  // Four arrows have left by now, yet there is one line, stamped with the frame of the first shot.
  std::vector<json> lines = Lines("World_6_4");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["text"], "Arrows! Keep your head down!");
  EXPECT_NEAR(lines[0]["t"].get<double>(), first, 1e-6);

  // Each arrow leaves with the shooter's rotation along its up direction, armed 0.1 s later.
  GameObject* arrow = Copies("Arrow(Clone)").front();
  Arrow* a = arrow->GetComponent<Arrow>();
  EXPECT_FLOAT_EQ(a->collisionDetectionTime, 0.1f);
  EXPECT_FALSE(a->arrowDirection);
  EXPECT_FALSE(a->skipper);
  EXPECT_FLOAT_EQ(arrow->transform.rotation(), -30);
  // A vertical arrow keeps its x whatever its tilt: only the upward part of the push counts.
  Vec2 v = arrow->GetComponent<Rigidbody2D>()->velocity();
  // The sideways part of the tilted push is dropped. The upward part gives 300 * cos(30) * 0.02 /
  // 0.5, about 10.39, and the oldest arrow still has that speed after three seconds, so neither
  // gravity nor drag acts on it.
  EXPECT_FLOAT_EQ(v.x, 0);
  EXPECT_NEAR(v.y, 300 * std::cos(30 * kDeg2Rad) * kFrame / 0.5, 1e-3);
  EXPECT_FLOAT_EQ(arrow->transform.position().x, 0);
}

TEST_F(Projectiles, VerticalArrowsFlyForeverAndHorizontalOnesGoBeyondFifty) {
  // The repeat time of 100 s is longer than the whole test, so each shooter contributes exactly
  // one arrow.
  Start({.pieces = json::array(
             {Placed("ArrowShooter", "Up", 0, 1,
                     {{"ArrowShooter.firstMove", 0.1}, {"ArrowShooter.repeatMove", 100}}),
              Placed("ArrowShooter", "Left", 40, 3,
                     {{"ArrowShooter.firstMove", 0.1},
                      {"ArrowShooter.repeatMove", 100},
                      {"ArrowShooter.sideWay", true}},
                     90)})});
  Frames(10);
  std::vector<GameObject*> arrows = Copies("Arrow(Clone)");
  ASSERT_EQ(arrows.size(), 2u);
  // The arrows are told apart by arrowDirection, set on the sideways one, so the order in which
  // the shooters fire does not matter. A Ptr turns false once its object is destroyed, which is
  // what the wait below looks for.
  Ptr<GameObject> up = arrows[0]->GetComponent<Arrow>()->arrowDirection ? arrows[1] : arrows[0];
  Ptr<GameObject> side = arrows[0]->GetComponent<Arrow>()->arrowDirection ? arrows[0] : arrows[1];
  // Holds the position from the last frame in which the arrow still existed. It must lie inside
  // the limit of -50 but within half a unit of it, which shows that the limit removed the arrow
  // and not something on the way.
  float lastX = 0;
  double gone = Until(
      [&] {
        if (!side) return true;
        lastX = side->transform.position().x;
        EXPECT_FLOAT_EQ(side->transform.position().y, 3);  // its height is locked
        return false;
      },
      20);
  ASSERT_GT(gone, 0);
  EXPECT_GE(lastX, -50);
  EXPECT_LT(lastX, -49.5f);
  // An untilted arrow climbs at 300 * 0.02 / 0.5 = 12 units a second, so these ten seconds alone
  // carry it 120 units, past the 100 checked below.
  Frames(500);  // ten more seconds
  ASSERT_TRUE(up);
  EXPECT_GT(up->transform.position().y, 100);
  EXPECT_FLOAT_EQ(up->transform.position().x, 0);
}

TEST_F(Projectiles, WhereAnArrowSticksAndHowItFades) {
  // One target and what the hit should do: sticks means the body turns static, crack means the
  // crack object is shown. A null target stands for the turtle.
  struct Case {
    const char* what;
    json target;
    bool sticks;
    bool crack;
  };
  // The vertical shooter at y = 1 launches the arrow's centre there (its tip at 1.6).
  const Case cases[] = {
      {"armed, on a platform", Box("Target", 0, 4, 2, 0.5f, "Platform"), true, true},
      {"armed, on anything else", Box("Target", 0, 4, 2, 0.5f, "Untagged"), false, false},
      {"inside the skip window, on a platform", Box("Target", 0, 1.8f, 2, 0.5f, "Platform"), false,
       false},
      {"armed, on the turtle", json(), true, false},
  };
  // The platform at y = 4 has its underside at 3.75, so the tip needs about 0.18 s at 12 units a
  // second and the arrow is armed by then. The one at 1.8 spans 1.55 to 2.05 and already contains
  // the tip at 1.6, so the touch falls within the first 0.1 s.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh();
    bool turtle = k.target.is_null();
    // For the turtle the shooter stands to its left and is turned by -90, so the arrow flies right
    // at the turtle's height.
    json shooter =
        turtle ? Placed("ArrowShooter", "Shooter", -4, 0.35f,
                        {{"ArrowShooter.firstMove", 0.1},
                         {"ArrowShooter.repeatMove", 100},
                         {"ArrowShooter.sideWay", true}},
                        -90)
               : Placed("ArrowShooter", "Shooter", 0, 1,
                        {{"ArrowShooter.firstMove", 0.1}, {"ArrowShooter.repeatMove", 100}});
    json pieces = json::array({shooter});
    if (!turtle) pieces.push_back(k.target);
    Start({.pieces = pieces, .withTurtle = turtle});
    ASSERT_GT(Until([&] { return !Copies("Arrow(Clone)").empty(); }, 1), 0);
    Ptr<GameObject> arrow = Copies("Arrow(Clone)").front();
    Arrow* a = arrow->GetComponent<Arrow>();
    // Stops in the very frame of the hit, which the alpha checks below depend on.
    ASSERT_GT(Until([&] { return a->gotHit; }, 2), 0);

    auto* body = arrow->GetComponent<Rigidbody2D>();
    EXPECT_EQ(body->bodyType, k.sticks ? BodyType::Static : BodyType::Dynamic);
    EXPECT_EQ(a->crack->activeSelf(), k.crack);
    // With its collider off, a spent arrow cannot hit anything else while it fades.
    EXPECT_FALSE(arrow->GetComponent<CapsuleCollider2D>()->enabled());
    // The fade: 3 of 255 a frame, on the arrow and its crack alike; gone after 76 frames.
    EXPECT_FLOAT_EQ(arrow->GetComponent<SpriteRenderer>()->color.a, 252.0f / 255);
    EXPECT_FLOAT_EQ(a->crack->GetComponent<SpriteRenderer>()->color.a, 252.0f / 255);
    // Starts at 1 because the hit frame has already taken the first fade step. 76 steps of 3 make
    // 228 of 255, so the arrow goes before it is fully transparent. The cap of 200 ends the loop
    // if it never goes.
    int frames = 1;
    while (arrow && frames < 200) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, 76);
    if (turtle) {
      EXPECT_TRUE(TurtleController::isTurtleDead);  // the arrow's tag did that
    }
  }
}

// ---- pumpkins -------------------------------------------------------------------------------

TEST_F(Projectiles, PlantSpeaksAtEveryEntryAndLaunchesOnePumpkinPerFrameOfItsMarker) {
  // The animator is off so that the shooting clip cannot show or hide the marker; the test
  // switches it by hand, frame by frame.
  Start({.pieces =
             json::array({Placed("PumpkinPlant", "Plant", 0, 0.65f,
                                 {{"PumpkinPlant.subTitle", true}, {"Animator.enabled", false}}),
                          Visitor(-12)})});
  auto* plant = Obj("Plant")->GetComponent<PumpkinPlant>();
  GameObject* marker = Obj("Plant")->transform.Find("ShootingPos")->gameObject;
  GameObject* turtle = Obj("Visitor");
  Frames(3);
  marker->SetActive(true);  // shown while the turtle is away: nothing leaves
  Frames(2);
  marker->SetActive(false);
  EXPECT_TRUE(Copies("Pumpkin(Clone)").empty());
  EXPECT_FALSE(plant->anmtr->GetBool("shoot"));

  // The frames after the move give the physics time to notice that the visitor entered or left.
  auto moveTurtle = [&](float x) {
    turtle->transform.SetPosition({x, 0.45f, 0});
    Frames(3);
  };
  moveTurtle(2.5f);
  EXPECT_TRUE(plant->enableShoot);
  EXPECT_TRUE(plant->anmtr->GetBool("shoot"));
  ASSERT_EQ(Lines("World_5_4").size(), 1u);
  EXPECT_EQ(Lines("World_5_4")[0]["text"], "Watch out, the pumpkins are shooting!");

  marker->SetActive(true);
  Frame();
  marker->SetActive(false);
  std::vector<GameObject*> pumpkins = Copies("Pumpkin(Clone)");
  ASSERT_EQ(pumpkins.size(), 1u);
  Vec3 from = marker->transform.position();
  EXPECT_NEAR(pumpkins[0]->transform.position().x, from.x, 1e-4);
  EXPECT_FLOAT_EQ(pumpkins[0]->transform.rotation(), 0);
  Frame();  // the force acts in the next physics step: (h, 400) on a body of mass 1
  Vec2 v = pumpkins[0]->GetComponent<Rigidbody2D>()->velocity();
  // With mass 1 and one physics step, dividing the speed by the step gives back the sideways
  // force: 4 units a second means 200. It must be a multiple of 100 between -200 and 200; the
  // margins absorb float error.
  float h = v.x / static_cast<float>(kFrame);
  EXPECT_NEAR(std::round(h / 100) * 100, h, 1);
  EXPECT_LE(std::abs(h), 200.5f);
  EXPECT_NEAR(v.y, 400 * kFrame - 9.81 * kFrame, 0.05);

  // Three frames with the marker shown add three pumpkins to the one from before. None has burst
  // yet, as that takes 2 s.
  marker->SetActive(true);
  Frames(3);
  marker->SetActive(false);
  EXPECT_EQ(Copies("Pumpkin(Clone)").size(), 4u);

  moveTurtle(-12);
  EXPECT_FALSE(plant->enableShoot);
  EXPECT_FALSE(plant->anmtr->GetBool("shoot"));
  moveTurtle(2.5f);
  EXPECT_EQ(Lines("World_5_4").size(), 2u);  // again at the second entry
}

TEST_F(Projectiles, PlantAnimationReleasesPumpkinsWhileTheTurtleIsNear) {
  Start({.pieces = json::array({Placed("PumpkinPlant", "Plant", 0, 0.65f), Visitor(2.5f)})});
  int releases = 0;
  size_t seen = 0;
  // Here the animator runs and shows the marker itself. The highest count so far is kept in seen,
  // so a pumpkin that bursts and goes is not mistaken for a change, and only a new high counts as
  // a release.
  for (int f = 0; f < 125; ++f) {  // 2.5 s: two passes of the 1.2 s shooting clip
    Frame();
    size_t now = Copies("Pumpkin(Clone)").size();
    if (now > seen) ++releases;
    seen = std::max(seen, now);
  }
  EXPECT_EQ(releases, 2);
  EXPECT_GE(seen, 2u);
  EXPECT_LE(seen, 4u);
}

TEST_F(Projectiles, PumpkinBurstsOnTheTurtleOrTwoSecondsAfterLaunch) {
  // Away from everything: the burst shows at 2 s wherever the pumpkin lies.
  Start({.pieces = json::array({Placed("Pumpkin", "Away", 10, 0.3f)})});
  // The Ptr tells when the pumpkin is gone. The burst is a plain pointer to its child and may be
  // read only while the pumpkin exists.
  Ptr<GameObject> away = Obj("Away");
  GameObject* burst = FirstChild(away.get());
  Frame();
  double started = Now();  // its start ran in this frame
  EXPECT_FALSE(burst->activeSelf());
  double shown = Until([&] { return burst->activeSelf(); }, 3);
  EXPECT_NEAR(shown - started, 2.0, 1.5 * kFrame);
  double gone = Until([&] { return !away; }, 1);
  EXPECT_NEAR(gone - shown, 0.3, 1.5 * kFrame);

  // Dropped on the turtle: the burst shows at the touch.
  Fresh();
  Start({.pieces = json::array({Placed("Pumpkin", "Falling", 0, 1.4f)}), .withTurtle = true});
  Ptr<GameObject> falling = Obj("Falling");
  burst = FirstChild(falling.get());
  shown = Until([&] { return burst->activeSelf(); }, 1.5);
  ASSERT_GT(shown, 0);
  // The world is new, so shown is also the time since the pumpkin was placed. Less than 1 s rules
  // out the 2 s timer and leaves the touch as the cause.
  EXPECT_LT(shown, 1.0);
  gone = Until([&] { return !falling; }, 1);
  EXPECT_NEAR(gone - shown, 0.3, 1.5 * kFrame);
}

// ---- hay balls ------------------------------------------------------------------------------

TEST_F(Projectiles, HayBallHeightsComeFromTheSeededRandom) {
  Start({.pieces = json::array({Placed(
             "DesertBallHandler", "Launcher", 30, 0,
             {{"DesertBallHandler.startDelay", 0.1}, {"DesertBallHandler.repeatTime", 0.25}})}),
         .groundTop = -3});
  // Both generators get the same seed before the first frame and must then draw in step. Any other
  // draw from the engine's random during this test would shift the heights and break the match.
  world->engine().random->Seed(2024);
  RandomGen expected(2024);
  std::set<GameObject*> known;
  std::multiset<int> heights;
  GameObject* launcher = Obj("Launcher");
  // Forty launches at 0.25 s take about 10 s; 600 frames allow 12 s, so a stalled launcher ends
  // the loop and fails the count below.
  for (int f = 0; f < 600 && heights.size() < 40; ++f) {
    Frame();
    for (GameObject* ball : Copies("DesertBall(Clone)")) {
      // The insert fails for a ball seen in an earlier frame, so each one is checked once, before
      // it has moved.
      if (!known.insert(ball).second) continue;
      // Made this frame: still where the launcher put it.
      EXPECT_EQ(ball->parent, launcher);
      EXPECT_FLOAT_EQ(ball->transform.position().x, 30);
      float y = ball->transform.position().y;
      // The upper bound is excluded, so the heights are -1, 0, 1 and 2.
      int k = expected.Range(-1, 3);
      EXPECT_FLOAT_EQ(y, static_cast<float>(k)) << "ball " << heights.size();
      heights.insert(static_cast<int>(std::lround(y)));
    }
  }
  ASSERT_EQ(heights.size(), 40u);
  for (int k = -1; k <= 2; ++k) EXPECT_GT(heights.count(k), 0u) << "height " << k;
  EXPECT_EQ(heights.count(-1) + heights.count(0) + heights.count(1) + heights.count(2), 40u);
}

TEST_F(Projectiles, HayBallBurnsInAHealthDebitAreaOrLeavesAtTheMirroredEdge) {
  for (bool debitArea : {true, false}) {
    SCOPED_TRACE(debitArea ? "through a health-debit area" : "on open ground");
    Fresh();
    json pieces = json::array(
        {Placed("DesertBallHandler", "Launcher", 20, 0,
                {{"DesertBallHandler.startDelay", 0.1}, {"DesertBallHandler.repeatTime", 100}})});
    // The area covers x from 9 to 11 and y from -4 to 2, across the ball's way and down through
    // the floor at -3.
    if (debitArea) pieces.push_back(Box("Sun", 10, -1, 2, 6, "HealthDebit", true));
    Start({.pieces = pieces, .groundTop = -3});
    double made = Until([&] { return !Copies("DesertBall(Clone)").empty(); }, 1);
    ASSERT_GT(made, 0);
    Ptr<GameObject> ball = Copies("DesertBall(Clone)").front();
    GameObject* fire = FirstChild(ball.get());
    // Its collider is off for its first 0.5 s (counted from its start, the frame after).
    Collider2D* collider = ball->GetComponent<Collider2D>();
    double on = Until([&] { return collider->enabled(); }, 1);
    EXPECT_NEAR(on - made, kFrame + 0.5, 1.5 * kFrame);
    double lit = -1;
    float lastX = 0;
    // Records the first frame with the fire showing and the last position before the ball goes.
    // The check for the ball comes first because the fire and the collider go with it.
    double gone = Until(
        [&] {
          if (!ball) return true;
          lastX = ball->transform.position().x;
          if (lit < 0 && fire->activeSelf()) lit = Now();
          return false;
        },
        20);
    ASSERT_GT(gone, 0);
    if (debitArea) {
      ASSERT_GT(lit, 0);
      // A burning ball lasts 3 s from the moment it is lit and is gone before it reaches the edge.
      EXPECT_NEAR(gone - lit, 3.0, 1.5 * kFrame);
      EXPECT_GT(lastX, -20);
    } else {
      EXPECT_LT(lit, 0);
      // The launcher stands at x = 20, so the ball is removed at -20.
      EXPECT_GE(lastX, -20);
      EXPECT_LT(lastX, -19.8f);
    }
  }
  // While it burns the ball is a fire object. (Its collider is off for 0.5 s, so the ball sinks
  // a little before it first meets anything: the area reaches well below the floor.)
  Fresh();
  Start({.pieces = json::array({Placed("DesertBall", "Bale", 0, -2.5f),
                                Box("Sun", 0, -3, 3, 6, "HealthDebit", true)}),
         .groundTop = -3});
  GameObject* bale = Obj("Bale");
  EXPECT_EQ(bale->tag, "Obstacle");
  // 30 frames are 0.6 s, just past the 0.5 s in which the collider is off.
  Frames(30);
  EXPECT_EQ(bale->tag, "FireObject");
  EXPECT_TRUE(FirstChild(bale)->activeSelf());
}

TEST_F(Projectiles, EffectSoundsOffSilenceArrowsPumpkinsAndHayFire) {
  // The run with effects on proves that each sound would play once; without it, a count of 0 in
  // the other run would show nothing.
  for (bool effectsOff : {false, true}) {
    SCOPED_TRACE(effectsOff ? "effect sounds off" : "effect sounds on");
    Fresh();
    Start({.pieces =
               json::array({Placed("Arrow", "Arrow", -5, 5), Placed("Pumpkin", "Pumpkin", 5, 0.3f),
                            Placed("DesertBall", "Bale", 0, 0.45f),
                            Box("Sun", 0, 0.5f, 3, 3, "HealthDebit", true)}),
           .effectsOff = effectsOff});
    // 0.6 s is long enough for the hay ball's collider to come on and meet the area, and short
    // enough that the pumpkin, which bursts at 2 s, can still be found by name.
    Frames(30);
    for (const char* name : {"Arrow", "Pumpkin"}) {
      auto* source = Obj(name)->GetComponent<AudioSource>();
      EXPECT_EQ(source->enabled(), !effectsOff) << name;
      EXPECT_EQ(source->playCount, effectsOff ? 0 : 1) << name;
    }
    GameObject* fire = FirstChild(Obj("Bale"));
    // The fire shows in both runs; the switch affects its sound and not the burning.
    ASSERT_TRUE(fire->activeSelf());
    EXPECT_EQ(fire->GetComponent<AudioSource>()->playCount, effectsOff ? 0 : 1);
  }
}

TEST_F(Projectiles, TemplatesLoadCleanly) {
  // Start() is not used here, so the types must be registered before the templates are checked
  // against them.
  Registry& r = world->engine().registry;
  if (!r.Find("ArrowShooter")) RegisterProjectiles(r);
  for (const char* name :
       {"ArrowShooter", "Arrow", "PumpkinPlant", "Pumpkin", "DesertBallHandler", "DesertBall"}) {
    auto doc = world->engine().resources->LoadTemplate(name);
    ASSERT_TRUE(doc) << name;
    // Each template is checked as if it were a scene. The message reads errors.front() only when
    // the check fails, so an empty list is never accessed.
    std::vector<std::string> errors = world->engine().CheckScene(*doc, std::string(name) + ".json");
    EXPECT_TRUE(errors.empty()) << name << ": " << errors.front();
  }
  std::string error;
  EXPECT_TRUE(world->engine().resources->LoadAnimator("pumpkin_plant", &error)) << error;
}

}  // namespace
