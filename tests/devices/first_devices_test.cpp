// The first device family: gate lever, wooden bridge, two-sided hinge, chain holder and stone
// dropper, each placed from its template the way a level places it.
#include <functional>

#include "core/app_manager.h"
#include "devices/bridges.h"
#include "devices/chains.h"
#include "devices/gates.h"
#include "devices/hinges.h"
#include "devices/stones.h"
#include "level/result_panel.h"
#include "platform/events.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "support/harness.h"
#include "devices/device_stage.h"

using nlohmann::json;

namespace {

// The step length the tests assume when they turn a count of frames into seconds.
constexpr double kFrame = 1.0 / 60.0;

const json kCamera = StageCamera();

const json kManager = StageManager();

// Google Test builds a new fixture for each test, so each one begins with its own world. The
// levelFinished flag is static and outlives that world, which is why it is cleared both before and
// after a test.
class Devices : public ::testing::Test {
 public:
  void SetUp() override { LevelFinishHandler::levelFinished = false; }
  void TearDown() override { LevelFinishHandler::levelFinished = false; }

  // Builds the camera, the application manager and the given objects, and runs one frame.
  void Start(json objects) {
    // The parameter is a copy and must be a JSON array, so a caller's layout and the two shared
    // constants stay unchanged.
    objects.push_back(kCamera);
    objects.push_back(kManager);
    w->Build(objects);
    w->Step();
  }
  // The named object must exist and carry a T. The reference lasts only as long as that object, so
  // fetch it again after Fresh or once a device has removed itself.
  template <class T>
  T& Get(const std::string& name) {
    GameObject* o = w->Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o->GetComponent<T>();
  }
  // Aims at the middle of the collider's bounds, not at the transform's position, so the object
  // needs a Collider2D.
  Vec2 Centre(const std::string& name) {
    return w->Find(name)->GetComponent<Collider2D>()->boundsCenter();
  }
  int Sounds(const std::string& name) { return Get<AudioSource>(name).playCount; }
  void Hover(const std::string& name) {
    w->PointerAt(Centre(name));
    w->Step();
  }
  // The point (30, 30) is far from everything the layouts here place, so the pointer leaves
  // whatever it was over.
  void PointerAway() {
    w->PointerAt({30, 30});
    w->Step();
  }
  // The counter is cumulative, so tests store it first and compare the difference.
  int CursorChanges() { return w->engine().renderState.cursorChanges; }
  // The path is relative to the "Gates" object, as in "Gate0/Door". The height is local to the
  // door's parent, so where the gate stands does not matter.
  float LocalY(const std::string& path) {
    return w->Find("Gates")->transform.Find(path)->localPosition().y;
  }

  // A new engine for the next case of a table.
  void Fresh() {
    // The old world must be destroyed first. Assigning the new one directly would construct it
    // while the old engine was still alive.
    w.reset();
    LevelFinishHandler::levelFinished = false;
    w = std::make_unique<TestWorld>();
  }

  std::unique_ptr<TestWorld> w = std::make_unique<TestWorld>();
};

// A lever moving the gates listed, under an object named "Gates".
json GateLayout(const std::vector<bool>& opened, bool subTitle = false) {
  // One gate is made per entry of opened, side by side from x = 2, so three entries stand at 2, 3
  // and 4. Entry i is the starting state of gate i.
  json gates = json::array();
  for (size_t i = 0; i < opened.size(); ++i)
    gates.push_back(
        {{"template", "Gate"}, {"name", "Gate" + std::to_string(i)}, {"position", {2.0 + i, 0}}});
  return json::array({{{"id", "gates"}, {"name", "Gates"}, {"children", gates}},
                      {{"template", "GateController"},
                       {"name", "Lever"},
                       {"set",
                        {{"GateController.gateParent", {{"ref", "gates"}}},
                         {"GateController.isGateOpened", opened},
                         {"GateController.subTitle", subTitle}}}}});
}

json BridgeLayout(bool withAntHills = true) {
  json entry = {{"template", "WoodenBridge"}, {"name", "Bridge"}};
  // An empty list replaces the ant hills that the template brings by itself.
  if (!withAntHills) entry["set"] = {{"WoodenBridge.AntHills", json::array()}};
  return json::array({entry});
}

// With these values the top leaf rests at x = -1 and the bottom leaf at x = 1; a tap swaps them.
json HingeLayout() {
  return json::array(
      {{{"template", "WoodenHinge2Side"},
        {"name", "Hinge"},
        {"set", {{"WoodenHinge2Side.startV", -1.0}, {"WoodenHinge2Side.endV", 1.0}}}}});
}

// A chain holding a crate; the crate hangs as a kinematic body until the chain breaks.
json ChainLayout(bool withLinks = true, bool subTitle = false) {
  // The extra braces make the value a list with one reference, which points to the crate by its id
  // and not its name.
  json set = {{"RailChainHolder.chainWithRigidBody", {{{"ref", "crate"}}}},
              {"RailChainHolder.worldStartSubTitle", subTitle}};
  if (!withLinks) set["RailChainHolder.childChains"] = json::array();
  return json::array(
      {{{"template", "RailChainHolder"}, {"name", "Chain"}, {"position", {0, 3}}, {"set", set}},
       {{"id", "crate"},
        {"name", "Crate"},
        {"position", {0, 0.8}},
        {"components",
         {{{"type", "SpriteRenderer"}, {"sprite", "block"}},
          {{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}},
          {{"type", "BoxCollider2D"}}}}}});
}

// The tint is given in channels of 0 to 255, alpha included: 204 / 255 is 0.8 and 128 / 255 is
// about 0.502.
json StoneLayout() {
  return json::array(
      {{{"template", "StoneFall"},
        {"name", "Dropper"},
        {"position", {0, 3}},
        {"set",
         {{"StoneFall.mass", 4.5}, {"StoneFall.instantiateObjColor", {255, 128, 0, 204}}}}}});
}

// Walks the whole object list because several clones can share one name, and leaves out those no
// longer alive.
int CountNamed(Engine& e, const std::string& name) {
  int n = 0;
  for (auto& o : e.objects())
    if (o->name == name && o->Alive()) ++n;
  return n;
}

}  // namespace

// Every device reacts to hover and taps only while the game runs and the level is not over;
// a tap with effect sounds off still acts, silently.
TEST_F(Devices, ReactOnlyWhileTheGameRunsAndSoundOnlyWithEffectsOn) {
  // The layout is a function so that each condition builds from new data, and acted reads the
  // device's own state to tell whether the tap took effect.
  struct DeviceCase {
    const char* name;
    std::function<json()> layout;
    std::function<bool(Devices&)> acted;
  };
  const DeviceCase devices[] = {
      {"Lever", [] { return GateLayout({true}); },
       [](Devices& d) { return d.Get<GateController>("Lever").used(); }},
      {"Bridge", [] { return BridgeLayout(); },
       [](Devices& d) { return d.Get<WoodenBridge>("Bridge").fading(); }},
      {"Hinge", [] { return HingeLayout(); },
       [](Devices& d) { return !d.Get<WoodenHinge2Side>("Hinge").topOrbtm; }},
      {"Chain", [] { return ChainLayout(); },
       [](Devices& d) { return d.Get<RailChainHolder>("Chain").broken(); }},
      {"Dropper", [] { return StoneLayout(); },
       [](Devices& d) { return CountNamed(d.w->engine(), "Stone(Clone)") > 0; }},
  };
  enum class Condition { Running, Paused, Finished, EffectsOff };
  for (const auto& device : devices) {
    for (Condition c :
         {Condition::Running, Condition::Paused, Condition::Finished, Condition::EffectsOff}) {
      SCOPED_TRACE(std::string(device.name) + " condition " + std::to_string(int(c)));
      // The expected results need a clean world each time: a pause or a sound setting left from
      // the previous condition would spoil the next one.
      Fresh();
      Start(device.layout());
      // Conditions are applied after Start, so the device has already had its first frame in a
      // running game.
      if (c == Condition::Paused) Time::SetTimeScale(0);
      if (c == Condition::Finished) LevelFinishHandler::levelFinished = true;
      // The setting is inverted: 1 turns effect sounds off.
      if (c == Condition::EffectsOff) PlayerPrefs::SetInt(AppManager::FX_SOUND, 1);
      const bool reacts = c == Condition::Running || c == Condition::EffectsOff;

      // Taken after Start and before the hover, so that only the hover's own change is counted.
      const int changes = CursorChanges();
      Hover(device.name);
      EXPECT_EQ(Cursor::current(), reacts ? "cursor_thumbs_up" : "cursor_base");
      EXPECT_EQ(CursorChanges(), changes + (reacts ? 1 : 0));
      w->Tap(Centre(device.name));
      EXPECT_EQ(device.acted(*this), reacts);
      EXPECT_EQ(Sounds(device.name), c == Condition::Running ? 1 : 0);
    }
  }
}

TEST_F(Devices, AUsedLeverIgnoresTapsAndHovers) {
  Start(GateLayout({true}));
  auto& lever = Get<GateController>("Lever");
  EXPECT_EQ(Get<SpriteRenderer>("Lever").sprite.name, "lever_base");
  EXPECT_TRUE(w->Find("HighlightCircle"));
  w->Tap("Lever");
  ASSERT_TRUE(lever.used());
  EXPECT_EQ(Get<SpriteRenderer>("Lever").sprite.name, "lever_triggered");
  EXPECT_EQ(w->Find("HighlightCircle"), nullptr);  // hidden
  EXPECT_EQ(Sounds("Lever"), 1);

  const int changes = CursorChanges();
  // The pointer still rests on the lever after the tap. Moving it away first makes the next hover
  // a real entry, which a used lever must ignore.
  PointerAway();
  Hover("Lever");
  w->Tap("Lever");
  EXPECT_EQ(CursorChanges(), changes);
  EXPECT_EQ(Sounds("Lever"), 1);
  EXPECT_EQ(Get<SpriteRenderer>("Lever").sprite.name, "lever_triggered");
}

// The doors share one progress that grows once per gate: n gates take 3 / n s; the last door of
// the list ends exactly, earlier ones within one step of their end.
TEST_F(Devices, GateDoorsShareTheirProgress) {
  struct Case {
    std::vector<bool> opened;
    double seconds;
  };
  for (const Case& c : {Case{{true}, 3}, Case{{false}, 3}, Case{{true, false}, 1.5},
                        Case{{false, true, true}, 1}}) {
    SCOPED_TRACE(c.opened.size());
    Fresh();
    Start(GateLayout(c.opened));
    auto& lever = Get<GateController>("Lever");
    w->Tap("Lever");  // two frames, both move the doors
    int frames = 2;
    // The cap makes a lever that never finishes fail the time check below instead of hanging the
    // test.
    while (lever.progress() < 1 && frames < 1000) {
      w->Step();
      ++frames;
    }
    // The end can fall one frame to either side; the extra hundredth absorbs rounding.
    EXPECT_NEAR(frames * kFrame, c.seconds, 1.01 * kFrame);
    w->StepSeconds(1);  // nothing moves once the progress has reached 1
    const int n = static_cast<int>(c.opened.size());
    // A door travels 0.752, from 0.376 to -0.376 or back. With three gates the progress grows by 3
    // / 180 per frame, so one step is about 0.0125.
    const float step = 0.752f * static_cast<float>(n * kFrame / 3);
    for (int i = 0; i < n; ++i) {
      const std::string door = "Gate" + std::to_string(i) + "/Door";
      // The lever reverses each gate, so one that began open ends at the low position and one that
      // began closed at the high one.
      const float end = c.opened[i] ? -0.376f : 0.376f;
      // Earlier doors are moved before the later gates have added their share in that frame, so
      // only the last door can be compared exactly.
      if (i == n - 1)
        EXPECT_EQ(LocalY(door), end) << door;
      else
        EXPECT_NEAR(LocalY(door), end, step) << door;
      EXPECT_EQ(w->Find("Gates")->transform.Find(door)->localPosition().x, 0.0f);
    }
  }
}

TEST_F(Devices, BridgeDropsOnceTheAntHillsHaveFaded) {
  Start(BridgeLayout());
  auto& device = Get<WoodenBridge>("Bridge");
  auto* plank = w->Find("WoodenBridge_Bridge");
  auto* wood = plank->GetComponent<BoxCollider2D>();
  // The plank's collider is off until the tap, then comes on at once, well before the plank is
  // released.
  EXPECT_FALSE(wood->enabled());
  w->Tap("Bridge");
  EXPECT_TRUE(device.fading());
  EXPECT_TRUE(wood->enabled());
  w->StepSeconds(0.5);
  EXPECT_LT(Get<SpriteRenderer>("AntHill1").color.a, 0.55f);
  EXPECT_EQ(Get<SpriteRenderer>("AntHill1").color, Get<SpriteRenderer>("AntHill2").color);
  w->Tap("Bridge");  // during the fade: only the sound again
  EXPECT_EQ(Sounds("Bridge"), 2);
  EXPECT_EQ(plank->GetComponent<Rigidbody2D>()->bodyType, BodyType::Kinematic);

  // This also proves that the second tap did not restart the fade: the first 0.5 s was not enough
  // to finish it, so 0.4 s from a new start would not be either.
  w->StepSeconds(0.4);
  EXPECT_FALSE(device.fading());
  EXPECT_EQ(w->Find("AntHill1"), nullptr);
  EXPECT_EQ(w->Find("AntHill2"), nullptr);
  EXPECT_EQ(plank->GetComponent<Rigidbody2D>()->bodyType, BodyType::Dynamic);
  // With its own collider off, the device can no longer be hovered or tapped, and the cursor goes
  // back although the pointer has not moved.
  EXPECT_FALSE(Get<BoxCollider2D>("Bridge").enabled());
  EXPECT_EQ(Cursor::current(), "cursor_base");
  const float y = plank->transform.position().y;
  w->StepSeconds(0.5);
  EXPECT_LT(plank->transform.position().y, y - 0.5f);  // falls as a free body
}

TEST_F(Devices, BridgeReactsOnlyAtGameSpeedOne) {
  // One speed below and one above 1, neither of them a pause: the device needs a time scale of
  // exactly 1.
  for (float speed : {0.5f, 2.0f}) {
    Fresh();
    Start(BridgeLayout());
    Time::SetTimeScale(speed);
    const int changes = CursorChanges();
    Hover("Bridge");
    w->Tap("Bridge");
    EXPECT_EQ(CursorChanges(), changes) << speed;
    EXPECT_FALSE(Get<WoodenBridge>("Bridge").fading()) << speed;
    EXPECT_EQ(Sounds("Bridge"), 0) << speed;
  }
}

// The release depends on ant hills finishing their fade. With none, the device stays in its fading
// state and the plank stays kinematic, even after 3 s, far longer than a normal fade.
TEST_F(Devices, BridgeWithoutAntHillsNeverReleases) {
  Start(BridgeLayout(false));
  w->Tap("Bridge");
  w->StepSeconds(3);
  EXPECT_TRUE(Get<WoodenBridge>("Bridge").fading());
  EXPECT_EQ(Get<Rigidbody2D>("WoodenBridge_Bridge").bodyType, BodyType::Kinematic);
  EXPECT_TRUE(Get<BoxCollider2D>("Bridge").enabled());
}

TEST_F(Devices, HingeLeavesSwapAndAQuickSecondTapRestartsTheSlide) {
  Start(HingeLayout());
  auto& hinge = Get<WoodenHinge2Side>("Hinge");
  auto* top = w->Find("TopLeaf");
  auto* bottom = w->Find("BottomLeaf");
  auto x = [](GameObject* o) { return o->transform.localPosition().x; };
  w->StepSeconds(0.25);  // settles into the layout's state: top out at startV
  EXPECT_EQ(x(top), -1.0f);
  EXPECT_EQ(x(bottom), 1.0f);
  // Only the leaf that is currently out is solid, so the two colliders are always checked as a
  // pair.
  EXPECT_TRUE(top->GetComponent<BoxCollider2D>()->enabled());
  EXPECT_FALSE(bottom->GetComponent<BoxCollider2D>()->enabled());

  w->Tap("Hinge");
  EXPECT_FALSE(hinge.topOrbtm);
  EXPECT_FALSE(top->GetComponent<BoxCollider2D>()->enabled());  // at once
  EXPECT_TRUE(bottom->GetComponent<BoxCollider2D>()->enabled());
  w->Tap("Hinge");  // within the 0.2 s slide
  EXPECT_TRUE(hinge.topOrbtm);
  // The leaves jumped to the far ends and slide back.
  EXPECT_GT(x(top), 0.5f);
  // A tap runs two frames, a sixth of the 0.2 s slide. An even slide from -1 to 1 would put the
  // bottom leaf near -0.67 here, and the top leaf near 0.67.
  EXPECT_LT(x(bottom), -0.5f);
  w->StepSeconds(0.25);
  EXPECT_EQ(x(top), -1.0f);
  EXPECT_EQ(x(bottom), 1.0f);
  EXPECT_TRUE(top->GetComponent<BoxCollider2D>()->enabled());
  EXPECT_EQ(Sounds("Hinge"), 2);
}

TEST_F(Devices, BrokenChainReleasesWithFreshMassesAndRemovesItself) {
  Start(ChainLayout());
  // This pointer can be kept through the whole test because the crate outlives the chain.
  auto* crate = w->Find("Crate")->GetComponent<Rigidbody2D>();
  w->Tap("Chain");
  std::vector<float> masses;
  // The mass is drawn again during these frames, within 0 to 2, so the first and last samples are
  // expected to differ.
  for (int i = 0; i < 5; ++i) {
    w->Step();
    masses.push_back(crate->mass);
    EXPECT_GE(crate->mass, 0.0f);
    EXPECT_LE(crate->mass, 2.0f);
  }
  EXPECT_EQ(crate->bodyType, BodyType::Dynamic);
  EXPECT_NE(masses.front(), masses.back());
  EXPECT_TRUE(w->Find("Chain"));
  // The tap and the five steps take about 0.12 s, so the chain must be gone roughly one second
  // after it broke, and its links with it.
  w->StepSeconds(0.9);
  EXPECT_EQ(w->Find("Chain"), nullptr);
  EXPECT_EQ(w->Find("Link1"), nullptr);
  EXPECT_TRUE(w->Find("Crate"));
  EXPECT_EQ(Cursor::current(), "cursor_base");
}

// The chain counts as broken at once, but with an empty list of links it neither releases the
// crate nor removes itself.
TEST_F(Devices, ChainWithoutLinksNeverEnds) {
  Start(ChainLayout(false));
  w->Tap("Chain");
  EXPECT_TRUE(Get<RailChainHolder>("Chain").broken());
  w->StepSeconds(3);
  EXPECT_TRUE(w->Find("Chain"));
  EXPECT_EQ(Get<Rigidbody2D>("Crate").bodyType, BodyType::Kinematic);
}

TEST_F(Devices, FiveTapsDropFiveStonesWithTheLevelsMassAndTint) {
  Start(StoneLayout());
  for (int i = 0; i < 5; ++i) {
    w->Tap("Dropper");
    w->StepSeconds(0.5);
  }
  int stones = 0;
  for (auto& o : w->engine().objects()) {
    if (o->name != "Stone(Clone)") continue;
    ++stones;
    EXPECT_TRUE(o->activeSelf());
    // A stone has no parent, so it does not hang on the dropper.
    EXPECT_EQ(o->parent, nullptr);
    auto* body = o->GetComponent<Rigidbody2D>();
    EXPECT_FLOAT_EQ(body->mass, 4.5f);
    EXPECT_EQ(body->bodyType, BodyType::Dynamic);
    EXPECT_LT(o->transform.position().y, 3.0f);  // falling from the dropper
    Color c = o->GetComponent<SpriteRenderer>()->color;
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 0.8f);
  }
  // Without this count the checks in the loop would pass even if no stone had been dropped.
  EXPECT_EQ(stones, 5);
  EXPECT_EQ(Sounds("Dropper"), 5);
}

// The gate's and the chain's voiced lines come at their fixed delays of game time.
TEST_F(Devices, LinesPlayAtTheirDelay) {
  struct Case {
    std::function<json()> layout;
    double delay;
    const char* clip;
  };
  for (const Case& c : {Case{[] { return GateLayout({true}, true); }, 1.5, "World_6_9"},
                        Case{[] { return ChainLayout(true, true); }, 1.0, "World_3_1"}}) {
    SCOPED_TRACE(c.clip);
    Fresh();
    Start(c.layout());
    // Counts the subtitle events for this clip since the world was built, so a line played twice
    // would show up as 2.
    auto lines = [&] {
      int n = 0;
      for (auto& e : w->engine().events->events)
        if (e["type"] == "subtitle" && e["clip"] == c.clip) ++n;
      return n;
    };
    Time::SetTimeScale(0);  // a pause holds the delay back
    // Two seconds is longer than either delay, so a timer that ignored the pause would already
    // have played its line.
    w->StepSeconds(2);
    Time::SetTimeScale(1);
    // Stops three frames short, at 1.45 s for a delay of 1.5 s, where the line must still be
    // silent. The next three frames reach the delay, and the line must have played exactly once.
    w->StepSeconds(c.delay - 3 * kFrame);
    EXPECT_EQ(lines(), 0);
    w->StepSeconds(3 * kFrame);
    EXPECT_EQ(lines(), 1);
  }
}
