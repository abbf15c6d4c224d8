// Spider webs and web catchers, placed from their templates the way a level places them: cutting
// by a held or sliding pointer (mouse and touch), stars held and released, the catcher's taps,
// its remark and its bypass.
#include "devices/webs.h"
#include "devices/device_stage.h"

#include <fstream>
#include <functional>

#include "app/run_harness.h"
#include "core/app_manager.h"
#include "devices/flippers.h"
#include "level/result_panel.h"
#include "platform/animation.h"
#include "platform/events.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "support/harness.h"

using nlohmann::json;

namespace {

constexpr double kFrame = 1.0 / 60.0;

const json kCamera = StageCamera(5);

const json kManager = StageManager();

// A star that falls: the Star template with a dynamic body and an animator.
json FallingStar(const std::string& id, Vec2 at) {
  return {{"template", "Star"},
          {"id", id},
          {"name", id},
          {"position", {at.x, at.y}},
          {"components", {{{"type", "Rigidbody2D"}}, {{"type", "Animator"}}}}};
}

json Web(const std::string& name, Vec2 at) {
  return {{"template", "SpiderWeb"}, {"name", name}, {"position", {at.x, at.y}}};
}

// A catcher at (0, 3); its platform starts 4 below it, at world y -1.
json Catcher(json set = json::object()) {
  set["SpiderWebCatcher.star"] = {{"ref", "star"}};
  return json::array({{{"template", "SpiderWebCatcher"}, {"position", {0, 3}}, {"set", set}},
                      FallingStar("star", {0.3f, -1})});
}

class Webs : public ::testing::Test {
 public:
  void SetUp() override { Fresh(); }
  void TearDown() override { LevelFinishHandler::levelFinished = false; }

  void Fresh() {
    w.reset();
    LevelFinishHandler::levelFinished = false;
    w = std::make_unique<TestWorld>();
    RegisterSpiderWebs(w->engine().registry);
  }
  void Start(json objects) {
    objects.push_back(kCamera);
    objects.push_back(kManager);
    w->Build(objects);
    w->Step();
  }
  template <class T>
  T& Get(const std::string& name) {
    GameObject* o = w->Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o->GetComponent<T>();
  }
  // Any object of that name, active or not.
  GameObject* Any(const std::string& name) {
    for (auto& o : w->engine().objects())
      if (o->name == name && o->Alive() && !o->isTemplate) return o.get();
    return nullptr;
  }
  int Sounds(const std::string& name) { return Get<AudioSource>(name).playCount; }
  int Lines(const std::string& clip) {
    int n = 0;
    for (auto& e : w->engine().events->events)
      if (e["type"] == "subtitle" && e["clip"] == clip) ++n;
    return n;
  }
  Vec2 Screen(Vec2 world) {
    Vec3 s = Camera::main()->WorldToScreenPoint({world.x, world.y, 0});
    return {s.x, s.y};
  }
  void Touch(RawInputEvent::Kind kind, Vec2 world) {
    RawInputEvent e{};
    e.kind = kind;
    e.position = Screen(world);
    w->engine().input->Queue(e);
  }
  // Steps until done() holds; the number of frames it took, or -1.
  int FramesUntil(const std::function<bool()>& done, int maxFrames = 600) {
    for (int f = 1; f <= maxFrames; ++f) {
      w->Step();
      if (done()) return f;
    }
    return -1;
  }

  std::unique_ptr<TestWorld> w;
};

// Holding the pointer still on the web, or sliding it on from elsewhere, with the mouse or a
// finger, cuts the web; the sound restarts on every frame the pointer stays, and the web goes
// on the first frame its alpha is at most 0.1, about 0.9 s later.
TEST_F(Webs, AHeldOrSlidingPointerCutsTheWeb) {
  struct Case {
    const char* what;
    bool touch;
    bool slide;
  };
  for (const Case& c : {Case{"mouse held", false, false}, Case{"mouse slid on", false, true},
                        Case{"finger held", true, false}, Case{"finger slid on", true, true}}) {
    SCOPED_TRACE(c.what);
    Fresh();
    Start(json::array({Web("Web", {0, 0})}));
    auto& web = Get<SpiderWeb>("Web");
    auto* platform = w->Find("Web")->GetComponents<BoxCollider2D>()[1];
    const Vec2 start = c.slide ? Vec2{4, 0} : Vec2{0, 0};
    if (c.touch)
      Touch(RawInputEvent::TouchDown, start);
    else
      w->Press(start);
    w->Step();
    if (c.slide) {
      EXPECT_FALSE(web.cut()) << "the pointer is held beside the web";
      for (float x = 3.5f; x >= 0; x -= 0.5f) {
        if (c.touch)
          Touch(RawInputEvent::TouchMove, {x, 0});
        else
          w->PointerAt({x, 0});
        w->Step();
      }
    }
    ASSERT_TRUE(web.cut());
    EXPECT_FALSE(platform->enabled());
    const int sounds = Sounds("Web");
    w->Step(5);  // held still: the sound starts again each frame
    EXPECT_EQ(Sounds("Web"), sounds + 5);
    const int frames = FramesUntil([&] { return w->Find("Web") == nullptr; });
    EXPECT_NEAR((frames + 5) * kFrame, 0.9, 4 * kFrame);
    EXPECT_EQ(Cursor::current(), "cursor_base");
  }
}

TEST_F(Webs, HoverWithoutAHeldPointerOrAPressBesideTheWebCutsNothing) {
  Start(json::array({Web("Web", {0, 0})}));
  w->PointerAt({0, 0});
  w->Step(3);
  EXPECT_EQ(Cursor::current(), "cursor_thumbs_up");
  w->Press({3, 0});
  w->Step(3);
  EXPECT_FALSE(Get<SpiderWeb>("Web").cut());
  EXPECT_EQ(Sounds("Web"), 0);
}

TEST_F(Webs, APausedOrFinishedLevelKeepsItsWebs) {
  for (bool paused : {true, false}) {
    SCOPED_TRACE(paused ? "paused" : "finished");
    Fresh();
    Start(json::array({Web("Web", {0, 0})}));
    if (paused)
      Time::SetTimeScale(0);
    else
      LevelFinishHandler::levelFinished = true;
    w->Press({0, 0});
    w->Step(30);
    EXPECT_FALSE(Get<SpiderWeb>("Web").cut());
    EXPECT_TRUE(w->Find("Web")->GetComponents<BoxCollider2D>()[1]->enabled());
    EXPECT_EQ(Sounds("Web"), 0);
  }
}

TEST_F(Webs, WebsWithTheSameNameAreCutTogether) {
  Start(json::array({Web("Web", {-3, 0}), Web("Web", {3, 0}), Web("Other", {0, 0})}));
  std::vector<SpiderWeb*> named;
  for (auto& o : w->engine().objects())
    if (o->name == "Web") named.push_back(o->GetComponent<SpiderWeb>());
  ASSERT_EQ(named.size(), 2u);
  w->Press({3, 0});
  w->Step();
  EXPECT_TRUE(named[0]->cut());
  EXPECT_TRUE(named[1]->cut());
  EXPECT_FALSE(Get<SpiderWeb>("Other").cut());
}

// A star falling into the web hangs still with its animation frozen; cut, it falls and animates
// again at once, long before the web has faded.
TEST_F(Webs, AStarHangsInTheWebUntilItIsCut) {
  Start(json::array({Web("Web", {0, 0}), FallingStar("Star", {0, 2.5f})}));
  auto* star = w->Find("Star");
  auto* body = star->GetComponent<Rigidbody2D>();
  auto* animator = star->GetComponent<Animator>();
  w->StepSeconds(1);
  EXPECT_EQ(Get<SpiderWeb>("Web").caughtStar(), star);
  EXPECT_FALSE(body->simulated);
  EXPECT_EQ(animator->speed, 0.0f);
  const float held = star->transform.position().y;
  EXPECT_GT(held, 0.9f);
  w->StepSeconds(1);
  EXPECT_EQ(star->transform.position().y, held);

  w->Press({0, -0.6f});
  w->Step(2);
  EXPECT_TRUE(body->simulated);
  EXPECT_EQ(animator->speed, 1.0f);
  w->Release({0, -0.6f});
  w->StepSeconds(0.3);
  ASSERT_TRUE(w->Find("Web"));                            // still fading
  EXPECT_LT(star->transform.position().y, held - 0.35f);  // close to a free fall
}

// The first tap plays the sound and starts the platform, which takes 1 / (speed x 0.02) frames;
// the thread, the catcher's collider and the star follow it. The second tap cuts the web even
// while the platform moves; the catcher fades in about 0.23 s and the star falls free.
TEST_F(Webs, CatcherTapsMoveThePlatformThenCutTheWeb) {
  Start(Catcher({{"SpiderWebCatcher.speed", 2.5}}));  // 20 frames
  auto& catcher = Get<SpiderWebCatcher>("SpiderWebCatcher");
  auto* platform = w->Find("CatcherPlatform");
  auto* star = w->Find("star");
  auto* collider = w->Find("SpiderWebCatcher")->GetComponent<BoxCollider2D>();
  EXPECT_EQ(catcher.startHeight(), -4.0f);
  EXPECT_EQ(star->GetComponent<Rigidbody2D>(), nullptr);  // removed at the start
  EXPECT_EQ(star->GetComponent<Animator>()->speed, 0.0f);

  w->Tap("SpiderWebCatcher");  // two frames of the move
  EXPECT_TRUE(catcher.moving());
  EXPECT_EQ(Sounds("SpiderWebCatcher"), 1);
  const int frames = FramesUntil([&] { return platform->transform.localPosition().y == -5; });
  EXPECT_NEAR(frames + 2, 20, 1);
  w->Step();
  auto* line = w->Find("SpiderWebCatcher")->GetComponent<LineRenderer>();
  EXPECT_EQ(line->GetPosition(0), Vec3(0, 3.5f, 0));
  EXPECT_EQ(line->GetPosition(1), Vec3(0, -2, 0));
  EXPECT_EQ(collider->offset, Vec2(0, -1));
  EXPECT_FLOAT_EQ(collider->boundsCenter().y, 2.0f);  // the physics shape moved too
  EXPECT_EQ(star->transform.position(), Vec3(0.3f, -2, 0));

  // A second catcher: its first tap cuts nothing, and its second cuts mid-move.
  Fresh();
  Start(Catcher());
  w->Tap("SpiderWebCatcher");
  w->Step(5);
  w->Tap("SpiderWebCatcher");
  auto& second = Get<SpiderWebCatcher>("SpiderWebCatcher");
  EXPECT_TRUE(second.cut());
  EXPECT_GT(w->Find("CatcherPlatform")->transform.localPosition().y, -5.0f);
  w->Tap("SpiderWebCatcher");  // a third tap only plays the sound
  EXPECT_EQ(second.taps(), 3);
  EXPECT_EQ(Sounds("SpiderWebCatcher"), 3);
  EXPECT_LT(Get<SpriteRenderer>("HighlightCircle").color.a, 1.0f);
  const int fade = FramesUntil([&] { return w->Find("SpiderWebCatcher") == nullptr; });
  EXPECT_NEAR((fade + 4) * kFrame, 0.23, 2 * kFrame);
  auto* freed = w->Find("star");
  ASSERT_TRUE(freed);
  auto* body = freed->GetComponent<Rigidbody2D>();
  ASSERT_TRUE(body);
  EXPECT_EQ(body->bodyType, BodyType::Dynamic);
  EXPECT_EQ(freed->GetComponent<Animator>()->speed, 1.0f);
  const float y = freed->transform.position().y;
  w->StepSeconds(0.3);
  EXPECT_LT(freed->transform.position().y, y - 0.2f);
  EXPECT_EQ(w->Find("CatcherPlatform"), nullptr);
  EXPECT_EQ(Cursor::current(), "cursor_base");
}

// Taps count only at game speed exactly 1 and before the result panel; hover needs only a
// running game.
TEST_F(Webs, CatcherTapsCountOnlyAtGameSpeedOne) {
  struct Case {
    float speed;
    bool finished;
    bool hovers;
  };
  for (const Case& c : {Case{0.5f, false, true}, Case{2, false, true}, Case{0, false, false},
                        Case{1, true, false}}) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " finished " << c.finished);
    Fresh();
    Start(Catcher());
    Time::SetTimeScale(c.speed);
    LevelFinishHandler::levelFinished = c.finished;
    w->PointerAt({0, 3});
    w->Step();
    EXPECT_EQ(Cursor::current(), c.hovers ? "cursor_thumbs_up" : "cursor_base");
    w->Tap("SpiderWebCatcher");
    EXPECT_EQ(Get<SpiderWebCatcher>("SpiderWebCatcher").taps(), 0);
    EXPECT_EQ(Sounds("SpiderWebCatcher"), 0);
  }
}

// A listed object running into a catcher that was never tapped cuts it at once, with the remark
// when asked for; a name listed twice acts twice.
TEST_F(Webs, AListedObjectCutsTheCatcherWithTheRemark) {
  for (bool remark : {true, false}) {
    SCOPED_TRACE(remark);
    Fresh();
    json objects = Catcher({{"SpiderWebCatcher.collisionName", {"Boulder", "Crate", "Boulder"}},
                            {"SpiderWebCatcher.SubTitleCall", remark}});
    objects.push_back(
        {{"name", "Boulder"},
         {"position", {0, 5}},
         {"components",
          {{{"type", "Rigidbody2D"}}, {{"type", "CircleCollider2D"}, {"radius", 0.3}}}}});
    Start(objects);
    auto& catcher = Get<SpiderWebCatcher>("SpiderWebCatcher");
    ASSERT_GT(FramesUntil([&] { return catcher.cut(); }), 0);
    EXPECT_EQ(catcher.taps(), 0);
    EXPECT_EQ(Sounds("SpiderWebCatcher"), 2);
    EXPECT_EQ(Lines("World_1_4"), remark ? 2 : 0);
    for (auto& e : w->engine().events->events)
      if (e["type"] == "subtitle") {
        EXPECT_EQ(e["text"], "You made the wrong choice");
      }
    w->StepSeconds(0.4);
    EXPECT_EQ(w->Find("SpiderWebCatcher"), nullptr);
  }
}

// The bypass shows when the platform lands exactly on endPos while still wanted, and goes with
// the catcher unless the turtle has reached the platform's trigger.
TEST_F(Webs, TheBypassFollowsTheCatchersState) {
  struct Case {
    const char* what;
    float endPos;
    bool turtleOnPlatform;
    bool shownOnArrival;
    bool shownAfterCut;
  };
  const Case cases[] = {
      {"lands exactly", -5, false, true, false},
      {"turtle passed first", -5, true, true, true},
      {"arithmetic misses endPos", -0.7f, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    json objects = Catcher({{"SpiderWebCatcher.endPos", c.endPos},
                            {"SpiderWebCatcher.speed", 5},
                            {"SpiderWebCatcher.bridgeSkip", {{"ref", "bypass"}}},
                            {"SpiderWebCatcher.isBridgeSkipReq", true}});
    objects.push_back({{"id", "bypass"}, {"name", "Bypass"}, {"active", false}});
    Start(objects);
    GameObject* bypass = Any("Bypass");
    w->Tap("SpiderWebCatcher");
    w->StepSeconds(0.5);
    EXPECT_EQ(w->Find("CatcherPlatform")->transform.localPosition().y == c.endPos,
              c.shownOnArrival);
    EXPECT_EQ(bypass->activeSelf(), c.shownOnArrival);
    if (c.turtleOnPlatform) w->Find("SpiderWebCatcher")->SendMessage("TurtleOnPlatform");
    w->Tap("SpiderWebCatcher");
    w->StepSeconds(0.5);
    ASSERT_EQ(w->Find("SpiderWebCatcher"), nullptr);
    EXPECT_EQ(bypass->activeSelf(), c.shownAfterCut);
  }
}

// The move's progress is one value for every catcher: two moving together each add their step,
// and creating a catcher starts it from 0 for all.
TEST_F(Webs, CatchersShareTheirProgress) {
  json objects = Catcher({{"SpiderWebCatcher.speed", 1}});
  objects.push_back({{"template", "SpiderWebCatcher"}, {"name", "Second"}, {"position", {5, 3}}});
  Start(objects);
  SpiderWebCatcher::t = 0.5f;
  w->Build(
      json::array({{{"template", "SpiderWebCatcher"}, {"name", "Third"}, {"position", {9, 3}}}}));
  w->Step();
  EXPECT_EQ(SpiderWebCatcher::t, 0.0f);
  w->Tap("SpiderWebCatcher");
  w->Tap("Second");
  const int frames = FramesUntil([&] { return SpiderWebCatcher::t >= 1; });
  EXPECT_NEAR(frames, 50 / 2 - 3, 2);  // twice as fast as one catcher's 50 frames
}

// The sample layouts played the way `shellwalk run` plays them: won with their scripts, and
// not won without input (the wall web holds the turtle back; without its flipper cell the
// turtle fails at the gate).
TEST(WebLevels, TheSampleLayoutsArePlayedHeadless) {
  struct Case {
    const char* level;
    const char* script;
    const char* outcome;
    int stars;
  };
  const Case cases[] = {
      {"World_1/5", "World_1_5", "won", 3},
      {"World_1/5", "", "running", 1},
      {"World_2/1", "World_2_1", "won", 3},
      {"World_2/1", "", "wrong-turn", 2},
  };
  const std::string fixtures = std::string(SHELLWALK_TEST_FIXTURES) + "/webs";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " script " << c.script);
    LevelFinishHandler::levelFinished = false;
    TestWorld::Options options;
    options.content = {fixtures};
    TestWorld w(options);
    RegisterSpiderWebs(w.engine().registry);
    RegisterFlippers(w.engine().registry);
    RunRequest req;
    req.level = c.level;
    req.seconds = 60;
    ASSERT_TRUE(ParseLevelName(req.level, req.world, req.levelNumber));
    std::string error;
    if (*c.script) {
      const std::string file = fixtures + "/scripts/" + c.script + ".json";
      std::ifstream in(file);
      ASSERT_TRUE(ParseScript(json::parse(in), file, req, error)) << error;
    }
    RunHarness harness(w.engine());
    ASSERT_TRUE(harness.Boot(error)) << error;
    ASSERT_TRUE(harness.Open(req, error)) << error;
    const json report = harness.Run(req);
    EXPECT_EQ(report["outcome"], c.outcome);
    EXPECT_EQ(report["stars"], c.stars);
    EXPECT_EQ(report["errors"], json::array());
  }
  LevelFinishHandler::levelFinished = false;
}

}  // namespace
