// The fan: placed from its template beside a raft its wind pushes and the acid whose flow it
// shows, and on the real gameplay screen in a fixture level where the turtle walks through it.
#include "devices/fans.h"
#include "devices/device_stage.h"

#include "core/app_manager.h"
#include "level/gameplay_support.h"
#include "level/result_panel.h"
#include "platform/animation.h"
#include "platform/events.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/settings.h"

using nlohmann::json;

namespace {

const json kCamera = StageCamera();

const json kManager = StageManager();

// A fan at the origin, a raft floating free (no gravity) well away from it, and the acid.
json FanLayout(float speed) {
  return json::array(
      {{{"template", "FanController"},
        {"name", "Fan"},
        {"set",
         {{"FanController.movablePlatform", {{"ref", "raft"}}},
          {"FanController.acidWater4Anim", {{"ref", "acid"}}},
          {"FanController.speed", speed}}}},
       {{"id", "raft"},
        {"name", "Raft"},
        {"position", {5, 0}},
        {"components",
         {{{"type", "Rigidbody2D"}, {"gravityScale", 0}}, {{"type", "BoxCollider2D"}}}}},
       {{"template", "AcidWater"}, {"id", "acid"}, {"name", "Acid"}, {"position", {0, -5}}},
       kCamera,
       kManager});
}

class Fans : public ::testing::Test {
 public:
  void SetUp() override { Fresh(); }
  void TearDown() override { LevelFinishHandler::levelFinished = false; }

  void Fresh() {
    w.reset();
    LevelFinishHandler::levelFinished = false;
    w = std::make_unique<TestWorld>();
    RegisterFans(w->engine().registry);
  }
  void Start(float speed = 300) {
    w->Build(FanLayout(speed));
    w->Step();
    fan = w->Find("Fan");
    raft = w->Find("Raft")->GetComponent<Rigidbody2D>();
    acid = w->Find("Acid")->GetComponent<Animator>();
    sound = fan->GetComponent<AudioSource>();
  }
  float Blades() { return w->Find("Blades")->transform.localRotation(); }
  bool Running() { return fan->GetComponent<FanController>()->running(); }
  Vec2 Centre() { return fan->GetComponent<Collider2D>()->boundsCenter(); }

  std::unique_ptr<TestWorld> w;
  GameObject* fan = nullptr;
  Rigidbody2D* raft = nullptr;
  Animator* acid = nullptr;
  AudioSource* sound = nullptr;
};

}  // namespace

// The sign of speed picks the direction of the push and the acid's flow; the blades turn 3
// degrees a frame and the sound restarts whenever it has ended, for as long as the fan runs.
TEST_F(Fans, ARunningFanTurnsPushesByTheSignOfItsSpeedAndIsDeadly) {
  for (float speed : {300.0f, -300.0f}) {
    SCOPED_TRACE(speed);
    Fresh();
    Start(speed);
    EXPECT_FALSE(Running());
    EXPECT_EQ(fan->tag, "Untagged");
    EXPECT_FLOAT_EQ(acid->GetFloat("SpeedMultiplier"), 0.5f);

    w->Tap(Centre());  // the press frame and the release frame both run the fan
    ASSERT_TRUE(Running());
    EXPECT_EQ(Cursor::current(), "cursor_thumbs_up");
    w->Step(28);
    EXPECT_FLOAT_EQ(Blades(), 3.0f * 30);
    EXPECT_EQ(fan->tag, "FireObject");
    EXPECT_EQ(raft->velocity().x > 0.1f, speed > 0);
    EXPECT_EQ(raft->velocity().x < -0.1f, speed < 0);
    EXPECT_FLOAT_EQ(acid->GetFloat("SpeedMultiplier"), speed > 0 ? -1.0f : 1.0f);
    EXPECT_EQ(acid->currentState(), speed > 0 ? "FlowRight" : "FlowLeft");
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(sound->playCount, 1);
    w->StepSeconds(3);  // the clip is shorter than 1.5 s
    EXPECT_GE(sound->playCount, 3);
  }
}

// Paused or after the result, a running fan keeps its deadly tag but neither turns, pushes nor
// sounds, and a tap does not switch it off.
TEST_F(Fans, APausedOrFinishedFanStaysDeadlyButStillAndIgnoresTaps) {
  enum class Stop { Paused, Finished };
  for (Stop stop : {Stop::Paused, Stop::Finished}) {
    SCOPED_TRACE(stop == Stop::Paused ? "paused" : "finished");
    Fresh();
    Start();
    w->Tap(Centre());
    w->PointerAt({30, 30});  // leaves while the game runs: the base cursor
    w->Step(10);
    const float turned = Blades();
    if (stop == Stop::Paused)
      Time::SetTimeScale(0);
    else
      LevelFinishHandler::levelFinished = true;
    w->Step();
    const Vec2 v = raft->velocity();
    const int plays = sound->playCount;
    sound->Stop();  // the sound may not start again while stopped

    w->Tap(Centre());
    w->StepSeconds(1);
    EXPECT_TRUE(Running());
    EXPECT_EQ(Cursor::current(), "cursor_base");  // no thumbs-up on the way in either
    EXPECT_EQ(fan->tag, "FireObject");
    EXPECT_FLOAT_EQ(Blades(), turned);
    EXPECT_EQ(raft->velocity(), v);  // finished: time runs on, but nothing pushes
    EXPECT_EQ(sound->playCount, plays);
    EXPECT_FALSE(sound->isPlaying());
  }
}

TEST_F(Fans, TappingARunningFanSilencesItAndLeavesThePlatformCoasting) {
  Start();
  w->Tap(Centre());
  w->Step(30);
  ASSERT_TRUE(sound->isPlaying());

  w->Press(Centre());
  w->Step();  // harmless from this frame's end on
  EXPECT_FALSE(Running());
  EXPECT_EQ(fan->tag, "Untagged");
  EXPECT_FALSE(sound->isPlaying());
  w->Release(Centre());
  w->Step();
  const Vec2 v = raft->velocity();
  EXPECT_GT(v.x, 0.1f);
  const float turned = Blades();
  w->StepSeconds(1);
  EXPECT_EQ(raft->velocity(), v);  // keeps the speed the pushes gave it
  EXPECT_FLOAT_EQ(Blades(), turned);
  EXPECT_FLOAT_EQ(acid->GetFloat("SpeedMultiplier"), -1.0f);  // not set back
  EXPECT_EQ(sound->playCount, 1);
}

// The same fan in a level: running, it kills the turtle that walks into it; stopped, the
// turtle walks through to the exit. Its line is spoken as the level starts.
TEST(FanLevel, ARunningFanKillsTheTurtleAndAStoppedOneLetsItPass) {
  using namespace gameplay_test;
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "fan on" : "fan off");
    StubMenus menus;
    TestWorld::Options o;
    o.content = {menus.dir(), std::string(SHELLWALK_TEST_FIXTURES) + "/fans"};
    TestWorld w(o);
    RegisterFans(w.engine().registry);
    StartManagers(w);
    OpenLevel(w, 4, 1);
    ASSERT_TRUE(w.Find("Fan"));
    if (on) w.Tap("Fan");
    ASSERT_TRUE(StepUntil(w, [&] { return ResultShown(w); }));
    TurtleController* t = Turtle(w);
    EXPECT_EQ(t->starCount, 1);
    EXPECT_EQ(t->soulAnim->activeSelf(), on);
    EXPECT_EQ(t->isExit, !on);
    EXPECT_EQ(w.Errors(), std::vector<std::string>{});

    int lines = 0;
    for (auto& e : w.engine().events->events)
      if (e["type"] == "subtitle") {
        ++lines;
        EXPECT_EQ(e["clip"], "World_4_1");
        EXPECT_EQ(e["text"], "Ugh! What's that smell?");
      }
    EXPECT_EQ(lines, 1);
  }
}
