// The fire hazards placed from their templates on the fire stage
// (tests/fixtures/fire/stage.json): the mushroom's lightning rhythm and the tongue's hit, a cap
// that falls into thorns and lights them at the next visible bolt, the bushes' and planks'
// burn-out, the bushes that catch fire from thorns and the fire stick's timing.
#include "hazards/fire.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>

#include "core/app_manager.h"
#include "devices/flippers.h"
#include "hazards/hazard_stage.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "platform/events.h"
#include "platform/settings.h"
#include "support/harness.h"

using nlohmann::json;

namespace {

constexpr double kFrame = 1.0 / 60.0;

json Place(const std::string& templ, const std::string& name, float x, float y,
           json set = json::object()) {
  return {{"template", templ}, {"name", name}, {"position", {x, y}}, {"set", set}};
}

// A kinematic stand-in with a trigger box, named as the rules expect ("Thorn", the cap).
json Stub(const std::string& name, float x, float y, float w, float h) {
  return {{"name", name},
          {"position", {x, y}},
          {"components",
           {{{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}},
            {{"type", "BoxCollider2D"}, {"size", {w, h}}, {"isTrigger", true}}}}};
}

// The frog's tongue tip: a kinematic ball the test moves into the stalk.
json Tongue(float x, float y) {
  return {{"name", "Tongue"},
          {"position", {x, y}},
          {"components",
           {{{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}},
            {{"type", "CircleCollider2D"}, {"radius", 0.12}}}}};
}

class Fire : public ::testing::Test {
 public:
  void SetUp() override {
    ResetLevelFlags();
    ThunderMushroom::isLightning = false;
    FlipperCell::ifPlayingRequestFromOutside = false;
  }
  // Bolts are made from their template at run time: a broken one shows up in the log.
  void TearDown() override {
    for (auto& e : w.Errors()) ADD_FAILURE() << e;
  }

  // The stage with extra objects; the turtle stands still far to the left.
  void Start(json objects) {
    RegisterFire(w.engine().registry);
    json doc = HazardStage("fire", -14, 0.42, objects);
    w.Build(doc);
    ASSERT_TRUE(w.Errors().empty()) << w.Errors().front();
    w.Step();
    Obj("Turtle")->GetComponent<TurtleController>()->turtleSpeed = 0;
  }

  GameObject* Obj(const std::string& name) { return w.Find(name); }
  template <class T>
  T* Get(const std::string& name) {
    GameObject* o = Obj(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  double Now() { return w.engine().time.time; }
  // Steps frames until done() holds; the game time then, or -1.
  double StepUntil(const std::function<bool()>& done, double maxSeconds) {
    for (int f = 0; f < static_cast<int>(maxSeconds / kFrame); ++f) {
      w.Step();
      if (done()) return Now();
    }
    return -1;
  }
  int Count(const std::string& type, const std::string& key, const std::string& value) {
    int n = 0;
    for (auto& e : w.engine().events->events)
      if (e.value("type", "") == type && e.value(key, "") == value) ++n;
    return n;
  }
  int Claims(PlayerData::AchIDs id) {
    auto& a = AppManager::manager->gameData.achievements;
    return static_cast<int>(std::count(a.begin(), a.end(), id));
  }
  // The live object of that name nearest to x.
  GameObject* Near(const std::string& name, float x) {
    GameObject* best = nullptr;
    for (auto& o : w.engine().objects()) {
      if (o->name != name || o->isTemplate || o->pendingDestroy) continue;
      float d = std::fabs(o->transform.position().x - x);
      if (!best || d < std::fabs(best->transform.position().x - x)) best = o.get();
    }
    return best;
  }
  int Bolts(GameObject* mushroom) {
    return static_cast<int>(std::count_if(
        mushroom->children.begin(), mushroom->children.end(),
        [](GameObject* c) { return c->name == "LightningEffect(Clone)" && !c->pendingDestroy; }));
  }

  TestWorld w;
};

TEST_F(Fire, TheMushroomIsStruckAtOnceThenAtItsRhythmAndSpeaksTheTrailLineOnce) {
  Start(
      json::array({Place("ThunderMushroom", "ThunderMushRoom_Head", -6, 0.88,
                         {{"ThunderMushroom.waitTime", 1}, {"ThunderMushroom.subTitle", true}})}));
  GameObject* mushroom = Obj("ThunderMushRoom_Head");
  auto* shroom = mushroom->GetComponent<ThunderMushroom>();
  EXPECT_EQ(Bolts(mushroom), 1) << "the first strike comes at once";
  EXPECT_TRUE(ThunderMushroom::isLightning);
  EXPECT_EQ(shroom->thunderSound->playCount, 1);

  // Each bolt shows for 0.45 s and is then removed; the flag follows it.
  std::vector<double> strikes{0};
  std::vector<double> ends;
  bool was = true;
  for (int f = 0; f < static_cast<int>(3.3 / kFrame); ++f) {
    w.Step();
    bool now = ThunderMushroom::isLightning;
    if (now && !was) strikes.push_back(Now());
    if (!now && was) ends.push_back(Now());
    was = now;
  }
  ASSERT_EQ(strikes.size(), 4u);
  ASSERT_EQ(ends.size(), 3u);
  for (size_t i = 1; i < strikes.size(); ++i) EXPECT_NEAR(strikes[i] - strikes[i - 1], 1, 0.05);
  for (size_t i = 0; i < ends.size(); ++i) EXPECT_NEAR(ends[i] - strikes[i], 0.45, 0.05);
  EXPECT_EQ(Bolts(mushroom), 1);
  EXPECT_EQ(shroom->thunderSound->playCount, 4);
  EXPECT_EQ(Count("subtitle", "clip", "World_2_6"), 1);
  EXPECT_TRUE(shroom->neverRepeatSubTitle);
}

TEST_F(Fire, ABoltStandsUprightOnATiltedMushroom) {
  json shroom = Place("ThunderMushroom", "ThunderMushRoom_Head", -6, 0.9);
  shroom["rotation"] = 20;
  Start(json::array({shroom}));
  GameObject* mushroom = Obj("ThunderMushRoom_Head");
  ASSERT_EQ(Bolts(mushroom), 1);
  GameObject* bolt = mushroom->children.back();
  EXPECT_NEAR(mushroom->transform.rotation(), 20, 0.5);
  EXPECT_NEAR(bolt->transform.rotation(), 0, 1e-3);
}

// The whole chain: the tongue breaks the stalk, the cap falls through the ledge into the bush
// below, rests there without effect between strikes and lights the bush at the next bolt.
TEST_F(Fire, TheCapLightsTheThornsAtTheNextVisibleBoltAndTheBushBurnsOut) {
  Start(json::array({Place("ThunderMushroom", "ThunderMushRoom_Head", 0, 2.88,
                           {{"ThunderMushroom.waitTime", 2.5}}),
                     Place("Thorn", "Thorn", 0, 0.3, {{"ThornBehav.flippyFlySubTitle", true}}),
                     Tongue(-3, 2.48)}));
  GameObject* cap = Obj("ThunderMushRoom_Head");
  auto* shroom = cap->GetComponent<ThunderMushroom>();
  auto* thorn = Get<ThornBehav>("Thorn");
  EXPECT_FALSE(thorn->fireParticle->gameObject->activeSelf());
  ASSERT_GT(StepUntil([] { return !ThunderMushroom::isLightning; }, 1), 0);
  float standing = cap->transform.position().y;
  w.Step(10);
  EXPECT_NEAR(cap->transform.position().y, standing, 0.01) << "the stalk holds it up";

  Obj("Tongue")->transform.SetPosition({0, 2.48f, 0});
  w.Step(3);
  EXPECT_FALSE(shroom->touchDetector->enabled());
  EXPECT_FALSE(shroom->platform->enabled());
  EXPECT_EQ(shroom->hitAudio->playCount, 1);
  EXPECT_EQ(Obj("Stalk"), nullptr);

  // It falls through the ledge and stops in the bush; nothing lights without a bolt.
  ASSERT_GT(StepUntil([&] { return cap->GetComponent<Rigidbody2D>()->IsSleeping(); }, 1.3), 0);
  float resting = cap->transform.position().y;
  EXPECT_LT(resting, 0.9f);
  ASSERT_LT(Now(), 2.3);
  while (Now() < 2.4) w.Step();
  EXPECT_NEAR(cap->transform.position().y, resting, 1e-3) << "it comes to rest in the thorns";
  EXPECT_FALSE(thorn->isMushRoomDown);
  EXPECT_FALSE(FlipperCell::ifPlayingRequestFromOutside);

  double struck = StepUntil([] { return ThunderMushroom::isLightning; }, 0.5);
  ASSERT_GT(struck, 2.45);
  double lit = StepUntil([&] { return thorn->isMushRoomDown; }, 0.2);
  ASSERT_GT(lit, 0);
  EXPECT_LE(lit - struck, 2.5 * kFrame) << "the first physics step with the bolt lights it";
  EXPECT_TRUE(thorn->fireParticle->gameObject->activeSelf());
  EXPECT_TRUE(FlipperCell::ifPlayingRequestFromOutside);
  EXPECT_EQ(thorn->particleCount, 254);
  EXPECT_FLOAT_EQ(thorn->fireParticle->rateOverTime, 254);
  EXPECT_FLOAT_EQ(Obj("Thorn")->GetComponent<SpriteRenderer>()->color.a, 254.0f / 255);

  // The rule repeats while the bolt shows, but the record keeps ACH_06 once and the line is
  // spoken once; the cap goes a second after it lit the bush.
  w.Step(20);
  EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_06), 1);
  EXPECT_GT(Count("achievement", "id", "ACH_06"), 1) << "the service is asked at every step";
  EXPECT_EQ(Count("subtitle", "clip", "World_2_9"), 1);
  while (Now() < lit + 0.9) w.Step();
  EXPECT_NE(Obj("ThunderMushRoom_Head"), nullptr);
  while (Now() < lit + 1.05) w.Step();
  EXPECT_EQ(Obj("ThunderMushRoom_Head"), nullptr);

  // The bush ticks once a frame from the frame it was lit: 255 frames in all.
  int ticked = 255 - thorn->particleCount;
  w.Step(254 - ticked);
  ASSERT_NE(Obj("Thorn"), nullptr);
  EXPECT_EQ(thorn->particleCount, 1);
  EXPECT_NEAR(Obj("Thorn")->GetComponent<SpriteRenderer>()->color.r, 1.0f / 255, 1e-6);
  w.Step();
  EXPECT_EQ(Obj("Thorn"), nullptr);
}

TEST_F(Fire, APlankBurnsFromThornsOnlyAfterItHeldTheCapDuringLightning) {
  Start(json::array(
      {Place("ThunderMushroom", "Striker", -10, 0.88, {{"ThunderMushroom.waitTime", 1}}),
       Place("BurnableBridge", "WoodenBridge_Bridge", 4, 1), Stub("Thorn", 5.8f, 1.2f, 1, 0.5f),
       Place("BurnableBridge", "WoodenBridge_Bridge", 12, 1)}));
  GameObject* plankA = Near("WoodenBridge_Bridge", 4);
  GameObject* plankB = Near("WoodenBridge_Bridge", 12);
  ASSERT_NE(plankA, plankB);
  auto* a = plankA->GetComponent<ThornBehav>();
  auto* b = plankB->GetComponent<ThornBehav>();

  // Thorns touching a plank that never held the cap: nothing, strike after strike.
  w.StepSeconds(2.5);
  EXPECT_FALSE(a->woodDestroy);
  EXPECT_FALSE(a->fireParticle->gameObject->activeSelf());
  EXPECT_EQ(a->particleCount, 255);

  // The cap on plank B during a bolt: its fire shows (deadly to the turtle), but it only
  // burns away once thorns reach it.
  w.BuildOne(Stub("ThunderMushRoom_Head", 12, 1.3f, 0.6f, 0.4f));
  ASSERT_GT(StepUntil([&] { return b->isMushRoomDown; }, 1.2), 0);
  EXPECT_TRUE(plankB->children.front()->activeSelf());
  EXPECT_FALSE(b->woodDestroy);
  w.StepSeconds(1.5);
  EXPECT_EQ(b->particleCount, 255);
  EXPECT_EQ(Obj("ThunderMushRoom_Head"), nullptr) << "the cap goes after 1 s";

  w.BuildOne(Stub("Thorn", 13.8f, 1.2f, 1, 0.5f));
  ASSERT_GT(StepUntil([&] { return b->woodDestroy; }, 0.2), 0);
  int ticked = 255 - b->particleCount;
  w.Step(254 - ticked);
  EXPECT_EQ(b->particleCount, 1);
  w.Step();
  EXPECT_EQ(Near("WoodenBridge_Bridge", 12), plankA) << "plank B is gone";
  EXPECT_FALSE(a->woodDestroy);
}

TEST_F(Fire, ABushCatchesFireFromAnyThornAndBurnsOut) {
  // Lit by a thorn that does not burn itself; a bush apart stays as it is.
  Start(json::array({Place("Thorn", "Thorn", 0, 0.3), Place("ThornBush", "Thorn", 1.8f, 0.3f),
                     Place("ThornBush", "Thorn", 9, 0.3f)}));
  auto* plain = Near("Thorn", 0)->GetComponent<ThornBehav>();
  GameObject* nearObj = Near("Thorn", 1.8f);
  auto* near = nearObj->GetComponent<DestroyByFire>();
  auto* apart = Near("Thorn", 9)->GetComponent<DestroyByFire>();
  ASSERT_TRUE(plain && near && apart);
  ASSERT_GT(StepUntil([&] { return near->isThornFired; }, 0.1), 0);
  EXPECT_TRUE(near->fireParticle->gameObject->activeSelf());
  EXPECT_FALSE(plain->isMushRoomDown) << "only the cap lights a ThornBehav bush";
  int ticked = 255 - near->particleCount;
  w.Step(254 - ticked);
  EXPECT_EQ(near->particleCount, 1);
  w.Step();
  EXPECT_NE(Near("Thorn", 1.8f), nearObj) << "the lit bush is gone";
  EXPECT_FALSE(apart->isThornFired);
  EXPECT_EQ(apart->particleCount, 255);
}

TEST_F(Fire, AFireStickDropsBurningAfterTwoSecondsAndFadesFromFive) {
  Start(json::array(
      {Place("FireStick", "FireStick", 3, 3,
             {{"FireStick.whichwood", 1}, {"FireStick.playSubTitleFirstTime", true}})}));
  auto* stick = Get<FireStick>("FireStick");
  auto* body = Get<Rigidbody2D>("FireStick");
  EXPECT_EQ(Get<SpriteRenderer>("FireStick")->sprite.name, "fire_stick_2");
  EXPECT_FALSE(stick->fireParticle->gameObject->activeSelf());
  EXPECT_TRUE(stick->fireAudio);

  double dropped = StepUntil([&] { return body->bodyType == BodyType::Dynamic; }, 3);
  EXPECT_NEAR(dropped, 2, 0.05);
  EXPECT_TRUE(stick->fireParticle->gameObject->activeSelf());
  EXPECT_TRUE(stick->fireAudio->isPlaying());
  w.StepSeconds(1);
  EXPECT_LT(Obj("FireStick")->transform.position().y, 2) << "it drops";

  double fading = StepUntil([&] { return stick->particleCount < 255; }, 3.5);
  EXPECT_NEAR(fading, 5, 0.05);
  // One tick per physics step: 255 steps of 0.02 s.
  long stepsAtFade = std::lround(w.engine().time.fixedTime / 0.02) - (255 - stick->particleCount);
  EXPECT_EQ(Count("subtitle", "clip", "World_1_2"), 0);
  ASSERT_GT(StepUntil([&] { return Obj("FireStick") == nullptr; }, 6), 0);
  long stepsAtEnd = std::lround(w.engine().time.fixedTime / 0.02);
  EXPECT_EQ(stepsAtEnd - stepsAtFade, 255);
  EXPECT_EQ(Count("subtitle", "clip", "World_1_2"), 1);
}

TEST_F(Fire, WithEffectSoundsOffNoThunderHitOrFireIsHeard) {
  PlayerPrefs::SetInt(AppManager::FX_SOUND, 1);
  Start(json::array({Place("ThunderMushroom", "ThunderMushRoom_Head", 0, 2.88,
                           {{"ThunderMushroom.waitTime", 0.5}}),
                     Tongue(-3, 2.48),
                     Place("FireStick", "FireStick", 6, 3, {{"FireStick.waitTime", 0}})}));
  auto* shroom = Get<ThunderMushroom>("ThunderMushRoom_Head");
  w.StepSeconds(1.2);
  Obj("Tongue")->transform.SetPosition({0, 2.48f, 0});
  w.Step(3);
  EXPECT_FALSE(shroom->touchDetector->enabled()) << "the hit happened";
  EXPECT_EQ(shroom->thunderSound->playCount, 0);
  EXPECT_EQ(shroom->hitAudio->playCount, 0);
  auto* stick = Get<FireStick>("FireStick");
  EXPECT_TRUE(stick->fireParticle->gameObject->activeSelf());
  EXPECT_FALSE(stick->fireAudio->enabled());
  EXPECT_FALSE(stick->fireAudio->isPlaying());
  PlayerPrefs::DeleteKey(AppManager::FX_SOUND);
}

}  // namespace
