// The snow hazards placed from their templates on the rats' stage
// (tests/fixtures/rats/stage.json): the yeti's throwing rhythm and its chase, the tired relay,
// the snowball's contacts and the snowfall's shake, fall and break.
#include "hazards/snow.h"

#include <fstream>
#include <functional>
#include <memory>

#include "core/app_manager.h"
#include "hazards/hazard_stage.h"
#include "hazards/rats.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "platform/animation.h"
#include "platform/events.h"
#include "platform/settings.h"
#include "support/harness.h"

using nlohmann::json;

namespace {

// The waiting helpers divide seconds by this to get a number of steps, dropping the fraction.
constexpr double kFrame = 1.0 / 60.0;

// The object carries nothing but its collider, so the tag and the trigger flag are what make it a
// rock, fire or a ledge.
json Box(const std::string& name, float x, float y, float w, float h, const std::string& tag,
         bool trigger) {
  return {{"name", name},
          {"tag", tag},
          {"position", {x, y}},
          {"components", {{{"type", "BoxCollider2D"}, {"size", {w, h}}, {"isTrigger", trigger}}}}};
}

// Keys in set have the form "SnowMan.field" and override the template's values; the default empty
// object overrides nothing.
json SnowManAt(float x, json set = json::object()) {
  return {{"template", "SnowMan"}, {"name", "SnowMan"}, {"position", {x, 0}}, {"set", set}};
}

// A test calls Start before using the accessors, because they dereference what Find returns
// without checking it.
class Snow : public ::testing::Test {
 public:
  void SetUp() override {
    ResetLevelFlags();
    // The flag is static and outlives the world, so a tired end left over from one test or table
    // case would otherwise leak into the next.
    YetiSnowBall::tiredAnim = false;
  }

  // The stage with the turtle at turtleX, held still unless walking.
  void Start(json objects, float turtleX, bool walking = false) {
    RegisterRats(W().engine().registry);
    RegisterSnow(W().engine().registry);
    json doc = HazardStage("rats", turtleX, 0.42, objects);
    W().Build(doc);
    ASSERT_TRUE(W().Errors().empty()) << W().Errors().front();
    // This step counts on the game clock, so the times the tests read from Now() include it.
    W().Step();
    if (!walking) Turtle()->turtleSpeed = 0;
  }

  // Looks the object up afresh on each call, which lets the tests wait for it to become null after
  // it is destroyed.
  GameObject* Obj(const std::string& name) { return W().Find(name); }
  TurtleController* Turtle() { return Obj("Turtle")->GetComponent<TurtleController>(); }
  SnowMan* Yeti() { return Obj("SnowMan")->GetComponent<SnowMan>(); }
  // The avatar is an object separate from the one holding SnowMan. The chase moves it and the
  // throw flips it, so positions and scales are read here.
  GameObject* Figure() { return Yeti()->avatar.get(); }
  // Teleports the turtle at its starting height. Nothing reacts until the world steps, which is
  // why callers step two or three frames before checking contacts.
  void PlaceTurtle(float x) { Obj("Turtle")->transform.SetPosition({x, 0.42f, 0}); }
  double Now() { return W().engine().time.time; }
  // Tests the condition after each step, so one that already holds still costs a frame. The result
  // is absolute game time, not a duration, and -1 means the time ran out; callers therefore
  // compare it with a lower bound.
  double StepUntil(const std::function<bool()>& done, double maxSeconds) {
    for (int f = 1; f <= static_cast<int>(maxSeconds / kFrame); ++f) {
      W().Step();
      if (done()) return Now();
    }
    return -1;
  }
  // Game times at which the yeti released a snowball within the next seconds.
  std::vector<double> Releases(double seconds) {
    std::vector<double> at;
    // Starting from the current flag keeps a snowball already released out of the result. Only
    // changes from false to true count: false, true, true, false, true gives two entries.
    bool was = Yeti()->snowThrough;
    for (int f = 0; f < static_cast<int>(seconds / kFrame); ++f) {
      W().Step();
      if (Yeti()->snowThrough && !was) at.push_back(Now());
      was = Yeti()->snowThrough;
    }
    return at;
  }
  // Counts over the whole event list so far, so a result of 1 late in a test also proves that the
  // line was not repeated. The defaults let events without these fields pass as no match.
  int Lines(const std::string& clip) {
    int n = 0;
    for (auto& e : W().engine().events->events)
      if (e.value("type", "") == "subtitle" && e.value("clip", "") == clip) ++n;
    return n;
  }

  TestWorld& W() { return *world; }
  // A fresh engine for the next case of a table.
  void Fresh() {
    world.reset();  // one engine at a time
    world = std::make_unique<TestWorld>();
    // The test framework runs SetUp once per test, so a table case has to reset the static flags
    // itself.
    SetUp();
  }

  std::unique_ptr<TestWorld> world = std::make_unique<TestWorld>();
};

TEST_F(Snow, TheYetiThrowsAtItsRhythmAimedAboveTheTurtle) {
  Start(json::array({SnowManAt(4)}), -6);
  // Releases come about three seconds apart, so nine seconds hold those near 2, 5 and 8 while a
  // fourth would fall near 11.
  std::vector<double> at = Releases(9);
  // First throw after 1.5 s, released half-way through its 0.8 s animation; then 2.5 s after
  // each release the next throw starts (each cycle takes a frame or two more).
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[0], 2.0, 0.05);
  EXPECT_NEAR(at[1], 5.0, 0.1);
  EXPECT_NEAR(at[2], 8.0, 0.1);
  // The turtle stands still, so the remembered x can match exactly; y has two units added and gets
  // a small tolerance for rounding.
  Vec3 aim = Yeti()->lastPlayerPosition;
  EXPECT_FLOAT_EQ(aim.x, Obj("Turtle")->transform.position().x);
  EXPECT_NEAR(aim.y, Obj("Turtle")->transform.position().y + 2, 1e-4);
}

TEST_F(Snow, TheFigureTurnsTowardTheTurtleAtEachThrowOnlyWhenAsked) {
  struct Case {
    bool flip;
    float turtleX;
    float scaleX;
  };
  // The yeti stands at 4, so 12 is to its right and mirrors the figure, while -6 is to its left
  // and keeps the scale at 1. The last case repeats the right side with the option off.
  for (Case c : {Case{true, 12, -1}, Case{true, -6, 1}, Case{false, 12, 1}}) {
    SCOPED_TRACE(testing::Message() << "flip " << c.flip << " turtle at " << c.turtleX);
    Fresh();
    Start(json::array({SnowManAt(
              4, {{"SnowMan.flipMonsterRequired", c.flip}, {"SnowMan.gabBetweenSnowBalls", 0.5}})}),
          c.turtleX);
    // The figure turns when the second throw starts.
    Releases(3.2);
    EXPECT_FLOAT_EQ(Figure()->transform.localScale().x, c.scaleX);
  }
}

TEST_F(Snow, TheTurtleOnThePlatformEndsTheThrowingForGood) {
  Start(json::array({SnowManAt(4)}), -6);
  ASSERT_EQ(Releases(2.2).size(), 1u);
  SnowMan* yeti = Yeti();
  // Earlier sounds have already raised the count, so the roar is checked as an increase of one.
  int roarsBefore = yeti->audSource->playCount;
  // At 2 the turtle is on the platform and to the left of the yeti at 4, which gives the left
  // direction below.
  PlaceTurtle(2);
  W().Step(3);
  EXPECT_FALSE(yeti->isIdle);
  EXPECT_TRUE(yeti->turtleOnPlatform);
  EXPECT_TRUE(yeti->leftDirection);
  EXPECT_EQ(yeti->audSource->clip, yeti->monsterRoar);
  EXPECT_EQ(yeti->audSource->playCount, roarsBefore + 1);

  // Off the platform again: the yeti keeps chasing, toward the turtle at -3.
  PlaceTurtle(-3);
  W().Step(3);
  EXPECT_FALSE(yeti->turtleOnPlatform);
  float x0 = Figure()->transform.position().x;
  W().StepSeconds(1);
  // Old position minus new is positive for a move to the left, so this checks both the direction
  // and a speed of 1.2 units a second.
  EXPECT_NEAR(x0 - Figure()->transform.position().x, 1.2f, 0.05f);
  EXPECT_TRUE(yeti->animator->GetBool("isWalking"));
  // From about 4 to -2 is six units, or five seconds at 1.2 a second. Together with the second
  // already walked, these six leave time for the beating as well.
  EXPECT_TRUE(Releases(6).empty()) << "no throw ever starts again";
  // It stopped one unit from the turtle and beat it.
  EXPECT_NEAR(Figure()->transform.position().x, -2, 0.05f);
  EXPECT_TRUE(TurtleController::isTurtleDead) << "the hands harm the turtle";
  EXPECT_FALSE(yeti->animator->GetBool("handHits")) << "it stops once the turtle is dead";
}

TEST_F(Snow, AnObstacleTiresTheYetiUntilItsRelayReportsAndItRoars) {
  // Speed 0 holds the yeti on the rock, so the test sees its direction and tiredness change
  // without any walking. The turtle at 6.5 is on the platform to its right, so the chase starts
  // facing right.
  Start(json::array({SnowManAt(4, {{"SnowMan.movmentSpeed", 0}}),
                     Box("Rock", 4, 1.15f, 0.3f, 0.3f, "Obstacle", true)}),
        6.5f);
  SnowMan* yeti = Yeti();
  W().Step(2);
  EXPECT_TRUE(yeti->tiredCheck);
  EXPECT_EQ(yeti->animator->currentState(), "Tired");
  // With the rock gone, it cannot tire the yeti again and hide the end of this spell.
  Obj("Rock")->SetActive(false);
  // The turtle changes sides during the tired animation; the chase turns at its end.
  EXPECT_FALSE(yeti->leftDirection);
  PlaceTurtle(1.5f);
  W().Step(2);
  EXPECT_FALSE(yeti->leftDirection) << "the direction is chosen only at entry and at the roar";
  int plays = yeti->audSource->playCount;
  // The bound is on game time, of which only a few frames have passed, so the spell must last well
  // over a second. A timeout returns -1 and fails too.
  ASSERT_GT(StepUntil([&] { return !yeti->tiredCheck; }, 2), 1.3);
  EXPECT_TRUE(yeti->leftDirection);
  EXPECT_FALSE(YetiSnowBall::tiredAnim);
  EXPECT_EQ(yeti->audSource->clip, yeti->monsterRoar);
  EXPECT_GT(yeti->audSource->playCount, plays);
}

TEST_F(Snow, ATiredEndWhileThrowingWaitsForTheNextSnowball) {
  // The turtle at -6 is off the platform, so the rock tires a yeti that is still throwing and no
  // chase is there to take up the report.
  Start(json::array({SnowManAt(4), Box("Rock", 4, 1.15f, 0.3f, 0.3f, "Obstacle", true)}), -6);
  W().Step(2);
  Obj("Rock")->SetActive(false);
  ASSERT_GT(StepUntil([] { return YetiSnowBall::tiredAnim; }, 2), 0);
  EXPECT_TRUE(Yeti()->isIdle);
  EXPECT_TRUE(Yeti()->tiredCheck) << "only the chase clears it";
  ASSERT_GT(StepUntil([&] { return Yeti()->snowThrough; }, 3), 0);
  // The release flag is seen first; the extra steps give the new snowball time to clear the static
  // flag.
  W().Step(2);
  EXPECT_FALSE(YetiSnowBall::tiredAnim) << "the new snowball cleared it";
}

TEST_F(Snow, TheFootstepLineIsSpokenOnce) {
  Start(json::array({SnowManAt(4, {{"SnowMan.subTitle", true}, {"SnowMan.movmentSpeed", 0}})}), -6);
  PlaceTurtle(6.5f);
  W().Step(2);
  double entered = Now();
  ASSERT_GT(StepUntil([&] { return Lines("World_8_3") == 1; }, 2), 0);
  EXPECT_NEAR(Now() - entered, 1.5, 0.05);
  // Leaving and entering again would start a second delay if the line could repeat. The two
  // seconds that follow outlast the 1.5 s delay, so a repeat would show in the count.
  PlaceTurtle(-6);
  W().Step(3);
  PlaceTurtle(6.5f);
  W().StepSeconds(2);
  EXPECT_TRUE(Yeti()->turtleOnPlatform);
  EXPECT_EQ(Lines("World_8_3"), 1);
}

TEST_F(Snow, ASnowballBurstsOnAnyContactButFire) {
  PlayerPrefs::SetInt(AppManager::FX_SOUND, 1);  // effect sounds off: the burst still sounds
  // The fire's top is at 1 + 0.4 / 2 = 1.2, below the ball starting at 2. The other ball has the
  // same height above bare ground, and the turtle at 0 is far from both.
  Start(json::array({{{"template", "YetiSnowBall"}, {"name", "OnFire"}, {"position", {-10, 2}}},
                     Box("Fire", -10, 1, 2, 0.4f, "FireObject", false),
                     {{"template", "YetiSnowBall"}, {"name", "OnGround"}, {"position", {10, 2}}}}),
        0);
  auto* ground = Obj("OnGround")->GetComponent<AudioSource>();
  ASSERT_GT(StepUntil([&] { return ground->playCount > 0; }, 2), 0);
  EXPECT_EQ(ground->clip, Obj("OnGround")->GetComponent<YetiSnowBall>()->breakHit);
  // The burst ball must outlive its sound's start by 0.05 s and be gone by 0.15 s, which brackets
  // the delay before it is removed.
  W().StepSeconds(0.05);
  EXPECT_NE(Obj("OnGround"), nullptr);
  W().StepSeconds(0.1);
  EXPECT_EQ(Obj("OnGround"), nullptr);

  W().StepSeconds(1);
  ASSERT_NE(Obj("OnFire"), nullptr);
  EXPECT_EQ(Obj("OnFire")->GetComponent<AudioSource>()->playCount, 0);
  // The setting is stored outside the world, so it has to be removed for later tests.
  PlayerPrefs::DeleteKey(AppManager::FX_SOUND);
}

TEST_F(Snow, TheSnowfallShakesFallsAndBreaksOnTheGround) {
  // The turtle walks here, from -3 towards the snowfall at 0, because its approach is what sets
  // off the shake.
  Start(json::array({{{"template", "SnowFall"}, {"name", "SnowFall"}, {"position", {0, 4}}}}), -3,
        true);
  auto* fall = Obj("SnowFall")->GetComponent<SnowFall>();
  auto* body = fall->snowFall->GetComponent<Rigidbody2D>();
  EXPECT_EQ(body->bodyType, BodyType::Kinematic);
  ASSERT_GT(StepUntil([&] { return fall->turtleTrigger; }, 8), 0);
  PlaceTurtle(-10);  // out of the way
  EXPECT_EQ(fall->aud->clip, fall->shakeAud);
  EXPECT_EQ(fall->aud->playCount, 1);
  double shook = Now();
  ASSERT_GT(StepUntil([&] { return body->bodyType == BodyType::Dynamic; }, 2), 0);
  EXPECT_NEAR(Now() - shook, 0.8, 0.05);

  ASSERT_GT(StepUntil([&] { return fall->anim->currentState() == "Break"; }, 3), 0);
  double broke = Now();
  EXPECT_EQ(fall->aud->clip, fall->breakAud);
  auto* poly = Obj("SnowFall")->children.front()->GetComponent<PolygonCollider2D>();
  ASSERT_GT(StepUntil([&] { return !poly->enabled(); }, 1), 0);
  EXPECT_NEAR(Now() - broke, 0.2, 0.05);
  // Waits by name because fall, body and poly must not be used once the object is destroyed. Both
  // delays are measured from the break: the collider goes at 0.2 s and the object at 0.4 s.
  ASSERT_GT(StepUntil([&] { return Obj("SnowFall") == nullptr; }, 1), 0);
  EXPECT_NEAR(Now() - broke, 0.4, 0.05);
}

TEST_F(Snow, ASnowfallAboveALedgeBreaksBeforeFallingAndSpeaksTheFreezeLine) {
  // The ledge spans y from 3.3 to 3.5, close beneath the snowfall at 4, so there is no room to
  // drop.
  Start(json::array({{{"template", "SnowFall"},
                      {"name", "SnowFall"},
                      {"position", {0, 4}},
                      {"set", {{"SnowFall.subTitleWorld", true}}}},
                     Box("Ledge", 0, 3.4f, 2, 0.2f, "Platform", false)}),
        -3, true);
  auto* fall = Obj("SnowFall")->GetComponent<SnowFall>();
  auto* body = fall->snowFall->GetComponent<Rigidbody2D>();
  ASSERT_GT(StepUntil([&] { return Lines("World_8_1") == 1; }, 2), 0);
  EXPECT_NEAR(Now(), 1.5, 0.05);
  ASSERT_GT(StepUntil([&] { return fall->turtleTrigger; }, 8), 0);
  // Two frames after the trigger it is already breaking, far sooner than the 0.8 s shake that
  // comes before a fall.
  W().Step(2);
  EXPECT_EQ(fall->anim->currentState(), "Break");
  bool fell = false;
  ASSERT_GT(StepUntil(
                [&] {
                  // The object is checked first because body goes away with it. The flag
                  // accumulates, so even a single frame as a dynamic body is remembered.
                  if (!Obj("SnowFall")) return true;
                  fell = fell || body->bodyType == BodyType::Dynamic;
                  return false;
                },
                1),
            0);
  EXPECT_FALSE(fell) << "it broke where it hung";
  EXPECT_EQ(Lines("World_8_1"), 1);
}

}  // namespace
