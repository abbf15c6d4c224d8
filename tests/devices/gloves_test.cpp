// The kick glove and the wrench ball, placed from their templates the way a level places them.
#include <cmath>
#include <functional>

#include "core/app_manager.h"
#include "devices/gloves_world.h"
#include "platform/render.h"
#include "platform/settings.h"

using nlohmann::json;

namespace {

constexpr double kFrame = 1.0 / 60.0;

json GloveLayout(json set = json::object()) {
  set["Glove:KickGlove.starKickForce"] = 300;
  set["Glove:KickGlove.palyerKickForce"] = 150;
  return json::array({{{"template", "KickGlove"}, {"name", "KickGlove"}, {"set", set}}});
}

json WrenchLayout(json set = json::object()) {
  return json::array(
      {{{"template", "WrenchBall"}, {"name", "WrenchBall"}, {"position", {0, 4}}, {"set", set}}});
}

}  // namespace

class Gloves : public GlovesWorld {
 public:
  void TapGlove() { w->Tap(Get<Collider2D>("Glove").boundsCenter()); }
  void TapWrench() { w->Tap(Get<Collider2D>("WrenchBall").boundsCenter()); }
};

// Every tappable device of these families reacts to hover and taps only while the game runs and
// the level is not over; with effect sounds off it still acts, silently.
TEST_F(Gloves, ReactOnlyWhileTheGameRuns) {
  struct DeviceCase {
    const char* target;  // the object whose collider is tapped
    std::function<json()> layout;
    std::function<bool(Gloves&)> acted;
    bool hasSound;
  };
  const DeviceCase devices[] = {
      {"Glove", [] { return GloveLayout(); },
       [](Gloves& g) { return g.Get<KickGlove>("Glove").kicking(); }, true},
      {"WrenchBall", [] { return WrenchLayout(); },
       [](Gloves& g) { return g.Get<WrenchBallHandler>("WrenchBall").breaking(); }, false},
      {"FrozenStar",
       [] {
         return json::array({{{"template", "FrozenStar"}, {"name", "FrozenStar"}}});
       },
       [](Gloves& g) { return g.Get<FrozenStar>("FrozenStar").taps() == 1; }, true},
  };
  enum class Condition { Running, Paused, Finished, EffectsOff };
  for (const auto& device : devices) {
    for (Condition c :
         {Condition::Running, Condition::Paused, Condition::Finished, Condition::EffectsOff}) {
      SCOPED_TRACE(std::string(device.target) + " condition " + std::to_string(int(c)));
      Fresh();
      Start(device.layout());
      if (c == Condition::Paused) Time::SetTimeScale(0);
      if (c == Condition::Finished) LevelFinishHandler::levelFinished = true;
      if (c == Condition::EffectsOff) PlayerPrefs::SetInt(AppManager::FX_SOUND, 1);
      const bool reacts = c == Condition::Running || c == Condition::EffectsOff;

      const Vec2 centre = Get<Collider2D>(device.target).boundsCenter();
      w->PointerAt(centre);
      w->Step();
      EXPECT_EQ(Cursor::current(), reacts ? "cursor_thumbs_up" : "cursor_base");
      w->Tap(centre);
      EXPECT_EQ(device.acted(*this), reacts);
      if (device.hasSound) {
        EXPECT_EQ(Sounds(device.target), c == Condition::Running ? 1 : 0);
      }
    }
  }
}

// A body launched at the glove after a tap (or without one) is shoved only when its contact
// starts inside the 0.2 s window, by the force for its tag along hitDirection; the body has mass
// 1, so one step of force F changes its speed by F x 0.02.
TEST_F(Gloves, GloveShovesWhatStartsTouchingItInsideTheKickWindow) {
  struct Case {
    const char* what;
    const char* tag;
    bool tap;
    double waitAfterTap;
    json direction;  // null: the glove's own default
    Vec2 expected;   // the body's velocity once the contact is over
  };
  const Case cases[] = {
      {"star inside the window", "Stars", true, 0, nullptr, {6, 0}},
      {"star without a tap", "Stars", false, 0, nullptr, {0, 0}},
      {"star after the window", "Stars", true, 0.3, nullptr, {0, 0}},
      {"turtle inside the window", "Player", true, 0, nullptr, {3, 0}},
      {"other body inside the window", "Untagged", true, 0, nullptr, {0, 0}},
      {"star with a level direction", "Stars", true, 0, json::array({0, 1}), {0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    json set = json::object();
    if (!c.direction.is_null()) set["Glove:KickGlove.hitDirection"] = c.direction;
    json layout = GloveLayout(set);
    layout.push_back(LooseBody("Body", c.tag, {3.2f, 0}));
    Start(layout);
    if (c.tap) TapGlove();
    w->StepSeconds(c.waitAfterTap);
    auto* body = Find("Body")->GetComponent<Rigidbody2D>();
    body->SetVelocity({-15, 0});
    w->StepSeconds(0.15);
    const Vec2 v = body->velocity();
    EXPECT_NEAR(v.x, c.expected.x, 1.0);
    EXPECT_NEAR(v.y, c.expected.y, 1.0);
  }
}

// Each tap opens the window and schedules its close, but a second tap inside the window does
// not stretch it: the first close still ends it 0.2 s after the first tap.
TEST_F(Gloves, ASecondTapDoesNotStretchTheKickWindow) {
  Start(GloveLayout());
  auto& glove = Get<KickGlove>("Glove");
  auto& anim = Get<Animator>("KickGlove");
  EXPECT_FALSE(anim.enabled());
  TapGlove();  // two frames
  EXPECT_TRUE(glove.kicking());
  EXPECT_TRUE(anim.enabled());
  w->StepSeconds(0.1 - 2 * kFrame);
  TapGlove();  // at 0.1 s
  w->StepSeconds(0.2 - 0.1 - 4 * kFrame);
  EXPECT_TRUE(glove.kicking());
  w->StepSeconds(3 * kFrame);  // past 0.2 s after the first tap
  EXPECT_FALSE(glove.kicking());
  w->StepSeconds(0.2);
  EXPECT_FALSE(glove.kicking());
  EXPECT_TRUE(anim.enabled());  // stays on after the first tap
  EXPECT_EQ(Sounds("Glove"), 2);
}

// The pivot swings linearly between +d and -d, `speed` seconds each way. It never rests at -d
// (the return starts in the same frame) and shows +d for exactly one frame.
TEST_F(Gloves, PivotSwingsBetweenItsEndsAtItsSpeed) {
  struct Case {
    float d, speed;
  };
  for (const Case& c : {Case{50, 3}, Case{20, 1}}) {
    SCOPED_TRACE(c.d);
    Fresh();
    Start(WrenchLayout({{"WrenchBallHandler.wrenchBallRotDist", c.d},
                        {"WrenchBallHandler.speed", c.speed}}));  // one frame has swung already
    auto& pivot = Get<WrenchBallHandler>("WrenchBall");
    int frames = 1, turnDown = 0, turnUp = 0, atTop = 0;
    float lowest = c.d;
    while (frames < 3 * c.speed * 60 && !turnUp) {
      const bool down = pivot.swingingDown();
      w->Step();
      ++frames;
      lowest = std::min(lowest, pivot.angle());
      if (pivot.angle() == c.d) ++atTop;
      EXPECT_EQ(Find("WrenchBall")->transform.rotation(), pivot.angle());
      if (down && !pivot.swingingDown()) turnDown = frames;
      if (!down && pivot.swingingDown()) turnUp = frames;
    }
    EXPECT_NEAR(turnDown * kFrame, c.speed, 1.01 * kFrame);
    EXPECT_NEAR((turnUp - turnDown) * kFrame, c.speed, 1.01 * kFrame);
    EXPECT_GT(lowest, -c.d);
    EXPECT_EQ(atTop, 1);
  }
}

// Wrench balls of a level share one swing progress: each adds its own step every frame, so with
// two of them the one updated last reaches -d after half the time.
TEST_F(Gloves, TwoWrenchBallsShareTheirSwingProgress) {
  json layout = json::array();
  for (int i = 0; i < 2; ++i)
    layout.push_back({{"template", "WrenchBall"},
                      {"name", "Ball" + std::to_string(i)},
                      {"position", {3 * i, 4}}});
  Start(layout);
  EXPECT_FLOAT_EQ(WrenchBallHandler::t, 2 * kFrame / 3);
  auto& last = Get<WrenchBallHandler>("Ball1");
  int frames = 1;
  while (last.swingingDown() && frames < 400) {
    w->Step();
    ++frames;
  }
  EXPECT_NEAR(frames * kFrame, 1.5, 1.01 * kFrame);
}

// A tap releases the ball at once (dynamic, still hanging from the swinging pivot), detaches it
// from 0.5 s on, and about 0.9 s after the tap the faded links and the pivot are gone while the
// ball stays. The tap is silent and a second tap changes nothing.
TEST_F(Gloves, BrokenChainReleasesTheBallAndRemovesThePivotOnce) {
  Start(WrenchLayout());
  auto& pivot = Get<WrenchBallHandler>("WrenchBall");
  GameObject* ball = Find("Ball");
  auto* body = ball->GetComponent<Rigidbody2D>();
  EXPECT_EQ(body->bodyType, BodyType::Kinematic);

  TapWrench();
  EXPECT_TRUE(pivot.breaking());
  EXPECT_EQ(body->bodyType, BodyType::Dynamic);
  EXPECT_EQ(ball->parent, Find("WrenchBall"));
  w->StepSeconds(0.3);
  TapWrench();  // ignored: the fade goes on from where it is
  const float faded = pivot.opacity();
  EXPECT_LT(faded, 0.7f);
  EXPECT_EQ(Get<SpriteRenderer>("Link1").color, (Color{1, 1, 1, faded}));
  EXPECT_EQ(Get<SpriteRenderer>("Link4").color, (Color{1, 1, 1, faded}));
  EXPECT_EQ(ball->parent, Find("WrenchBall"));
  EXPECT_LT(pivot.sinceBreak(), 0.5f);

  w->StepSeconds(0.5 - 0.3);  // 0.5 s after the first tap
  EXPECT_EQ(ball->parent, nullptr);
  EXPECT_TRUE(Find("WrenchBall"));
  w->StepSeconds(0.35);  // 0.9 s
  EXPECT_EQ(Find("WrenchBall"), nullptr);
  EXPECT_EQ(Find("Link1"), nullptr);
  EXPECT_EQ(Find("Link4"), nullptr);
  ASSERT_EQ(Find("Ball"), ball);
  EXPECT_EQ(Cursor::current(), "cursor_base");
  const float y = ball->transform.position().y;
  w->StepSeconds(0.3);
  EXPECT_LT(ball->transform.position().y, y - 0.2f);  // a free body now
}

// Without a swing (to watch the ball alone): with needForce the loose ball is pushed along +x on
// every frame from 0.5 s on, without it it only drops. With no chain links the ball is released
// and detached as usual, but the pivot stays for good and the push never ends.
TEST_F(Gloves, LooseBallIsPushedOnlyWithNeedForce) {
  struct Case {
    bool needForce;
    bool links;
  };
  for (const Case& c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(std::string(c.needForce ? "push" : "no push") + (c.links ? "" : ", no links"));
    Fresh();
    json set = {{"WrenchBallHandler.isRotatable", false},
                {"WrenchBallHandler.needForce", c.needForce}};
    if (!c.links) set["WrenchBallHandler.chains"] = json::array();
    Start(WrenchLayout(set));
    auto* body = Find("Ball")->GetComponent<Rigidbody2D>();
    TapWrench();
    w->StepSeconds(0.45);
    EXPECT_NEAR(body->velocity().x, 0, 1e-4);  // no push before 0.5 s
    w->StepSeconds(0.5);  // about 1 s after the tap: the links are gone, if there were any
    EXPECT_EQ(Find("Ball")->parent, nullptr);
    EXPECT_EQ(Find("WrenchBall") != nullptr, !c.links);
    const float early = body->velocity().x;
    w->StepSeconds(1);
    const float late = body->velocity().x;
    if (!c.needForce) {
      EXPECT_NEAR(late, 0, 1e-4);
    } else if (c.links) {
      EXPECT_GT(early, 0.0f);
      EXPECT_NEAR(late, early, 1e-4);  // the push ended with the pivot
    } else {
      EXPECT_GT(late, early + 0.5f);  // 3 units of force a frame, mass 5
      EXPECT_TRUE(Get<WrenchBallHandler>("WrenchBall").breaking());
    }
  }
}

TEST_F(Gloves, UnbreakableWrenchBallIgnoresTaps) {
  Start(WrenchLayout({{"WrenchBallHandler.isBreakable", false}}));
  TapWrench();
  w->StepSeconds(2);
  EXPECT_FALSE(Get<WrenchBallHandler>("WrenchBall").breaking());
  EXPECT_EQ(Get<Rigidbody2D>("Ball").bodyType, BodyType::Kinematic);
  EXPECT_EQ(Find("Ball")->parent, Find("WrenchBall"));
  EXPECT_EQ(Get<SpriteRenderer>("Link1").color, Color::White());
}
