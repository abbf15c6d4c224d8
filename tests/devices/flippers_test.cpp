// Flipper cells and portals on a small turtle stage: the cell's path, wing beat and requests,
// the turtle collecting it, and the portals' roles, fade and hum.
#include "devices/flippers.h"

#include <functional>

#include "core/app_manager.h"
#include "level/result_panel.h"
#include "level/turtle_stage.h"
#include "platform/events.h"
#include "platform/render.h"
#include "platform/settings.h"

using nlohmann::json;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// A flipper cell at (x, y) whose path runs from there up by 2 (pos_B) and to pos_C 2 to the
// right; the gate trigger is far away so the turtle never meets it.
json Cell(const std::string& name, Vec2 at, json set = json::object()) {
  set["FlipperCell.pos_A"] = {at.x, at.y, 0};
  set["FlipperCell.pos_B"] = {at.x, at.y + 2, 0};
  set["FlipperCell.pos_C"] = {at.x + 2, at.y, 0};
  set["FlipperCell.flipperCollider"] = {{"ref", "gate"}};
  return {{"template", "FlipperCell"}, {"name", name}, {"position", {at.x, at.y}}, {"set", set}};
}

const json kGate = {{"id", "gate"},
                    {"name", "Gate"},
                    {"position", {-40, 0}},
                    {"components", {{{"type", "BoxCollider2D"}, {"isTrigger", true}}}}};

class Flippers : public ::testing::Test {
 public:
  void SetUp() override { LevelFinishHandler::levelFinished = false; }
  void TearDown() override { LevelFinishHandler::levelFinished = false; }

  // A turtle stage (the turtle at x = 0, standing still unless walking is asked for) with the
  // given objects added once this family's types are known.
  void Start(json objects, bool walking = false, bool effectsOff = false) {
    stage.reset();  // the old engine goes before the new one becomes the current one
    LevelFinishHandler::levelFinished = false;
    stage = std::make_unique<TurtleStage>();
    if (!walking) stage->turtle->turtleSpeed = 0;
    if (effectsOff) PlayerPrefs::SetInt(AppManager::FX_SOUND, 1);
    RegisterFlippers(stage->w.engine().registry);
    stage->w.Build(objects);
    stage->w.Step();
  }
  TestWorld& W() { return stage->w; }
  GameObject* Find(const std::string& name) { return W().Find(name); }
  FlipperCell& CellNamed(const std::string& name) {
    return *Find(name)->GetComponent<FlipperCell>();
  }
  Vec3 At(const std::string& name) { return Find(name)->transform.localPosition(); }
  int Lines(const std::string& clip) {
    int n = 0;
    for (auto& e : W().engine().events->events)
      if (e["type"] == "subtitle" && e["clip"] == clip) ++n;
    return n;
  }

  std::unique_ptr<TurtleStage> stage;
};

// With the defaults a beat opens the wings to 85 degrees over 0.1 s of physics steps (five
// frames) and snaps them shut; the float sum of five 0.02 s steps lands just under 0.1, so the
// full angle is reached exactly one frame later. A leg takes 5 s, up with beats, down folded.
TEST_F(Flippers, AFlyingCellShuttlesBeatingItsWingsOnTheWayUp) {
  Start(json::array({kGate, Cell("FlipperCell", {3, 2}, {{"FlipperCell.isFlying", true}})}));
  auto& cell = CellNamed("FlipperCell");
  auto* right = Find("RightWing");
  // The first frame's beat already ran during the start.
  std::vector<float> angles{cell.wingAngle()};
  for (int i = 0; i < 7; ++i) {
    W().Step();
    angles.push_back(cell.wingAngle());
  }
  const std::vector<float> beat{17, 34, 51, 68, 85, 85, 0, 17};
  for (size_t i = 0; i < beat.size(); ++i) EXPECT_NEAR(angles[i], beat[i], 1e-3f) << i;
  EXPECT_NEAR(Find("LeftWing")->transform.rotation(), 17, 1e-3f);
  EXPECT_NEAR(right->transform.rotation(), -17, 1e-3f);

  int frames = 8;
  while (cell.rising() && frames < 1000) {
    W().Step();
    ++frames;
  }
  EXPECT_NEAR(frames * kFrame, 5, 2 * kFrame);
  EXPECT_NEAR(At("FlipperCell").y, 4, 1e-5f);
  W().StepSeconds(2.5);
  EXPECT_EQ(right->transform.rotation(), 0.0f);  // folded on the way down
  EXPECT_NEAR(At("FlipperCell").y, 3, 0.05f);
  W().StepSeconds(2.6);
  EXPECT_TRUE(cell.rising());
  EXPECT_NEAR(At("FlipperCell").y, 2, 0.05f);
}

TEST_F(Flippers, AGameThatIsNotRunningHoldsTheCell) {
  for (bool paused : {true, false}) {
    SCOPED_TRACE(paused ? "paused" : "finished");
    Start(json::array({kGate, Cell("FlipperCell", {3, 2}, {{"FlipperCell.isFlying", true}})}));
    const Vec3 before = At("FlipperCell");
    if (paused)
      Time::SetTimeScale(0);
    else
      LevelFinishHandler::levelFinished = true;
    W().StepSeconds(1);
    EXPECT_EQ(At("FlipperCell"), before);
    LevelFinishHandler::levelFinished = false;
  }
}

// A resting cell waits until a star, a health-debit area or the wrench ball enters it; then
// every cell of the level travels. The wrench ball is removed.
TEST_F(Flippers, ARequestFromOutsideSetsEveryCellFlying) {
  struct Case {
    const char* what;
    json visitor;
  };
  auto falling = [](const std::string& name, const std::string& tag) {
    return json{{"name", name},
                {"tag", tag},
                {"position", {3, 5}},
                {"components",
                 {{{"type", "Rigidbody2D"}}, {{"type", "CircleCollider2D"}, {"radius", 0.2}}}}};
  };
  const Case cases[] = {{"a star", falling("Star", "Stars")},
                        {"a health-debit area", falling("Debit", "HealthDebit")},
                        {"the wrench ball", falling("Cemetery_WrenchBall", "Obstacle")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(json::array({kGate, Cell("FlipperCell", {3, 2}), Cell("Other", {8, 2}), c.visitor}));
    const Vec3 other = At("Other");
    W().StepSeconds(0.3);
    EXPECT_FALSE(FlipperCell::ifPlayingRequestFromOutside);
    EXPECT_EQ(At("Other"), other);
    W().StepSeconds(1);
    EXPECT_TRUE(FlipperCell::ifPlayingRequestFromOutside);
    EXPECT_GT(At("Other").y, other.y + 0.05f);
    if (c.visitor["name"] == "Cemetery_WrenchBall") {
      EXPECT_EQ(Find("Cemetery_WrenchBall"), nullptr);
    }
  }
}

// After a request the descent goes to pos_C: a cell that does not fly back from there hovers at
// pos_C for good; one that does shuttles between pos_C and pos_B.
TEST_F(Flippers, ARequestedCellDescendsToPosC) {
  for (bool flyBack : {false, true}) {
    SCOPED_TRACE(flyBack);
    Start(json::array(
        {kGate, Cell("FlipperCell", {3, 2},
                     {{"FlipperCell.speed", 1}, {"FlipperCell.needtoflybackfromposC", flyBack}})}));
    FlipperCell::ifPlayingRequestFromOutside = true;
    auto& cell = CellNamed("FlipperCell");
    ASSERT_GT(stage->StepUntil([&] { return !cell.rising(); }, 1.5), 0);  // at pos_B
    if (flyBack) {
      ASSERT_GT(stage->StepUntil([&] { return cell.rising(); }, 1.5), 0);
      EXPECT_NEAR(At("FlipperCell").x, 5, 1e-4f);
      EXPECT_NEAR(At("FlipperCell").y, 2, 1e-4f);
      W().StepSeconds(0.5);  // half way from pos_C back up to pos_B
      EXPECT_NEAR(At("FlipperCell").x, 4, 0.05f);
      EXPECT_NEAR(At("FlipperCell").y, 3, 0.05f);
    } else {
      W().StepSeconds(3);
      EXPECT_EQ(At("FlipperCell"), Vec3(5, 2, 0));
      EXPECT_FALSE(cell.rising());
      EXPECT_EQ(Find("RightWing")->transform.rotation(), 0.0f);
    }
  }
}

// The turtle touching the cell: the cell hides at once, the gate is renamed "Flipper", the
// collect sound plays once and the cell goes a second later; the turtle has its flippers.
TEST_F(Flippers, TheTurtleCollectsTheCell) {
  Start(json::array({kGate, Cell("FlipperCell", {1.5f, 0.45f})}), true);
  EXPECT_EQ(Find("Gate"), nullptr);
  EXPECT_TRUE(Find("NoFlipper"));
  GameObject* cell = Find("FlipperCell");
  auto* sprite = cell->GetComponent<SpriteRenderer>();
  ASSERT_GT(stage->StepUntil([&] { return !sprite->enabled(); }, 3), 0);
  EXPECT_TRUE(stage->turtle->flipperCellCollect);
  EXPECT_FALSE(Find("LeftWing")->GetComponent<SpriteRenderer>()->enabled());
  EXPECT_FALSE(Find("RightWing")->GetComponent<SpriteRenderer>()->enabled());
  EXPECT_EQ(Find("NoFlipper"), nullptr);
  EXPECT_TRUE(Find("Flipper"));
  EXPECT_EQ(cell->GetComponent<AudioSource>()->playCount, 1);
  W().StepSeconds(0.9);
  EXPECT_TRUE(Find("FlipperCell"));
  W().StepSeconds(0.15);
  EXPECT_EQ(Find("FlipperCell"), nullptr);
}

TEST_F(Flippers, AnOutBoxRemovesTheCellAtOnce) {
  json box = BoxAt("KillZone", 4, -1, 2, 1, false, "OutBox");
  Start(json::array({kGate, Cell("FlipperCell", {3, 2}, {{"FlipperCell.speed", 1}}), box}));
  FlipperCell::ifPlayingRequestFromOutside = true;
  CellNamed("FlipperCell").pos_C = {4, -1, 0};
  W().StepSeconds(1.8);  // up, then most of the way down into the kill zone
  ASSERT_TRUE(Find("FlipperCell"));
  W().StepSeconds(0.2);
  EXPECT_EQ(Find("FlipperCell"), nullptr);
}

TEST_F(Flippers, TheCellsLinesPlayAtOnce) {
  Start(json::array({kGate, Cell("FlipperCell", {3, 2},
                                 {{"FlipperCell.worldClimateSubTitle", true},
                                  {"FlipperCell.flyingSubTitle", true}})}));
  EXPECT_EQ(Lines("World_2_1a"), 1);
  EXPECT_EQ(Lines("World_2_3"), 1);
}

// ---- portals -----------------------------------------------------------------------------

json PortalNamed(const std::string& name) {
  return {{"template", "Portal"}, {"name", name}, {"position", {-5, 2}}};
}

struct PortalParts {
  bool shadows, outerWave, others, mask, platform, hum;
};

// Each role decides afresh every frame from the turtle's stars and flipper cell.
TEST_F(Flippers, APortalOpensByItsRoleAndTheTurtlesProgress) {
  struct Case {
    const char* name;
    int stars;
    bool cell;
    PortalParts parts;
  };
  const PortalParts open{true, true, true, true, true, true};
  const PortalParts closed{false, false, false, false, true, false};
  const Case cases[] = {
      {"Portal_Exit", 2, true, closed},
      {"Portal_Exit", 3, false, open},
      {"Portal_Entry", 2, false, open},
      // Platform, mask and first particles go; the rest stays as the last open frame left it.
      {"Portal_Entry", 3, false, {true, false, true, false, false, true}},
      {"Portal_Flip", 3, false, closed},
      {"Portal_Flip", 0, true, open},
      {"Portal", 0, false, open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " stars " << c.stars << " cell " << c.cell);
    Start(json::array({PortalNamed(c.name)}));
    W().Step(3);
    stage->turtle->starCount = c.stars;
    stage->turtle->flipperCellCollect = c.cell;
    W().Step(3);
    auto active = [&](const std::string& part) { return Find(part) != nullptr; };
    EXPECT_EQ(active("Shadow1") && active("Shadow2"), c.parts.shadows);
    EXPECT_EQ(active("OuterWave"), c.parts.outerWave);
    EXPECT_EQ(active("Impression"), c.parts.others);
    EXPECT_EQ(active("PortalMask"), c.parts.mask);
    EXPECT_EQ(Find(c.name)->GetComponent<BoxCollider2D>()->enabled(), c.parts.platform);
    EXPECT_EQ(Find(c.name)->GetComponent<AudioSource>()->enabled(), c.parts.hum);
  }
}

// An exit portal opens the frame the turtle holds three stars; its two shadows fade in to the
// entry colour over 0.5 s and the particles take the colour.
TEST_F(Flippers, AnOpeningExitFadesItsShadowsIn) {
  Start(json::array({PortalNamed("Portal_Exit")}));
  auto& portal = *Find("Portal_Exit")->GetComponent<PortalHandler>();
  W().Step(10);
  // Closed, the fade starts over each frame, yet still advances once per shadow.
  EXPECT_NEAR(portal.fade(), 2 * kFrame, 1e-6f);
  stage->turtle->starCount = 3;
  W().Step(14);
  EXPECT_TRUE(portal.threeStars());
  EXPECT_NEAR(portal.fade(), 30 * kFrame, 1e-4f);  // two shadows: twice per frame
  const Color entry{0.62f, 0.45f, 1, 1};
  const Color half = Find("Shadow2")->GetComponent<SpriteRenderer>()->color;
  EXPECT_NEAR(half.a, 0.5f, 1e-3f);
  EXPECT_NEAR(half.r, entry.r * 0.5f, 1e-3f);
  W().Step(16);
  EXPECT_EQ(Find("Shadow1")->GetComponent<SpriteRenderer>()->color, entry);
  EXPECT_EQ(Find("OuterWave")->GetComponent<ParticleSystem>()->startColor,
            (Color{entry.r, entry.g, entry.b, 0.2f}));
  EXPECT_EQ(Find("Impression")->GetComponent<ParticleSystem>()->startColor, entry);
  EXPECT_EQ(Find("Portal")->GetComponent<ParticleSystem>()->startColor, entry);
  EXPECT_TRUE(Find("Portal_Exit")->GetComponent<AudioSource>()->isPlaying());
}

TEST_F(Flippers, WithEffectSoundsOffAPortalNeverHums) {
  Start(json::array({PortalNamed("Portal")}), false, true);
  W().StepSeconds(1);
  auto* hum = Find("Portal")->GetComponent<AudioSource>();
  EXPECT_FALSE(hum->enabled());
  EXPECT_FALSE(hum->isPlaying());
  EXPECT_TRUE(Find("Shadow1"));  // open all the same
}

}  // namespace
