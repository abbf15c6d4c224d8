// Camera fit, backdrop parallax and the world 2 lightning.
#include "level/camera.h"

#include <gtest/gtest.h>

#include "level/turtle_stage.h"
#include "platform/render.h"

using nlohmann::json;

// Drives the camera fit, the layer slide and the lightning frame by frame and compares them with
// worked numbers. The fit cases feed one parameterised test that sets the display size before
// building, so the camera starts with it. The slide tests share a helper that returns how far four
// layers moved in one second. The lightning is random, so it is checked by wide bounds on counted
// frames.
struct FitCase {
  int width, height;
  float halfHeight;
  float backdropScale;
};

class CameraFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(CameraFit, KeepsTheVisibleWidthOnNarrowDisplays) {
  const FitCase& c = GetParam();
  TestWorld w;
  Screen::SetSize(c.width, c.height);
  w.Build(json::array({{{"template", "Backdrop"}, {"id", "bg"}, {"scale", {1, 1, 1}}},
                       {{"template", "GameCamera"},
                        {"set", {{"CameraController.backgroundScale", {{"ref", "bg"}}}}}}}));
  w.Step();
  EXPECT_NEAR(Camera::main()->orthographicSize, c.halfHeight, 1e-3f);
  EXPECT_NEAR(w.Find("Background")->transform.localScale().x, c.backdropScale, 1e-3f);
  EXPECT_NEAR(w.Find("Background")->transform.localScale().y, c.backdropScale, 1e-3f);
}

// 1440x1080 is 4:3, narrower than 16:9 by 1.7778 / 1.3333 = 1.3333, so the half height grows to
// 4.909091 * 1.3333 = 6.5455 and the backdrop by the same factor. The 2:1 display keeps the 16:9
// values.
INSTANTIATE_TEST_SUITE_P(Displays, CameraFit,
                         ::testing::Values(FitCase{1440, 1080, 6.5455f, 1.3333f},
                                           FitCase{2160, 1080, 4.909091f, 1},
                                           FitCase{1920, 1080, 4.909091f, 1}));

namespace {

struct LayerMoves {
  float front, mid, back, backwd;
};

LayerMoves MoveOverOneSecond(bool speedHeld, float timeScale) {
  StageOptions o;
  o.objects.push_back({{"template", "Backdrop"},
                       {"set",
                        {{"BackgroundParallaxController.controller",
                          {{"ref", "turtle"}, {"component", "TurtleController"}}}}}});
  TurtleStage s(o);
  // The flag is inverted: false means the button is held.
  s.gameplay->speedButtonswitch = !speedHeld;
  s.w.StepSeconds(0.25);
  auto x = [&](const char* layer) { return s.Obj(layer)->transform.position().x; };
  LayerMoves start{x("Near"), x("Middle"), x("Far"), x("Sky")};
  // The start positions are read before the time scale changes, so a scale of 0 must give
  // differences of exactly 0.
  Time::SetTimeScale(timeScale);
  s.w.StepSeconds(1);
  return {x("Near") - start.front, x("Middle") - start.mid, x("Far") - start.back,
          x("Sky") - start.backwd};
}

}  // namespace

TEST(Parallax, LayersSlideByShareOfTheTurtleStep) {
  LayerMoves m = MoveOverOneSecond(false, 1);  // the turtle walks 0.5 units
  EXPECT_NEAR(m.front, -0.5f / 8, 2e-3f);
  EXPECT_NEAR(m.mid, -0.5f / 9, 2e-3f);
  EXPECT_NEAR(m.back, 0.5f / 10, 2e-3f);
  EXPECT_NEAR(m.backwd, 0.5f / 20, 2e-3f);
}

TEST(Parallax, TheSpeedButtonMovesEveryLayerFourTimesAsFar) {
  LayerMoves normal = MoveOverOneSecond(false, 1);
  LayerMoves fast = MoveOverOneSecond(true, 1);
  EXPECT_NEAR(fast.front / normal.front, 4, 0.05f);
  EXPECT_NEAR(fast.mid / normal.mid, 4, 0.05f);
  EXPECT_NEAR(fast.back / normal.back, 4, 0.05f);
  EXPECT_NEAR(fast.backwd / normal.backwd, 4, 0.05f);
}

TEST(Parallax, APausedGameFreezesTheLayers) {
  LayerMoves m = MoveOverOneSecond(true, 0);
  EXPECT_EQ(m.front, 0);
  EXPECT_EQ(m.backwd, 0);
}

TEST(Climate, LightningFlickersEvenWhilePaused) {
  TestWorld w;
  w.Build(json::array({{{"template", "RainClimate"}}}));
  Time::SetTimeScale(0);
  int shownFrames = 0, changes = 0;
  bool was = false;
  for (int f = 0; f < 6000; ++f) {
    w.Step();
    bool now = w.Find("LightningFlash") != nullptr;
    shownFrames += now;
    changes += now != was;
    was = now;
  }
  // Shown with 1/200 and hidden with 19/200 per frame: it shows about 5 % of the time.
  EXPECT_GT(changes, 20);
  // 5 % of 6000 frames is about 300, with some 57 changes expected, so both bounds leave room for
  // chance.
  EXPECT_GT(shownFrames, 100);
  EXPECT_LT(shownFrames, 700);
}
