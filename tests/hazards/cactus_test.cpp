// The cactus, the cemetery skeleton, the kicker and the breakable tile placed from their
// templates on a bare stage (tests/fixtures/cactus/stage.json): the cactus drying, burning and
// recovering, the skeletons counted in either order, the kicker's bob and the tile's break.
#include "hazards/cactus.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>

#include "core/app_manager.h"
#include "core/settings_keys.h"
#include "hazards/hazard_stage.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "platform/animation.h"
#include "platform/events.h"
#include "platform/settings.h"
#include "support/harness.h"

using nlohmann::json;

namespace {

// Frame length behind the conversion of seconds to steps in StepUntil; it has to match what one
// Step of the world advances, or the time limits would be off.
constexpr double kFrame = 1.0 / 60.0;

// A collider without a Rigidbody2D, so physics does not move it; a test shifts it by setting its
// transform.
json Box(const std::string& name, float x, float y, float w, float h, const std::string& tag,
         bool trigger) {
  return {{"name", name},
          {"tag", tag},
          {"position", {x, y}},
          {"components", {{{"type", "BoxCollider2D"}, {"size", {w, h}}, {"isTrigger", trigger}}}}};
}

// The keys of set are written "Component.field" and override the values of the template for this
// one object.
json Placed(const std::string& tmpl, const std::string& name, float x, float y,
            json set = json::object()) {
  return {{"template", tmpl}, {"name", name}, {"position", {x, y}}, {"set", set}};
}

// A wrench ball of the cemetery levels, held still until a case lets it fall.
json WrenchBall(const std::string& id, float x, float y) {
  // Wrench balls share one name, so a skeleton refers to its own ball by this id. Kinematic keeps
  // gravity off it until Drop makes it Dynamic.
  return {{"id", id},
          {"name", "Cemetery_WrenchBall"},
          {"tag", "Obstacle"},
          {"position", {x, y}},
          {"components",
           {{{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}, {"mass", 5}},
            {{"type", "CircleCollider2D"}, {"radius", 0.3}},
            {{"type", "AudioSource"}, {"clip", "whoosh"}}}}};
}

// Base of the cactus, skeleton and tile fixtures, and used directly for the kicker. A test calls
// Start once per world, moves the turtle or another object by hand, steps the world and reads
// component fields, the event log, the stored keys and the achievements. Raw pointers from Obj end
// with their object, and with the whole world on Fresh.
class Cactus : public ::testing::Test {
 public:
  // Static flags such as TurtleController::isTurtleDead do not belong to a world, so a new world
  // alone does not clear them.
  void SetUp() override { ResetLevelFlags(); }

  // The stage with the turtle held still at turtleX, unless walking.
  void Start(json objects, float turtleX, bool walking = false) {
    // Registered before Build, which needs the component types to create the objects from their
    // templates.
    RegisterCactus(W().engine().registry);
    json doc = HazardStage("cactus", turtleX, 0.42, objects);
    W().Build(doc);
    ASSERT_TRUE(W().Errors().empty()) << W().Errors().front();
    W().Step();
    // The speed is cleared after the first frame, so a turtle that must stay away from an object
    // has to start at a distance, as with -10 here and there below.
    if (!walking) Turtle()->turtleSpeed = 0;
  }

  GameObject* Obj(const std::string& name) { return W().Find(name); }
  TurtleController* Turtle() { return Obj("Turtle")->GetComponent<TurtleController>(); }
  // A jump without a walk between the two places; 0.42 is the height at which Start puts the
  // turtle too.
  void PlaceTurtle(float x, float y = 0.42f) { Obj("Turtle")->transform.SetPosition({x, y, 0}); }
  double Now() { return W().engine().time.time; }
  // Game time at which done() first holds, or -1.
  double StepUntil(const std::function<bool()>& done, double maxSeconds) {
    // A step comes before the first check, so a condition that already holds is reported one frame
    // later. A limit of 8 s gives about 480 steps. The -1 lets callers assert that the result is
    // above 0.
    for (int f = 1; f <= static_cast<int>(maxSeconds / kFrame); ++f) {
      W().Step();
      if (done()) return Now();
    }
    return -1;
  }
  int Lines(const std::string& clip) {
    int n = 0;
    // The log is read from its beginning, so the count covers the whole life of the world. The
    // empty defaults let events without a clip pass through uncounted.
    for (auto& e : W().engine().events->events)
      if (e.value("type", "") == "subtitle" && e.value("clip", "") == clip) ++n;
    return n;
  }
  int Claims(PlayerData::AchIDs id) {
    // Counts entries in the player's record, so an achievement stored twice would show as 2 and
    // not pass as a plain "unlocked".
    auto& a = AppManager::manager->gameData.achievements;
    return static_cast<int>(std::count(a.begin(), a.end(), id));
  }
  void Drop(GameObject* ball) { ball->GetComponent<Rigidbody2D>()->SetBodyType(BodyType::Dynamic); }

  TestWorld& W() { return *world; }
  void Fresh() {
    // Assigning the new world directly would construct it while the old one was still alive; the
    // reset forces the order.
    world.reset();  // one engine at a time
    world = std::make_unique<TestWorld>();
    SetUp();
  }

  std::unique_ptr<TestWorld> world = std::make_unique<TestWorld>();
};

// ---- cactus ---------------------------------------------------------------------------------

class CactusRay : public Cactus {
 public:
  void StartCactus(json set = json::object()) {
    // Health then falls by 10 a second under the ray, which makes the expected times easy to work
    // out. It replaces any value the caller passed for this key.
    set["CatctusHandler.detectionSpeed"] = 10;
    Start(json::array({Placed("Cactus", "Cactus", 6, 0.85f, set),
                       Box("SunSpot", 30, 1, 0.4f, 0.4f, "HealthDebit", true)}),
          -10);
  }
  CatctusHandler* Handler() { return Obj("Cactus")->GetComponent<CatctusHandler>(); }
  // The red channel follows the health as a fraction of 100, so a health of 40 reads as 0.4.
  float Shade() { return Obj("Cactus")->GetComponent<SpriteRenderer>()->color.r; }
  void Ray(bool on) {
    // The spot waits at x = 30, clear of the cactus at x = 6. The frame after the move is needed
    // because tests read sunRayHit straight away.
    Obj("SunSpot")->transform.SetPosition({on ? 6.0f : 30.0f, 1, 0});
    W().Step();
  }
};

// Follows one cactus from full health to removal: drying, fire at 40, the fire fading, the
// achievement, then the object gone.
TEST_F(CactusRay, DriesUnderTheRayCatchesFireAtFortyAndBurnsDown) {
  StartCactus({{"CatctusHandler.isLevelSeven", true}, {"CatctusHandler.subTitle", true}});
  GameObject* fire = Handler()->fireParticle.get();
  EXPECT_FALSE(fire->activeSelf());
  Ray(true);
  ASSERT_TRUE(Handler()->sunRayHit);
  double from = Now();
  double lit = StepUntil([&] { return fire->activeSelf(); }, 8);
  EXPECT_NEAR(lit - from, 6.0, 0.05) << "100 to 40 at 10 per second";
  EXPECT_NEAR(Shade(), 0.4f, 0.01f);
  EXPECT_TRUE(Handler()->fireAudio->isPlaying());
  EXPECT_EQ(Lines("World_7_6"), 1) << "the cactus line 1.5 s after the start";

  // The fire dies down by 3 a frame from 60: out after 20 burning frames, gone 0.2 s later.
  auto* emitter = fire->GetComponent<ParticleSystem>();
  // The frame that lit the fire has already taken its 3 off: 60 - 3 = 57. Another 19 frames take
  // 57 more and reach 0.
  EXPECT_FLOAT_EQ(emitter->rateOverTime, 57);
  W().Step(19);
  EXPECT_FLOAT_EQ(emitter->rateOverTime, 0);
  EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_14), 1);
  // The two waits bracket the 0.2 s delay: the cactus is still there after 0.15 s and gone after
  // 0.25 s.
  W().StepSeconds(0.15);
  EXPECT_NE(Obj("Cactus"), nullptr);
  W().StepSeconds(0.1);
  EXPECT_EQ(Obj("Cactus"), nullptr);
}

TEST_F(CactusRay, RecoversAwayFromTheRayAtTwiceTheRateAndKeepsItsFire) {
  StartCactus();
  Ray(true);
  // Health drops in fractions of a point per frame and may step past 50, so the test is for at
  // most 50, not for equality.
  ASSERT_GT(StepUntil([&] { return Handler()->catctusHealth <= 50; }, 6), 0);
  Ray(false);
  ASSERT_FALSE(Handler()->sunRayHit);
  double from = Now();
  // Comparing with exactly 100 works because recovery stops at the full value. From 50 at 20 per
  // second, twice the drying rate, it takes 2.5 s.
  double full = StepUntil([&] { return Handler()->catctusHealth == 100; }, 4);
  EXPECT_NEAR(full - from, 2.5, 0.05);
  EXPECT_FALSE(Handler()->fireParticle->activeSelf());
  EXPECT_EQ(Lines("World_7_6"), 0) << "no line without subTitle";

  // Caught fire, then taken out of the ray: the fire stays at the rate it reached.
  Ray(true);
  GameObject* fire = Handler()->fireParticle.get();
  ASSERT_GT(StepUntil([&] { return fire->activeSelf(); }, 8), 0);
  // Three more burning frames bring the rate from 57 to about 48, a value between full and out, so
  // both a restart and a further fading would be noticed.
  W().Step(3);
  Ray(false);
  float rate = fire->GetComponent<ParticleSystem>()->rateOverTime;
  // Long enough for the health to climb from about 40 back to 100, and far longer than the fire
  // would need to burn out if it were still fading.
  W().StepSeconds(3);
  EXPECT_TRUE(fire->activeSelf());
  EXPECT_FLOAT_EQ(fire->GetComponent<ParticleSystem>()->rateOverTime, rate);
  EXPECT_EQ(Handler()->catctusHealth, 100);
  EXPECT_NE(Obj("Cactus"), nullptr);
  EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_14), 0);
}

// ---- cemetery skeleton ----------------------------------------------------------------------

class Skeleton : public Cactus {
 public:
  // A skeleton at x with its own wrench ball hanging 1.5 above its head.
  static json At(const std::string& name, float x, json set = json::object()) {
    // The reference is built from the same name as the id of the ball below, so several skeletons
    // on one stage keep their balls apart.
    set["CemeterySkeleton.wrenchBall"] = {{"ref", name + "Ball"}};
    return json::array(
        {Placed("CemeterySkeleton", name, x, 0.85f, set), WrenchBall(name + "Ball", x, 2.9f)});
  }
  CemeterySkeleton* Bones(const std::string& name) {
    return Obj(name)->GetComponent<CemeterySkeleton>();
  }
  // The turtle comes close (inside the trigger, clear of the head), then the ball falls.
  void Smash(const std::string& name) {
    // For a skeleton at x = 6 this is 4.7: close enough to be grabbed, yet out of the path of the
    // ball.
    PlaceTurtle(Obj(name)->transform.position().x - 1.3f);
    // The grab must come first, because it enables the head that the ball has to hit. Two frames
    // last about 33 ms, more than one physics step of 20 ms, so the trigger is noticed before the
    // drop.
    W().Step(2);
    Drop(Bones(name)->wrenchBall.get());
    W().StepSeconds(1);
  }
};

// Goes through a grab, a second grab and the smash, checking that the drawing layer moves to
// "Player" for the grab and back to "Platforms" afterwards.
TEST_F(Skeleton, GrabsWhenTheTurtleComesCloseAndTheBallSmashesIt) {
  json objs = At("Bones", 6, {{"CemeterySkeleton.subTitle", true}});
  Start(objs, -10);
  CemeterySkeleton* s = Bones("Bones");
  EXPECT_FALSE(s->skltnHead->enabled());
  EXPECT_EQ(s->overlayOrder->sortingLayerName, "Platforms");
  PlaceTurtle(4.7f);
  W().Step(2);
  EXPECT_TRUE(s->animController->GetBool("gotIt"));
  EXPECT_TRUE(s->skltnHead->enabled());
  EXPECT_EQ(s->overlayOrder->sortingLayerName, "Player");
  EXPECT_EQ(s->findTurtle->playCount, 1);
  EXPECT_EQ(Lines("World_5_1"), 1);
  // Coming close again: the grab sound again, the line only once.
  PlaceTurtle(-10);
  W().Step(2);
  PlaceTurtle(4.7f);
  W().Step(2);
  EXPECT_EQ(s->findTurtle->playCount, 2);
  EXPECT_EQ(Lines("World_5_1"), 1);

  // A Ptr turns false once its object is destroyed, so it can be tested after the removal, where a
  // raw pointer would dangle.
  Ptr<GameObject> ball = s->wrenchBall;
  Drop(ball.get());
  W().StepSeconds(1);
  EXPECT_FALSE(ball) << "the ball that hit it is removed";
  EXPECT_EQ(s->overlayOrder->sortingLayerName, "Platforms");
  EXPECT_FALSE(s->findTurtle->isPlaying());
  EXPECT_EQ(s->brokenBone->playCount, 1);
  EXPECT_EQ(s->animController->currentState(), "Dead");
  EXPECT_FALSE(TurtleController::isTurtleDead);
  EXPECT_FALSE(PlayerPrefs::HasKey(SKELTON_DESTROY)) << "an uncounted skeleton leaves no mark";
}

// The first counted skeleton leaves its own mark, 1 for Eight and 2 for Nine; the second finds the
// other's mark and unlocks ACH_11 without overwriting it.
TEST_F(Skeleton, BothCountedSkeletonsInEitherOrderUnlockTheAchievement) {
  struct Case {
    const char* first;
    const char* second;
    int markAfterFirst;
  };
  for (Case c : {Case{"Nine", "Eight", 2}, Case{"Eight", "Nine", 1}}) {
    SCOPED_TRACE(c.first);
    // The second case needs a world without the mark and the achievement left by the first.
    Fresh();
    json objs = At("Eight", 6, {{"CemeterySkeleton.isLevelEight", true}});
    // The skeletons stand 10 apart, so the turtle beside one does not set off the other.
    for (auto& o : At("Nine", 16, {{"CemeterySkeleton.isLevelNine", true}})) objs.push_back(o);
    Start(objs, -10);
    Smash(c.first);
    EXPECT_EQ(PlayerPrefs::GetInt(SKELTON_DESTROY), c.markAfterFirst);
    EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_11), 0);
    Smash(c.second);
    EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_11), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(SKELTON_DESTROY), c.markAfterFirst) << "the mark stays";
  }
}

// Eight unlocks on a mark of 2 and Nine on a mark of 1. A skeleton that finds its own mark gains
// nothing, and 7 or a stored 0 is left as it is: a 0 is not treated like a missing key.
TEST_F(Skeleton, TheMarkDecidesAloneAndOtherValuesCountForNothing) {
  struct Case {
    const char* field;
    int mark;  // -1: no key yet
    int markAfter;
    int claims;
  };
  for (Case c : {Case{"isLevelEight", 1, 1, 0}, Case{"isLevelNine", 2, 2, 0},
                 Case{"isLevelEight", 2, 2, 1}, Case{"isLevelNine", 1, 1, 1},
                 Case{"isLevelEight", 7, 7, 0}, Case{"isLevelNine", 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.field << " mark " << c.mark);
    Fresh();
    Start(At("Bones", 6, {{std::string("CemeterySkeleton.") + c.field, true}}), -10);
    // Written after Start, which shows that the mark is read when the skeleton is smashed, not
    // when the level begins.
    PlayerPrefs::SetInt(SKELTON_DESTROY, c.mark);
    Smash("Bones");
    EXPECT_EQ(PlayerPrefs::GetInt(SKELTON_DESTROY), c.markAfter);
    EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_11), c.claims);
  }
}

TEST_F(Skeleton, AfterTheTurtleDiesItHaulsItsBallUpAndAwayAndCannotBeSmashed) {
  json objs = At("Bones", 6, {{"CemeterySkeleton.isLevelNine", true}});
  // This skeleton is given no wrenchBall, so the frames after the turtle's death also run for one
  // that has nothing to haul.
  objs.push_back(Placed("CemeterySkeleton", "Bare", 12, 0.85f));
  Start(objs, -10);
  Ptr<GameObject> ball = Bones("Bones")->wrenchBall;
  float y0 = ball->transform.position().y;
  TurtleController::isTurtleDead = true;
  W().Step();
  double first = Now();
  // With the step above this makes ten frames, and 10 times 0.05 is the expected rise of 0.5.
  W().Step(9);
  EXPECT_NEAR(ball->transform.position().y - y0, 0.5f, 1e-3f) << "0.05 per frame";
  EXPECT_TRUE(ball->GetComponent<AudioSource>()->isPlaying());
  EXPECT_EQ(ball->GetComponent<AudioSource>()->playCount, 1) << "not restarted";
  double gone = StepUntil([&] { return !ball; }, 3);
  EXPECT_NEAR(gone - first, 1.5, 0.03) << "the first removal request decides";
  EXPECT_FALSE(PlayerPrefs::HasKey(SKELTON_DESTROY));

  // A dead turtle's skeleton is not smashed by a falling ball.
  W().BuildOne(WrenchBall("Late", 6, 2.9f));
  // The turtle never came near, so no grab enabled the head. Without this the ball could pass it
  // by, and the check would hold for the wrong reason.
  Obj("Bones")->GetComponent<CemeterySkeleton>()->skltnHead->SetEnabled(true);
  // The skeleton's own ball is gone by now, so the shared name finds the late one.
  Drop(Obj("Cemetery_WrenchBall"));
  W().StepSeconds(1);
  EXPECT_EQ(Bones("Bones")->brokenBone->playCount, 0);
  EXPECT_FALSE(PlayerPrefs::HasKey(SKELTON_DESTROY));
}

// ---- kicker ---------------------------------------------------------------------------------

TEST_F(Cactus, TheKickerBobsHalfASecondAtEachBumpAndSpeaksOnce) {
  // The turtle is left walking from x = 0, so that it bumps into the kicker at 2.5 by itself.
  Start(json::array({Placed("Kicker", "Kicker", 2.5f, 0.55f, {{"Kicker.subTitle", true}})}), 0,
        true);
  Kicker* k = Obj("Kicker")->GetComponent<Kicker>();
  double bump = StepUntil([&] { return k->anim->GetBool("upsanddown"); }, 3);
  ASSERT_GT(bump, 0);
  EXPECT_EQ(k->aud->playCount, 1);
  EXPECT_TRUE(k->turnOffSubTitleRepeat);
  double end = StepUntil([&] { return !k->anim->GetBool("upsanddown"); }, 1);
  EXPECT_NEAR(end - bump, 0.5, 0.02);
  EXPECT_EQ(Lines("World_7_3"), 1);

  // A second bump during a running sequence: the first one to end clears the flag.
  k->AnimController(0.5f);
  W().StepSeconds(0.3);
  k->AnimController(0.5f);
  W().StepSeconds(0.25);
  EXPECT_FALSE(k->anim->GetBool("upsanddown"));
  W().StepSeconds(1);
  EXPECT_EQ(Lines("World_7_3"), 1);
}

// ---- breakable tile -------------------------------------------------------------------------

class Tile : public Cactus {
 public:
  void StartTile(json set = json::object(), json extra = json::array()) {
    // The tile is added behind any extra objects, and the turtle starts 30 away from it so that it
    // touches the tile only when placed there.
    extra.push_back(Placed("BreakableTile", "Tile", 20, 1.5f, set));
    Start(extra, -10);
  }
  BreakableTitle* Handler() { return Obj("Tile")->GetComponent<BreakableTitle>(); }
  // The turtle dropped onto the tile, until the tile has cracked once more.
  void Land() {
    // Waiting for a higher count recognises a repeated landing too. It needs effect sounds on,
    // since the count does not rise without them.
    int before = Handler()->crackAudio->playCount;
    PlaceTurtle(20, 2.5f);
    StepUntil([&] { return Handler()->crackAudio->playCount > before; }, 2);
  }
};

TEST_F(Tile, BreaksAfterTheFirstLandingSpeaksAtEveryLandingAndUnlocks) {
  StartTile({{"BreakableTitle.breakSubTitle", true}, {"BreakableTitle.lastPlatform", true}});
  EXPECT_FALSE(Handler()->destroyAnim->activeSelf());
  Land();
  double landed = Now();
  EXPECT_TRUE(Handler()->destroyAnim->activeSelf());
  EXPECT_EQ(Handler()->crackAudio->playCount, 1);
  EXPECT_EQ(Lines("World_3_3"), 1);
  // Off the tile and back on: the line again; the break keeps its first start.
  PlaceTurtle(-10);
  W().StepSeconds(0.3);
  Land();
  EXPECT_EQ(Lines("World_3_3"), 2);
  EXPECT_EQ(Handler()->crackAudio->playCount, 2);
  PlaceTurtle(-10);  // it breaks even with the turtle gone
  // Timed from the first landing: had the second one restarted the break, the tile would go well
  // after 1.2 s.
  double gone = StepUntil([&] { return Obj("Tile") == nullptr; }, 2);
  EXPECT_NEAR(gone - landed, 1.2, 0.03);
  EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_07), 1);
}

// A listed name breaks the tile, an unlisted one does not, and an empty list admits no object.
TEST_F(Tile, OnlyTheNamedHeavyObjectsBreakItBesidesTheTurtle) {
  struct Case {
    json names;
    std::string dropped;
    bool breaks;
  };
  for (const Case& c :
       {Case{json::array({"Stone", "Box"}), "Box", true},
        Case{json::array({"Stone"}), "Box", false}, Case{json::array(), "Box", false}}) {
    SCOPED_TRACE(c.names.dump() + " " + c.dropped);
    Fresh();
    json heavy = {{"name", c.dropped},
                  {"position", {20, 2.5}},
                  {"components",
                   {{{"type", "Rigidbody2D"}, {"mass", 3}},
                    {{"type", "BoxCollider2D"}, {"size", {0.4, 0.4}}}}}};
    StartTile({{"BreakableTitle.objectNames", c.names}}, json::array({heavy}));
    // Covers the fall from 2.5 onto the tile and the 1.2 s the break takes.
    W().StepSeconds(2.5);
    EXPECT_EQ(Obj("Tile") == nullptr, c.breaks);
    // Handler looks the tile up, so it may be used only in the cases where the tile is still
    // there.
    if (!c.breaks) {
      EXPECT_FALSE(Handler()->isStrongThingOn);
    }
    EXPECT_EQ(Lines("World_3_3"), 0);
    EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_07), 0);
  }
}

TEST_F(Tile, WithEffectSoundsOffEverythingIsSilentButWorksTheSame) {
  StartTile();
  // A value of 1 turns effect sounds off. It is set after the start, so the tile must consult it
  // at the landing.
  PlayerPrefs::SetInt(AppManager::FX_SOUND, 1);
  PlaceTurtle(20, 2.5f);
  // Land cannot be used here because it waits for the crack sound, so the landing is recognised by
  // isTurtleOn.
  StepUntil([&] { return Handler()->isTurtleOn; }, 2);
  EXPECT_EQ(Handler()->crackAudio->playCount, 0);
  W().StepSeconds(1.3);
  EXPECT_EQ(Obj("Tile"), nullptr);
}

}  // namespace
