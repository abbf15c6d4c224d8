// The frog, the frozen star and the magnifying glass with its remote, placed from their
// templates; the glass scenes come from tests/fixtures/gloves/.
#include <fstream>
#include <functional>

#include "devices/gloves_world.h"
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/render.h"

using nlohmann::json;

namespace {

constexpr double kFrame = 1.0 / 60.0;

json Fixture(const std::string& name) {
  std::ifstream in(std::string(SHELLWALK_TEST_FIXTURES) + "/gloves/" + name);
  EXPECT_TRUE(in) << name;
  return json::parse(in);
}

// A frog at (-3, 0) whose tongue rests at (0.35, 0) in its mouth's space and shoots to
// (2.85, 0) there, 2.5 units away, in 1 / 1.5 s; and a rock to press on.
json FrogLayout() {
  return json::array({{{"template", "Frog"}, {"name", "Frog"}, {"position", {-3, 0}}},
                      {{"name", "Rock"},
                       {"position", {3, 0}},
                       {"components", {{{"type", "BoxCollider2D"}, {"size", {1, 1}}}}}}});
}

}  // namespace

class FrogAndGlass : public GlovesWorld {
 public:
  FrogBehaviour& Frog() { return Get<FrogBehaviour>("Frog"); }
  Vec3 Tip() { return Find("Tongue")->transform.localPosition(); }
  bool OnTouch() { return Get<Animator>("Frog").GetBool("onTouch"); }
  void PressAt(Vec2 world) {
    w->Press(world);
    w->Step();
    w->Release(world);
    w->Step();
  }
  void PressFrog() { PressAt({-3, 0}); }
  // Steps until the shot is over; returns the game seconds it took.
  double FinishShot() {
    int frames = 0;
    while (Frog().shooting() && frames < 600) {
      w->Step();
      ++frames;
    }
    return frames * kFrame;
  }
};

// The tongue flies out in 1 / speed s with "onTouch" on and the sound playing, is back at rest at
// once, and the drawn line's point 1 follows the tip all the way.
TEST_F(FrogAndGlass, FrogShootsItsTongueToTheTargetAndBack) {
  Start(FrogLayout());
  EXPECT_EQ(Tip(), (Vec3{0.35f, 0, 0}));
  PressFrog();  // two frames of the shot
  ASSERT_TRUE(Frog().shooting());
  EXPECT_TRUE(OnTouch());
  EXPECT_EQ(Get<Animator>("Frog").currentState(), "Shoot");
  EXPECT_GE(Sounds("Frog"), 1);
  w->StepSeconds(0.3);
  const float expected = 0.35f + 2.5f * static_cast<float>(1.5 * (0.3 + 2 * kFrame));
  EXPECT_NEAR(Tip().x, expected, 1e-3);
  EXPECT_EQ(Tip().y, 0.0f);
  EXPECT_EQ(Get<LineRenderer>("Mouth").GetPosition(1), Tip());
  EXPECT_EQ(Get<LineRenderer>("Mouth").GetPosition(0), (Vec3{0.35f, 0, 0}));

  const double total = 0.3 + 2 * kFrame + FinishShot();
  EXPECT_NEAR(total, 1 / 1.5, 1.01 * kFrame);
  EXPECT_EQ(Tip(), (Vec3{0.35f, 0, 0}));
  EXPECT_FALSE(OnTouch());
  EXPECT_EQ(Frog().progress(), 0.0f);
  EXPECT_EQ(Get<LineRenderer>("Mouth").GetPosition(1), Tip());
}

// What lies under a press decides: empty space halts the shot where it is ("onTouch" stays on),
// another collider changes nothing, and the next press on the frog finishes the shot from where
// it stopped.
TEST_F(FrogAndGlass, APressOnEmptySpaceHaltsTheShotUntilTheFrogIsPressedAgain) {
  Start(FrogLayout());
  PressFrog();
  w->StepSeconds(0.2);
  PressAt({3, 0});  // the rock
  EXPECT_TRUE(Frog().shooting());
  PressAt({0, 4});  // nothing there
  EXPECT_FALSE(Frog().shooting());
  const Vec3 halted = Tip();
  EXPECT_GT(halted.x, 0.35f);
  w->StepSeconds(1);
  EXPECT_EQ(Tip(), halted);
  EXPECT_TRUE(OnTouch());

  PressFrog();
  const double rest = FinishShot() + 2 * kFrame;
  EXPECT_NEAR(rest, (2.85f - halted.x) / 2.5f / 1.5f, 1.01 * kFrame);
  EXPECT_EQ(Tip(), (Vec3{0.35f, 0, 0}));
}

// The press has no game-running test: pressed while paused the frog is set to shoot, and the
// tongue moves once the game runs. A new touch counts as a press too.
TEST_F(FrogAndGlass, FrogPressedWhilePausedShootsOnceTheGameRuns) {
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "mouse");
    Fresh();
    Start(FrogLayout());
    Time::SetTimeScale(0);
    if (touch) {
      const Vec3 screen = Camera::main()->WorldToScreenPoint({-3, 0, 0});
      w->engine().input->Queue({RawInputEvent::TouchDown, {screen.x, screen.y}, 0, 1, ""});
      w->Step();
      w->engine().input->Queue({RawInputEvent::TouchUp, {screen.x, screen.y}, 0, 1, ""});
      w->Step();
    } else {
      PressFrog();
    }
    EXPECT_TRUE(Frog().shooting());
    w->StepSeconds(1);
    EXPECT_EQ(Tip(), (Vec3{0.35f, 0, 0}));
    Time::SetTimeScale(1);
    EXPECT_NEAR(FinishShot(), 1 / 1.5, 1.01 * kFrame);
  }
}

// Each tap lowers the ice's opacity by 50 of 255; two taps leave the star frozen; the third frees
// it under the ice's parent and the ice goes 0.3 s later; a fourth tap within that time only dims
// the ice further.
TEST_F(FrogAndGlass, IceFreesItsStarOnTheThirdTap) {
  Start(json::array(
      {{{"name", "Level"}, {"children", {{{"template", "FrozenStar"}, {"name", "FrozenStar"}}}}}}));
  GameObject* ice = Find("FrozenStar");
  GameObject* star = Find("Star");
  auto* body = star->GetComponent<Rigidbody2D>();
  auto frozen = [&] {
    return body->bodyType == BodyType::Kinematic && !body->simulated &&
           !star->GetComponent<CircleCollider2D>()->enabled() &&
           !star->GetComponent<Animator>()->enabled() && star->parent == ice;
  };
  auto opacity = [&] { return ice->GetComponent<SpriteRenderer>()->color.a; };
  EXPECT_TRUE(frozen());
  EXPECT_EQ(opacity(), 1.0f);

  w->Tap("FrozenStar");
  EXPECT_FLOAT_EQ(opacity(), 205 / 255.0f);
  EXPECT_TRUE(Get<ParticleSystem>("IceShards").isPlaying());
  w->Tap("FrozenStar");
  EXPECT_FLOAT_EQ(opacity(), 155 / 255.0f);
  w->StepSeconds(1);
  EXPECT_TRUE(frozen());
  EXPECT_FLOAT_EQ(star->transform.position().y, 0.0f);

  w->Tap("FrozenStar");  // the third
  EXPECT_FLOAT_EQ(opacity(), 105 / 255.0f);
  EXPECT_EQ(body->bodyType, BodyType::Dynamic);
  EXPECT_TRUE(body->simulated);
  EXPECT_TRUE(star->GetComponent<CircleCollider2D>()->enabled());
  EXPECT_TRUE(star->GetComponent<Animator>()->enabled());
  EXPECT_EQ(star->parent, Find("Level"));
  w->Tap("FrozenStar");  // a fourth, within 0.3 s
  EXPECT_FLOAT_EQ(opacity(), 55 / 255.0f);
  EXPECT_EQ(Get<FrozenStar>("FrozenStar").taps(), 4);
  EXPECT_EQ(Sounds("FrozenStar"), 4);
  EXPECT_EQ(star->parent, Find("Level"));

  w->StepSeconds(0.2);
  EXPECT_TRUE(Find("FrozenStar"));
  w->StepSeconds(4 * kFrame);  // just past 0.3 s after the third tap
  EXPECT_EQ(Find("FrozenStar"), nullptr);
  ASSERT_EQ(Find("Star"), star);
  EXPECT_LT(star->transform.position().y, -0.1f);  // falling
  EXPECT_EQ(Cursor::current(), "cursor_base");
}

// Each leg takes `speed` seconds (5 s here). At posB the return starts in the same frame; at
// posA the glass shows posA for that frame before it sets out again.
TEST_F(FrogAndGlass, GlassTravelsBetweenItsMarkers) {
  Start(json::array({{{"template", "FlyingMagGlass"}, {"name", "FlyingMagGlass"}}}));
  Transform& glass = Find("Glass")->transform;
  const float a = -2, b = 2;  // the markers' local x
  int frames = 1, atB = 0, atA = 0;
  while (frames < 700 && !atA) {
    const bool towardsB = FlyingMagGlass::trigger;
    w->Step();
    ++frames;
    if (towardsB && !FlyingMagGlass::trigger) {
      atB = frames;
      EXPECT_LT(glass.localPosition().x, b);  // already on its way back
      EXPECT_GT(glass.localPosition().x, b - 0.02f);
    }
    if (!towardsB && FlyingMagGlass::trigger) {
      atA = frames;
      EXPECT_NEAR(glass.localPosition().x, a, 1e-5);
    }
    EXPECT_EQ(glass.localPosition().y, 3.0f);
  }
  EXPECT_NEAR(atB * kFrame, 5, 1.01 * kFrame);
  EXPECT_NEAR((atA - atB) * kFrame, 5, 1.01 * kFrame);
  w->Step();
  EXPECT_GT(glass.localPosition().x, a);
}

// Moving or not, the ray goes straight down every frame: its line and the hot spot end on what
// lies below at once, and over empty space at the world origin. The spot itself (layer 2) does
// not stop the ray.
TEST_F(FrogAndGlass, SunRayEndsOnWhatLiesBelowEveryFrame) {
  Start(Fixture("glass_over_ground.json"));
  const Vec3 from = Find("SunRay")->transform.position();
  Transform& spot = Find("SunSpot")->transform;
  auto& line = Get<LineRenderer>("SunRay");
  auto expectEnd = [&](float y) {
    EXPECT_NEAR(spot.position().x, from.x, 1e-4);
    EXPECT_NEAR(spot.position().y, y, 1e-4);
    EXPECT_EQ(line.GetPosition(0), from);
    EXPECT_EQ(line.GetPosition(1), spot.position());
  };
  w->StepSeconds(0.5);
  expectEnd(-0.5f);                                                  // the ground's top
  EXPECT_EQ(Find("Glass")->transform.position(), (Vec3{-2, 4, 0}));  // switched off

  Find("Crate")->transform.SetPosition({from.x, 1, 0});
  w->Step();
  expectEnd(1.5f);  // the crate's top
  Find("Crate")->transform.SetPosition({8, 1, 0});
  w->Step();
  expectEnd(-0.5f);

  w->engine().Destroy(Find("Ground"));
  w->Step(2);
  EXPECT_EQ(spot.position(), (Vec3{0, 0, 0}));
  EXPECT_EQ(line.GetPosition(1), (Vec3{0, 0, 0}));
}

// The signal is set at the start with one mapping (travelling: red) and on each switch with the
// other (travelling: green). The turtle walking in switches the glass; something harmful wrecks
// the remote for good.
TEST_F(FrogAndGlass, RemoteSwitchesTheGlassUntilItIsWrecked) {
  Start(Fixture("glass_and_remote.json"));
  auto& glass = Get<FlyingMagGlass>("FlyingMagGlass");
  auto& remote = Get<FlyingMagGlassRemote>("GlassRemote");
  auto& signal = Get<SpriteRenderer>("Signal");
  GameObject* turtle = Find("TurtleCol");
  auto walkIn = [&] {
    turtle->transform.SetPosition({4, -2, 0});
    w->StepSeconds(0.1);
    turtle->transform.SetPosition({4, 4, 0});
    w->StepSeconds(0.1);
  };
  EXPECT_TRUE(glass.flyOrStop);
  EXPECT_EQ(signal.color, remote.red);
  EXPECT_FALSE(Find("Sparks"));  // hidden

  walkIn();
  EXPECT_FALSE(glass.flyOrStop);
  EXPECT_EQ(signal.color, remote.red);
  EXPECT_EQ(Sounds("GlassRemote"), 1);
  walkIn();
  EXPECT_TRUE(glass.flyOrStop);
  EXPECT_EQ(signal.color, remote.green);

  Find("HotCoal")->transform.SetPosition({4, -2, 0});
  w->StepSeconds(0.1);
  EXPECT_EQ(Get<SpriteRenderer>("GlassRemote").sprite.name, "glass_remote_broken");
  EXPECT_FALSE(Get<BoxCollider2D>("GlassRemote").enabled());
  EXPECT_FALSE(signal.enabled());
  ASSERT_TRUE(Find("Sparks"));
  EXPECT_EQ(Sounds("Sparks"), 1);
  walkIn();
  EXPECT_TRUE(glass.flyOrStop);
  EXPECT_EQ(signal.color, remote.green);
}

TEST_F(FrogAndGlass, RemoteOfAStandingGlassStartsGreen) {
  json scene = Fixture("glass_and_remote.json");
  scene["objects"][0]["set"]["FlyingMagGlass.flyOrStop"] = false;
  Start(scene);
  EXPECT_EQ(Get<SpriteRenderer>("Signal").color, Get<FlyingMagGlassRemote>("GlassRemote").green);
}

// The voiced lines of these devices come at their fixed delays of game time, localized where
// they have a key.
TEST_F(FrogAndGlass, LinesPlayAtTheirDelays) {
  struct Case {
    const char* templ;
    const char* flag;
    double delay;
    const char* clip;
    const char* text;
  };
  const Case cases[] = {
      {"WrenchBall", "WrenchBallHandler.subTitleForWrenchBall", 2, "World_3_2",
       "That wrecking ball could smash a way through."},
      {"WrenchBall", "WrenchBallHandler.subTitleforEighthLevel", 2, "World_5_8",
       "I've to choose the correct path."},
      {"FlyingMagGlass", "FlyingMagGlass.subTitle", 1.5, "World_7_1",
       "The sun is burning hot here."},
      {"FrozenStar", "FrozenStar.subTitle", 4, "World_8_2", "Oh no, not you too, little star!"},
      {"FrozenStar", "FrozenStar.subTitleForStar", 1.5, "World_8_7",
       "I must find a way to reach that star."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    Fresh();
    Start(
        json::array({{{"name", "LocalizationManager"},
                      {"components",
                       {{{"type", "LocalizationManager"}, {"englishData", "lang/English.json"}}}}},
                     {{"template", c.templ}, {"set", {{c.flag, true}}}}}));
    Time::SetTimeScale(0);  // a pause holds the delay back
    w->StepSeconds(2);
    Time::SetTimeScale(1);
    w->StepSeconds(c.delay - 3 * kFrame);
    EXPECT_EQ(Lines(c.clip), 0);
    w->StepSeconds(3 * kFrame);
    EXPECT_EQ(Lines(c.clip), 1);
    EXPECT_EQ(LineText(c.clip), c.text);
  }
}
