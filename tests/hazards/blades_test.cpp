// Crushers and saw blades placed from their templates on a small stage
// (tests/fixtures/blades/stage.json): the crusher's rise, drop and rest with its sounds, the
// shared phase of several crushers, the blade's travel, spin, mask and line.
#include "hazards/blades.h"

#include <cmath>
#include <fstream>

#include "core/app_manager.h"
#include "hazards/hazard_stage.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "platform/audio.h"
#include "platform/events.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "support/harness.h"

using nlohmann::json;

namespace {

constexpr double kFrame = 0.02;

json ReadStage() {
  return ReadHazardStage("blades");
}

json Placed(const std::string& templ, const std::string& name, float x, float y,
            json set = json::object()) {
  return {{"template", templ}, {"name", name}, {"position", {x, y}}, {"set", set}};
}

class Blades : public ::testing::Test {
 public:
  void SetUp() override { ResetLevelFlags(); }

  // A new engine for the next case of a table.
  void Fresh() {
    world.reset();
    world = std::make_unique<TestWorld>();
  }

  // The stage without the turtle (nothing here needs it), plus the pieces.
  void Start(const json& pieces, bool effectsOff = false) {
    Registry& r = world->engine().registry;
    if (!r.Find("Crusher")) RegisterBlades(r);
    json doc = ReadStage();
    json kept = json::array();
    for (auto& obj : doc["objects"])
      if (obj.value("template", "") != "Turtle") kept.push_back(obj);
    for (auto& p : pieces) kept.push_back(p);
    doc["objects"] = kept;
    if (effectsOff) PlayerPrefs::SetInt(AppManager::FX_SOUND, 1);
    world->Build(doc);
    ASSERT_TRUE(world->Errors().empty()) << world->Errors().front();
  }

  GameObject* Obj(const std::string& path) {
    size_t slash = path.find('/');
    GameObject* root = world->Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    Transform* t = root->transform.Find(path.substr(slash + 1));
    return t ? t->gameObject : nullptr;
  }
  float Y(const std::string& path) { return Obj(path)->transform.localPosition().y; }
  AudioSource* Sound(const std::string& path) { return Obj(path)->GetComponent<AudioSource>(); }
  void Frame() { world->Step(1, kFrame); }
  double Now() { return world->engine().time.time; }

  std::unique_ptr<TestWorld> world = std::make_unique<TestWorld>();
};

// ---- crusher --------------------------------------------------------------------------------

struct CrusherCycle {
  double top = -1, land = -1, riseAgain = -1;  // game times at the end of those frames
  float highest = -1e9f;
};

// Watches one crusher through one rise, drop and rest (up to 20 s).
CrusherCycle WatchCycle(Blades& t, const std::string& name, float rest) {
  CrusherCycle c;
  bool wasRising = Crusher::trigger;
  for (int f = 0; f < 1000 && c.riseAgain < 0; ++f) {
    t.Frame();
    float y = t.Y(name);
    c.highest = std::max(c.highest, y);
    if (wasRising && !Crusher::trigger && c.top < 0) c.top = t.Now();
    if (c.top >= 0 && c.land < 0 && std::abs(y - rest) < 1e-5f) c.land = t.Now();
    if (c.land >= 0 && Crusher::trigger) c.riseAgain = t.Now();
    wasRising = Crusher::trigger;
  }
  return c;
}

TEST_F(Blades, CrusherRisesThreeInTwoSecondsDropsInOneAndRestsThree) {
  Start(json::array(
      {Placed("Crusher", "Crusher", 0, 1,
              {{"Crusher.speed", 2}, {"Crusher.distance", 3}, {"Crusher.waitTime", 4}})}));
  auto* crusher = Obj("Crusher")->GetComponent<Crusher>();
  EXPECT_EQ(crusher->posA, (Vec3{0, 1, 0}));
  EXPECT_EQ(crusher->posB, (Vec3{0, 4, 0}));
  AudioSource* wind = Sound("Crusher/WindSound");
  AudioSource* slam = Sound("Crusher/SlamSound");

  for (int cycle = 1; cycle <= 2; ++cycle) {
    double from = Now();
    CrusherCycle c = WatchCycle(*this, "Crusher", 1);
    ASSERT_GT(c.riseAgain, 0) << "cycle " << cycle;
    EXPECT_NEAR(c.top - from, 2.0, 0.03) << "cycle " << cycle;
    EXPECT_NEAR(c.land - c.top, 1.0, 0.03) << "cycle " << cycle;
    EXPECT_NEAR(c.riseAgain - c.land, 3.0, 0.03) << "cycle " << cycle;
    EXPECT_GT(c.highest, 3.9f);
    EXPECT_LE(c.highest, 4.0f);
    // One winding sound per rise and one slam per drop.
    EXPECT_EQ(wind->playCount, cycle);
    EXPECT_EQ(slam->playCount, cycle);
    EXPECT_FALSE(wind->isPlaying());  // stopped by the slam
    EXPECT_FLOAT_EQ(Crusher::pitchHandler, 0.6f);
    // The pitch climbed from 0.6 to just above 1 during the 2 s rise.
    EXPECT_GT(wind->pitch, 1.0f);
    EXPECT_LT(wind->pitch, 1.01f);
  }
  // The next rise winds up again from 0.6.
  Frame();
  EXPECT_EQ(wind->playCount, 3);
  EXPECT_NEAR(wind->pitch, 0.6f + 0.3f * kFrame, 1e-5);
}

TEST_F(Blades, CrusherWithWaitTimeOfOneOrLessRisesTheFrameAfterLanding) {
  for (float waitTime : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(waitTime);
    Fresh();
    Start(json::array(
        {Placed("Crusher", "Crusher", 0, 1,
                {{"Crusher.speed", 1}, {"Crusher.distance", 1}, {"Crusher.waitTime", waitTime}})}));
    CrusherCycle c = WatchCycle(*this, "Crusher", 1);
    ASSERT_GT(c.land, 0);
    EXPECT_DOUBLE_EQ(c.riseAgain, c.land);  // the landing frame already turns it round
    Frame();
    EXPECT_GT(Y("Crusher"), 1.0f);
  }
}

TEST_F(Blades, CrusherSoundsFollowTheSwitches) {
  struct Case {
    const char* what;
    bool effectsOff;
    bool playAudio;
  };
  for (const Case& k :
       {Case{"effect sounds off", true, true}, Case{"playAudio false", false, false}}) {
    SCOPED_TRACE(k.what);
    Fresh();
    Start(json::array({Placed("Crusher", "Crusher", 0, 1,
                              {{"Crusher.speed", 1},
                               {"Crusher.distance", 1},
                               {"Crusher.waitTime", 1},
                               {"Crusher.playAudio", k.playAudio}})}),
          k.effectsOff);
    for (int f = 0; f < 25; ++f) Frame();  // half the rise
    AudioSource* wind = Sound("Crusher/WindSound");
    EXPECT_EQ(wind->playCount, 0);
    if (k.playAudio) {
      // Silent, but the flags and the pitch move on as if heard.
      EXPECT_FALSE(Crusher::upAudioTrigger);
      EXPECT_TRUE(Crusher::downAudioTrigger);
      EXPECT_NEAR(wind->pitch, 0.6f + 0.3f * 0.5f, 1e-4);
    } else {
      EXPECT_TRUE(Crusher::upAudioTrigger);
      EXPECT_FALSE(Crusher::downAudioTrigger);
      EXPECT_FLOAT_EQ(wind->pitch, 1.0f);  // never touched
    }
    WatchCycle(*this, "Crusher", 1);
    EXPECT_EQ(wind->playCount, 0);
    EXPECT_EQ(Sound("Crusher/SlamSound")->playCount, 0);
  }
}

TEST_F(Blades, TwoCrushersMoveInStepAtTwiceTheSpeed) {
  Start(json::array(
      {Placed("Crusher", "Left", -3, 1, {{"Crusher.speed", 2}, {"Crusher.distance", 2}}),
       Placed("Crusher", "Right", 3, 0, {{"Crusher.speed", 2}, {"Crusher.distance", 2}})}));
  double from = Now();
  bool wasRising = true;
  double top = -1;
  for (int f = 0; f < 200 && top < 0; ++f) {
    Frame();
    // Both add their step to the one shared progress: the one that moves second is at most
    // one of its steps (0.02 up, 0.04 down) ahead of the first.
    ASSERT_LE(std::abs(Y("Right") - (Y("Left") - 1)), 0.0401f) << "frame " << f;
    if (wasRising && !Crusher::trigger) top = Now();
    wasRising = Crusher::trigger;
  }
  EXPECT_NEAR(top - from, 1.0, 0.03);
}

// ---- saw blade ------------------------------------------------------------------------------

TEST_F(Blades, MovingBladeTravelsBothWaysWithItsMaskSpinsAndSpeaks) {
  Start(json::array({Placed("PyramidBlade", "Saw", 0, 2,
                            {{"PyramidBlade.speed", 2},
                             {"PyramidBlade.bladerotationSpeed", 100},
                             {"PyramidBlade.subTitle", true}})}));
  Frame();
  double started = Now();
  EXPECT_TRUE(Obj("Saw/Mask")->activeSelf());
  EXPECT_FALSE(Obj("Saw/Track")->activeSelf());
  EXPECT_EQ(Sound("Saw")->playCount, 1);
  float maskY = Obj("Saw/Mask")->transform.position().y;

  double from = Now() - kFrame;
  double atEnd = -1, backAtStart = -1;
  bool wasOut = true;
  for (int f = 0; f < 300 && backAtStart < 0; ++f) {
    Frame();
    Vec3 blade = Obj("Saw/Blade")->transform.position();
    Vec3 mask = Obj("Saw/Mask")->transform.position();
    ASSERT_FLOAT_EQ(mask.x, blade.x);
    ASSERT_FLOAT_EQ(mask.y, maskY);
    ASSERT_FLOAT_EQ(blade.y, 2);
    if (wasOut && !PyramidBlade::trigger) atEnd = Now();
    if (!wasOut && PyramidBlade::trigger) backAtStart = Now();
    wasOut = PyramidBlade::trigger;
  }
  EXPECT_NEAR(atEnd - from, 2.0, 0.03);
  EXPECT_NEAR(backAtStart - atEnd, 2.0, 0.03);
  // Clockwise at 2 x 100 degrees per second.
  EXPECT_NEAR(Obj("Saw/Blade")->transform.localRotation(), -200 * (Now() - from), 0.05);

  std::vector<json> lines;
  for (auto& e : world->engine().events->events)
    if (e.value("type", "") == "subtitle") lines.push_back(e);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["clip"], "World_6_2");
  EXPECT_EQ(lines[0]["text"], "Saw blades! Better keep my distance.");
  // Timed calls run in the first frame at or past their time.
  double delay = lines[0]["t"].get<double>() - started;
  EXPECT_GE(delay, 1.5 - 1e-6);
  EXPECT_LE(delay, 1.5 + kFrame + 1e-6);
}

TEST_F(Blades, BladeWithoutMovementOrMask) {
  struct Case {
    bool mask, movement;
  };
  for (const Case& k : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(std::string("mask ") + (k.mask ? "on" : "off") + ", movement " +
                 (k.movement ? "on" : "off"));
    Fresh();
    Start(json::array({Placed("PyramidBlade", "Saw", 1, 2,
                              {{"PyramidBlade.speed", 1},
                               {"PyramidBlade.maskRequired", k.mask},
                               {"PyramidBlade.movementRequired", k.movement}})}));
    Vec3 maskStart = Obj("Saw/Mask")->transform.position();
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_EQ(Obj("Saw/Mask")->activeSelf(), k.mask);
    EXPECT_EQ(Obj("Saw/Track")->activeSelf(), !k.mask);
    Vec3 blade = Obj("Saw/Blade")->transform.position();
    Vec3 mask = Obj("Saw/Mask")->transform.position();
    EXPECT_LT(Obj("Saw/Blade")->transform.localRotation(), -1);  // spins either way
    if (k.movement) {
      EXPECT_NEAR(blade.x, 1 - 2 + 4 * 30 * kFrame, 1e-3);  // 0.6 of the way from -1 to 3
      EXPECT_FLOAT_EQ(mask.x, blade.x);                     // a hidden mask follows too
    } else {
      EXPECT_EQ(blade, (Vec3{1, 2, 0}));
      EXPECT_EQ(mask, maskStart);
    }
  }
}

TEST_F(Blades, TemplatesLoadCleanly) {
  if (!world->engine().registry.Find("Crusher")) RegisterBlades(world->engine().registry);
  for (const char* name : {"Crusher", "PyramidBlade"}) {
    auto doc = world->engine().resources->LoadTemplate(name);
    ASSERT_TRUE(doc) << name;
    std::vector<std::string> errors = world->engine().CheckScene(*doc, std::string(name) + ".json");
    EXPECT_TRUE(errors.empty()) << name << ": " << errors.front();
  }
}

}  // namespace
