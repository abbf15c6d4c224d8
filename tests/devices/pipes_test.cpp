// Pipe switches and the sail wheel, placed from their templates with the acid they raise, and
// on the real gameplay screen in a fixture level where the result panel stops the acid.
#include "devices/pipes.h"
#include "devices/device_stage.h"

#include <cmath>

#include "core/app_manager.h"
#include "level/gameplay_support.h"
#include "level/result_panel.h"
#include "platform/events.h"
#include "platform/physics.h"
#include "platform/render.h"

using nlohmann::json;

namespace {

constexpr float kFrame = 1.0f / 60;

const json kCamera = StageCamera();

const json kManager = StageManager();

// Pipe A raises its acid and has pipe B as its partner; B raises nothing.
json PipeLayout() {
  return json::array(
      {{{"template", "PipePathShift"},
        {"name", "PipeA"},
        {"position", {-3, 2}},
        {"set",
         {{"PipePathShift.acidWater", {{"ref", "acid"}}},
          {"PipePathShift.speedAcidtoUp", 0.5},
          {"PipePathShift.maxSpeed", 2.0},
          {"PipePathShift.multiLinePipe", true},
          {"PipePathShift.anotherPipePathShift", {{"ref", "b"}}},
          {"PipePathShift.subTitle", true}}}},
       {{"template", "PipePathShift"}, {"id", "b"}, {"name", "PipeB"}, {"position", {3, 2}}},
       {{"template", "AcidWater"}, {"id", "acid"}, {"name", "Acid"}, {"position", {0, -6}}},
       kCamera,
       kManager});
}

json WheelLayout() {
  return json::array(
      {{{"template", "SailWheel"},
        {"name", "Wheel"},
        {"set",
         {{"SailWheel.acidWater", {{"ref", "acid"}}},
          {"SailWheel.speedAcidtoUp", 0.6},
          {"SailWheel.subTitle", true}}}},
       {{"template", "AcidWater"}, {"id", "acid"}, {"name", "Acid"}, {"position", {0, -6}}},
       kCamera,
       kManager});
}

class Pipes : public ::testing::Test {
 public:
  void SetUp() override { Fresh(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    LevelFinishHandler::levelFinished = false;
    LevelFinishHandler::triggerforAcidwater = false;
  }
  void Fresh() {
    w.reset();
    Reset();
    w = std::make_unique<TestWorld>();
    RegisterPipes(w->engine().registry);
  }
  void Start(const json& layout) {
    w->Build(layout);
    w->Step();
  }
  PipePathShift& Pipe(const std::string& name) {
    return *w->Find(name)->GetComponent<PipePathShift>();
  }
  SailWheel& Wheel() { return *w->Find("Wheel")->GetComponent<SailWheel>(); }
  float AcidY() { return w->Find("Acid")->transform.position().y; }
  float ColliderY(const std::string& pipe, bool right) {
    return Pipe(pipe).streamCollider(right)->transform.localPosition().y;
  }
  std::string Sprite(const std::string& path) {
    return w->Find("PipeA")
        ->transform.Find(path)
        ->gameObject->GetComponent<SpriteRenderer>()
        ->sprite.name;
  }
  bool Shown(const std::string& path) {
    return w->Find("PipeA")->transform.Find(path)->gameObject->activeSelf();
  }
  int Lines(const std::string& clip) {
    int n = 0;
    for (auto& e : w->engine().events->events)
      if (e["type"] == "subtitle" && e["clip"] == clip) ++n;
    return n;
  }
  // How far the acid moves in the given seconds of play.
  float Rise(double seconds) {
    const float y = AcidY();
    w->StepSeconds(seconds);
    return AcidY() - y;
  }
  void Turn(float degrees) { w->Find("Wheel")->transform.SetRotation(degrees); }

  std::unique_ptr<TestWorld> w;
};

}  // namespace

// The active outlet shows turnOn and pours; its stream's collider climbs 0.05 a frame from -7 to
// 0 (140 frames) while the idle one is parked at -7 at once.
TEST_F(Pipes, OutletsStreamsAndStreamCollidersFollowEachTap) {
  Start(PipeLayout());
  auto& pipe = Pipe("PipeA");
  EXPECT_FALSE(pipe.pointsRight());
  EXPECT_EQ(Sprite("LeftOutlet"), "pipe_outlet_on");
  EXPECT_EQ(Sprite("RightOutlet"), "pipe_outlet_off");
  EXPECT_TRUE(Shown("LeftStream"));
  EXPECT_FALSE(Shown("RightStream"));
  EXPECT_FLOAT_EQ(ColliderY("PipeA", false), -6.95f);  // one frame's climb
  EXPECT_FLOAT_EQ(ColliderY("PipeA", true), -7.0f);
  w->Step(138);
  EXPECT_LT(ColliderY("PipeA", false), 0.0f);
  w->Step();
  EXPECT_NEAR(ColliderY("PipeA", false), 0.0f, 1e-4f);
  w->Step(20);
  EXPECT_NEAR(ColliderY("PipeA", false), 0.0f, 1e-4f);  // stays in place

  w->Tap("PipeA");
  EXPECT_TRUE(pipe.pointsRight());
  EXPECT_EQ(Cursor::current(), "cursor_thumbs_up");
  EXPECT_EQ(Sprite("LeftOutlet"), "pipe_outlet_off");
  EXPECT_EQ(Sprite("RightOutlet"), "pipe_outlet_on");
  EXPECT_FALSE(Shown("LeftStream"));
  EXPECT_TRUE(Shown("RightStream"));
  EXPECT_FLOAT_EQ(ColliderY("PipeA", false), -7.0f);
  EXPECT_NEAR(ColliderY("PipeA", true), -6.9f, 1e-5f);
  EXPECT_EQ(w->Find("PipeA")->GetComponent<AudioSource>()->playCount, 1);
}

TEST_F(Pipes, TwoQuickSwitchesLeaveTheFirstSideWithItsColliderRestarted) {
  Start(PipeLayout());
  w->StepSeconds(2.5);
  ASSERT_NEAR(ColliderY("PipeA", false), 0.0f, 1e-4f);
  w->Tap("PipeA");
  w->Tap("PipeA");
  EXPECT_FALSE(Pipe("PipeA").pointsRight());
  EXPECT_TRUE(Shown("LeftStream"));
  EXPECT_FALSE(Shown("RightStream"));
  EXPECT_NEAR(ColliderY("PipeA", false), -6.9f, 1e-5f);  // parked, then two frames' climb
  EXPECT_FLOAT_EQ(ColliderY("PipeA", true), -7.0f);
}

// The fast rise holds exactly while this pipe points right and its partner left; its line is
// spoken the first time only.
TEST_F(Pipes, APartneredPipeRisesAtMaxSpeedOnlyWhileRightWithItsPartnerLeft) {
  struct Case {
    bool aRight, bRight;
    float speed;
  };
  for (const Case& c : {Case{false, false, 0.5f}, Case{false, true, 0.5f}, Case{true, false, 2.0f},
                        Case{true, true, 0.5f}}) {
    SCOPED_TRACE(std::string(c.aRight ? "right" : "left") + " / partner " +
                 (c.bRight ? "right" : "left"));
    Fresh();
    Start(PipeLayout());
    if (c.bRight) w->Tap("PipeB");  // first, so that the fast state never comes up on the way
    if (c.aRight) w->Tap("PipeA");
    w->Step();
    EXPECT_FLOAT_EQ(Pipe("PipeA").speedAcidtoUp, c.speed);
    EXPECT_NEAR(Rise(1), c.speed, 1e-3f);
    const bool fast = c.speed > 1;
    EXPECT_EQ(Lines("World_4_6"), fast ? 1 : 0);
    if (!fast) continue;
    w->Tap("PipeB");  // partner right: back to the normal speed
    EXPECT_FLOAT_EQ(Pipe("PipeA").speedAcidtoUp, 0.5f);
    w->Tap("PipeB");
    EXPECT_FLOAT_EQ(Pipe("PipeA").speedAcidtoUp, 2.0f);
    EXPECT_EQ(Lines("World_4_6"), 1);
  }
}

// Only a result with a star stops the acid: not the level-finished flag, and pipes built for a
// new level clear it again. Two pipes on one acid add their speeds.
TEST_F(Pipes, OnlyTheStarResultFlagStopsThePipesAcid) {
  LevelFinishHandler::triggerforAcidwater = true;
  json layout = PipeLayout();
  layout[1]["set"] = {{"PipePathShift.acidWater", {{"ref", "acid"}}},
                      {"PipePathShift.speedAcidtoUp", 0.25}};
  Start(layout);
  EXPECT_FALSE(LevelFinishHandler::triggerforAcidwater);
  EXPECT_NEAR(Rise(1), 0.75f, 1e-3f);

  LevelFinishHandler::levelFinished = true;
  EXPECT_NEAR(Rise(1), 0.75f, 1e-3f);
  w->Tap("PipeA");  // taps are refused once the level has finished
  EXPECT_FALSE(Pipe("PipeA").pointsRight());

  LevelFinishHandler::triggerforAcidwater = true;
  EXPECT_EQ(Rise(1), 0.0f);
}

// The wheel's rotation quaternion z (the sine of half its angle) decides: at most -0.6 (about
// 73.7 degrees clockwise) the water runs and the acid rises; between -0.6 and -0.1 the turn
// sound restarts every frame and the acid stays.
TEST_F(Pipes, TheWheelsTurnWindow) {
  struct Case {
    float degrees;
    bool flows;
    bool sounds;
  };
  for (const Case& c : {Case{0, false, false}, Case{-10, false, false}, Case{-20, false, true},
                        Case{-70, false, true}, Case{-80, true, false}, Case{-200, true, false},
                        Case{80, false, false}}) {
    SCOPED_TRACE(c.degrees);
    Fresh();
    Start(WheelLayout());
    Turn(c.degrees);
    const float rise = Rise(0.5);
    EXPECT_NEAR(Wheel().turn(), std::sin(c.degrees * kDeg2Rad / 2), 1e-4f);
    EXPECT_EQ(Wheel().flowing(), c.flows);
    EXPECT_NEAR(rise, c.flows ? 0.3f : 0.0f, 1e-3f);
    EXPECT_EQ(w->Find("Wheel")->GetComponent<AudioSource>()->playCount, c.sounds ? 30 : 0);
    EXPECT_EQ(Lines("World_4_2"), c.flows ? 1 : 0);
  }
}

// The wheel turns but never moves; turned back, or once a result with a star is shown, the
// water stops and the acid sinks back, ending at most one step below where it started.
TEST_F(Pipes, TheWheelHoldsItsPlaceAndItsAcidSinksBackToTheStart) {
  LevelFinishHandler::triggerforAcidwater = true;
  Start(WheelLayout());
  EXPECT_FALSE(LevelFinishHandler::triggerforAcidwater);
  const float start = Wheel().startLevel();
  EXPECT_FLOAT_EQ(start, -6.0f);
  w->Find("Wheel")->transform.SetPosition({1, 2, 0});
  w->Step();
  EXPECT_EQ(w->Find("Wheel")->transform.position(), Vec3(0, 0, 0));

  Turn(-80);
  EXPECT_NEAR(Rise(1), 0.6f, 1e-3f);
  Turn(0);
  w->StepSeconds(0.5);
  EXPECT_FALSE(Wheel().flowing());
  EXPECT_NEAR(AcidY(), start + 0.3f, 1e-3f);
  w->StepSeconds(1);
  EXPECT_LE(AcidY(), start);
  EXPECT_GE(AcidY(), start - 0.6f * kFrame - 1e-5f);

  Turn(-80);
  w->StepSeconds(0.5);
  LevelFinishHandler::triggerforAcidwater = true;
  w->StepSeconds(1);
  EXPECT_FALSE(Wheel().flowing());
  EXPECT_LE(AcidY(), start);
  EXPECT_EQ(Lines("World_4_2"), 1);  // spoken once however often the water runs
}

// In a level: while the turtle walks the pipe's and the wheel's acid rise; once the result is
// up the wheel stops, and the pipe's acid stops too when the turtle had a star.
TEST(PipeLevel, TheAcidStopsWithTheResultPanelWhenAStarWasCollected) {
  using namespace gameplay_test;
  for (bool withStar : {true, false}) {
    SCOPED_TRACE(withStar ? "one star" : "no star");
    StubMenus menus;
    TestWorld::Options o;
    o.content = {menus.dir(), std::string(SHELLWALK_TEST_FIXTURES) + "/fans"};
    TestWorld w(o);
    RegisterPipes(w.engine().registry);
    StartManagers(w);
    LevelFinishHandler::triggerforAcidwater = true;  // left over from an earlier level
    OpenLevel(w, 4, 6);
    ASSERT_TRUE(w.Find("Wheel"));
    EXPECT_FALSE(LevelFinishHandler::triggerforAcidwater);
    w.Find("Wheel")->transform.SetRotation(-80);
    if (!withStar) w.Find("Star1")->SetActive(false);
    auto y = [&](const char* acid) { return w.Find(acid)->transform.position().y; };
    const float pipeStart = y("PipeAcid"), wheelStart = y("WheelAcid");

    ASSERT_TRUE(StepUntil(w, [&] { return ResultShown(w); }));
    w.Step();  // the panel's start step
    EXPECT_EQ(Turtle(w)->starCount, withStar ? 1 : 0);
    EXPECT_EQ(LevelFinishHandler::triggerforAcidwater, withStar);
    const float pipeEnd = y("PipeAcid"), wheelEnd = y("WheelAcid");
    EXPECT_GT(pipeEnd, pipeStart + 0.5f);
    EXPECT_GT(wheelEnd, wheelStart + 0.5f);

    w.StepSeconds(1);
    EXPECT_NEAR(y("PipeAcid") - pipeEnd, withStar ? 0.0f : 0.2f, 1e-3f);
    EXPECT_EQ(y("WheelAcid"), wheelEnd);
    EXPECT_EQ(w.Errors(), std::vector<std::string>{});
  }
}
