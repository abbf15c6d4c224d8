// The chase's dimmed backdrop: the real Backdrop template on the ghost stage
// (tests/fixtures/fire/stage.json) dims its four layers while the ghost is out and gives them
// their own colours back when the ghost goes; BackdropShade on its own restores on every way
// out and leaves anything that is not a backdrop alone.
#include "level/backdrop_shade.h"

#include <memory>

#include "core/app_manager.h"
#include "hazards/ghost.h"
#include "hazards/hazard_stage.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "support/harness.h"

using nlohmann::json;

namespace {

constexpr float kTurtleY = 0.42f;
// These names only label failures. The layers themselves are found by child index, so the order
// here must match the template's.
const char* const kLayers[] = {"Sky", "Far", "Middle", "Near"};
constexpr Color kSkyOwn{1, 0.8f, 0.6f, 0.9f};  // a layer that is not plain white

// Multiplies alpha as well as the colours. Sky's (1, 0.8, 0.6, 0.9) under a shade of (0.5, 0.4,
// 0.8, 1) becomes (0.5, 0.32, 0.48, 0.9), while a white layer takes on the shade itself.
Color Times(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The tolerance absorbs the rounding of float products, and the trace names the layer and moment
// in a failure.
void ExpectColour(Color got, Color want, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(got.r, want.r, 1e-5);
  EXPECT_NEAR(got.g, want.g, 1e-5);
  EXPECT_NEAR(got.b, want.b, 1e-5);
  EXPECT_NEAR(got.a, want.a, 1e-5);
}

Color ColourOf(GameObject* o) {
  return o->GetComponent<SpriteRenderer>()->color;
}

// The world is null until Start builds it, and TearDown reads its errors, so a test here must call
// Start. Calling it again replaces the world, which lets one test run several cases.
class ChaseBackdrop : public ::testing::Test {
 public:
  void SetUp() override { ResetLevelFlags(); }
  void TearDown() override {
    for (auto& e : world->Errors()) ADD_FAILURE() << e;
  }

  // The ghost stage with the game's own backdrop in place of its bare one (Sky recoloured),
  // the ghost box at x = 4 and the turtle standing still at x = -6.
  void Start() {
    world = std::make_unique<TestWorld>();
    SetUp();
    json doc = HazardStage("fire", -6, kTurtleY);
    // The loop takes references, so the assignment replaces the bare background inside the
    // document itself, before Build reads it.
    for (auto& obj : doc["objects"])
      if (obj.value("name", "") == "Background")
        obj = {
            {"template", "Backdrop"},
            {"name", "Background"},
            {"set", {{"Sky:SpriteRenderer.color", {kSkyOwn.r, kSkyOwn.g, kSkyOwn.b, kSkyOwn.a}}}}};
    doc["objects"].push_back(
        {{"template", "GhostBox"}, {"name", "GhostBox"}, {"position", {4, 0.6}}});
    world->Build(doc);
    world->Step();
    Turtle()->turtleSpeed = 0;
  }
  TurtleController* Turtle() { return world->Find("Turtle")->GetComponent<TurtleController>(); }
  GhostBox* Box() { return world->Find("GhostBox")->GetComponent<GhostBox>(); }
  GameObject* Backdrop() { return world->Find("Background"); }
  GameObject* Layer(int i) { return Backdrop()->children[i]; }
  // Only Sky is recoloured by Start; the other three are expected to be plain white in the
  // template. A tinted Sky shows that the old colour is given back rather than white.
  Color Own(int i) { return i == 0 ? kSkyOwn : Color::White(); }
  void ExpectOwnColours(const std::string& when) {
    for (int i = 0; i < 4; ++i) ExpectColour(ColourOf(Layer(i)), Own(i), when + ": " + kLayers[i]);
  }
  void PlaceTurtle(float x) { world->Find("Turtle")->transform.SetPosition({x, kTurtleY, 0}); }

  std::unique_ptr<TestWorld> world;
};

TEST_F(ChaseBackdrop, TheLayersAreDimmedWhileTheGhostIsOutAndGetTheirOwnColoursBackWhenItGoes) {
  enum class Escape { Banished, SentAway };
  for (Escape escape : {Escape::Banished, Escape::SentAway}) {
    SCOPED_TRACE(escape == Escape::Banished ? "three stars" : "the flipper cell");
    Start();
    // The four layers are children 0 to 3 and the chase layer is child 5. The name check stops the
    // test if the template's order changes.
    GameObject* chase = Backdrop()->children[5];
    ASSERT_EQ(chase->name, "ChaseLayer");
    GameObject* swirl = chase->children.front();
    EXPECT_EQ(swirl->name, "Swirl");
    // The shade is read from the template's own component, so retuning its colour does not break
    // the expectations below.
    Color shade = chase->children[1]->GetComponent<BackdropShade>()->color;
    ExpectOwnColours("before the box opens");

    PlaceTurtle(4);
    // Contact may take a few frames to register, so up to five are allowed before the assertion
    // decides.
    for (int f = 0; f < 5 && !Box()->ghostTrigger; ++f) world->Step();
    ASSERT_TRUE(Box()->ghostTrigger);
    // Moving the turtle away does not close the box: its count still runs on to 20, and the layers
    // must stay undimmed until then.
    PlaceTurtle(-6);
    while (Box()->countDown < 20) world->Step();
    ExpectOwnColours("while the ghost is still in its box");
    world->Step();  // the ghost comes out
    ASSERT_TRUE(chase->activeInHierarchy());
    for (int i = 0; i < 4; ++i)
      ExpectColour(ColourOf(Layer(i)), Times(Own(i), shade), std::string("chasing: ") + kLayers[i]);
    float turn = swirl->transform.localRotation();
    world->Step(10);
    EXPECT_NEAR(swirl->transform.localRotation(), turn - 50, 1e-3) << "5 degrees a frame";
    // If the shade were applied again on a later frame, Sky would have been multiplied by it more
    // than once.
    ExpectColour(ColourOf(Layer(0)), Times(kSkyOwn, shade), "still dimmed once, not again");

    if (escape == Escape::Banished)
      Turtle()->starCount = 3;
    else
      Turtle()->flipperCellCollect = true;
    // A single step has to end the chase, hide its layer and restore the colours, whichever escape
    // was used.
    world->Step();
    ASSERT_FALSE(Box()->ghostTrigger);
    EXPECT_FALSE(chase->activeInHierarchy());
    ExpectOwnColours("after the chase");
  }
}

TEST(BackdropShade, EveryWayOutGivesTheLayersTheirOwnColoursBack) {
  const Color shade{0.5f, 0.4f, 0.8f, 1};
  const Color newer{0.2f, 0.9f, 0.3f, 1};
  // The first four ways take the shade out of action by different routes. The last also changes a
  // layer's colour while it is dimmed.
  enum class Way { Disable, HideObject, HideChaseLayer, Destroy, RecolouredMeanwhile };
  for (Way way : {Way::Disable, Way::HideObject, Way::HideChaseLayer, Way::Destroy,
                  Way::RecolouredMeanwhile}) {
    SCOPED_TRACE(static_cast<int>(way));
    TestWorld w;
    auto layer = [](const char* name, Color c) {
      return json{{"name", name},
                  {"components", {{{"type", "SpriteRenderer"}, {"color", {c.r, c.g, c.b, c.a}}}}}};
    };
    // Middle has no sprite, so the shade must cope with a layer it cannot colour. Weather fills
    // child 4 and puts ChaseLayer at 5, as in the real backdrop.
    w.Build(json::array({{{"name", "Background"},
                          {"children",
                           {layer("Sky", kSkyOwn),
                            layer("Far", Color::White()),
                            {{"name", "Middle"}},
                            layer("Near", Color::White()),
                            {{"name", "Weather"}},
                            {{"name", "ChaseLayer"},
                             {"children",
                              {{{"name", "Shade"},
                                {"components",
                                 {{{"type", "BackdropShade"},
                                   {"color", {shade.r, shade.g, shade.b, shade.a}}}}}}}}}}}}}));
    GameObject* backdrop = w.Find("Background");
    GameObject* sky = backdrop->children[0];
    GameObject* chase = backdrop->children[5];
    GameObject* shadeObj = chase->children[0];
    w.Step();
    ExpectColour(ColourOf(sky), Times(kSkyOwn, shade), "shaded");

    switch (way) {
      case Way::Disable: {
        auto* c = shadeObj->GetComponent<BackdropShade>();
        // No step comes between these calls, so disabling must restore the colour at once.
        // Otherwise enabling would dim twice and Sky's red would go from 0.5 to 0.25.
        c->SetEnabled(false);
        c->SetEnabled(true);
        ExpectColour(ColourOf(sky), Times(kSkyOwn, shade), "enabled again: dimmed once");
        c->SetEnabled(false);
        break;
      }
      case Way::HideObject:
        shadeObj->SetActive(false);
        break;
      case Way::HideChaseLayer:
        chase->SetActive(false);
        break;
      case Way::Destroy:
        w.engine().Destroy(shadeObj);
        break;
      case Way::RecolouredMeanwhile:
        // The new colour is neither Sky's own nor its dimmed one. Hiding the chase layer must then
        // leave it alone instead of putting the remembered colour back.
        sky->GetComponent<SpriteRenderer>()->color = newer;
        chase->SetActive(false);
        break;
    }
    w.Step();
    ExpectColour(ColourOf(sky), way == Way::RecolouredMeanwhile ? newer : kSkyOwn, "sky after");
    // Children 1 and 3 are checked, while child 2 is passed over because it has no sprite to read.
    ExpectColour(ColourOf(backdrop->children[1]), Color::White(), "far after");
    ExpectColour(ColourOf(backdrop->children[3]), Color::White(), "near after");
    EXPECT_TRUE(w.Errors().empty());
  }
}

TEST(BackdropShade, AnythingButAFullBackdropAboveItIsLeftAsItIs) {
  const json sprite = {{{"type", "SpriteRenderer"}}};
  // No colour is given, so the component's default tint applies. It has to differ from white for
  // the count below to notice it.
  const json shade = {{"name", "Shade"}, {"components", {{{"type", "BackdropShade"}}}}};
  struct Case {
    const char* what;
    json layout;
    int tinted;  // how many of the sprites named "Layer" it dims
  };
  // Each layout lacks something the shade looks for: layers, a parent named Background, or a
  // ChaseLayer in between. The second still has two layers to dim, and its third sprite, placed
  // after the chase layer, must stay white.
  const Case cases[] = {
      {"a backdrop with no layers",
       {{{"name", "Background"}, {"children", {{{"name", "ChaseLayer"}, {"children", {shade}}}}}}},
       0},
      {"a backdrop with two layers before its chase layer",
       {{{"name", "Background"},
         {"children",
          {{{"name", "Layer"}, {"components", sprite}},
           {{"name", "Layer"}, {"components", sprite}},
           {{"name", "ChaseLayer"}, {"children", {shade}}},
           {{"name", "Layer"}, {"components", sprite}}}}}},
       2},
      {"an object that is no backdrop",
       {{{"name", "Decor"},
         {"children",
          {{{"name", "Layer"}, {"components", sprite}},
           {{"name", "ChaseLayer"}, {"children", {shade}}}}}}},
       0},
      {"no chase layer above it", {{{"name", "Background"}, {"children", {shade}}}}, 0},
      {"a shade on its own", {shade}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld w;
    w.Build(c.layout);
    w.Step();
    // The sprites are given no colour and count as dimmed once they are no longer white. Each
    // comparison adds 0 or 1, so the two-layer case must reach 2 out of 3.
    int tinted = 0;
    for (auto* r : w.engine().FindObjectsOfType<SpriteRenderer>())
      tinted += r->gameObject->name == "Layer" && !(r->color == Color::White());
    EXPECT_EQ(tinted, c.tinted);
    EXPECT_TRUE(w.Errors().empty());
  }
}

}  // namespace
