// The desktop frontend: drawing into a software surface, input mapping, the mixer, and the
// game in a real window under Xvfb.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_harness.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/run_hooks.h"
#include "platform/sdl/draw.h"
#include "platform/sdl/input_map.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/ui.h"
#include "support/harness.h"

extern char** environ;
namespace fs = std::filesystem;
using nlohmann::json;

// SDL does not shut libdbus down when it quits, so the session-bus library keeps a block
// that a sanitizer build would report as a leak of this program (or of the game's).
constexpr const char* kLeakSuppressions = "leak:libdbus-1.so\n";
extern "C" const char* __lsan_default_suppressions() {
  return kLeakSuppressions;
}

namespace {

// ---- drawing into a surface ----------------------------------------------------------------

// A 200 x 200 picture of a camera of half-height 1 at the origin: 100 pixels per unit.
class DrawStage {
 public:
  DrawStage() : world_(Options()) {
    world_.engine().renderState.screenWidth = kSize;
    world_.engine().renderState.screenHeight = kSize;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGB888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    drawer_ = std::make_unique<SceneDrawer>(renderer_, *world_.engine().resources);
    world_.Build(json::parse(R"([{"name": "Camera", "tag": "MainCamera", "position": [0, 0, -10],
        "components": [{"type": "Camera", "orthographicSize": 1, "backgroundColor": [0, 0, 0, 1]}]}])"));
  }
  ~DrawStage() {
    drawer_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }

  static constexpr int kSize = 200;
  TestWorld& world() { return world_; }
  SceneDrawer& drawer() { return *drawer_; }
  GameObject* Add(const std::string& object) { return world_.BuildOne(json::parse(object)); }
  DrawResult Draw(bool partial = true) {
    world_.engine().ui->Layout();
    DrawResult r = drawer_->Draw(world_.engine(), false, partial);
    SDL_RenderFlush(renderer_);
    return r;
  }
  // 'r', 'b' or '.' (background) for the pixel at x, y (y down).
  char At(int x, int y) const {
    Uint32 p = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                                y * surface_->pitch + x * 4);
    Uint8 r, g, b;
    SDL_GetRGB(p, surface_->format, &r, &g, &b);
    if (r > 200 && g < 60 && b < 60) return 'r';
    if (b > 200 && r < 60 && g < 60) return 'b';
    if (r < 30 && g < 30 && b < 30) return '.';
    return '?';
  }
  // The picture's pixels, row by row.
  std::vector<Uint32> Pixels() const {
    std::vector<Uint32> out;
    for (int y = 0; y < kSize; ++y) {
      auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                                  y * surface_->pitch);
      out.insert(out.end(), row, row + kSize);
    }
    return out;
  }

 private:
  static TestWorld::Options Options() {
    TestWorld::Options o;
    o.gameTypes = false;
    o.content = {std::string(SHELLWALK_TEST_FIXTURES) + "/sdl"};
    return o;
  }
  TestWorld world_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneDrawer> drawer_;
};

std::string SpriteObject(const std::string& sprite, const std::string& extra) {
  return R"({"name": ")" + sprite + R"(", )" + extra +
         R"(, "components": [{"type": "SpriteRenderer", "sprite": ")" + sprite + "\"}]}";
}

}  // namespace

TEST(SceneDraw, SortsByLayerThenOrderThenDepthThenCreation) {
  struct Side {
    const char* layer;
    int order;
    float z;
  };
  struct Case {
    Side red, blue;  // red is made first
    char top;
  } cases[] = {
      {{"Foreground", 0, 0}, {"Background", 0, 0}, 'r'},
      {{"Platforms", 5, 0}, {"Platforms", 2, 0}, 'r'},
      {{"Player", 1, 0}, {"Player", 1, 1}, 'r'},           // the blue one is farther away
      {{"Player", 1, 0}, {"Player", 1, 0}, 'b'},           // a tie goes to the later one
      {{"NoSuchLayer", 9, 0}, {"Background", 0, 0}, 'b'},  // unknown layers sort as Default
  };
  for (const Case& c : cases) {
    DrawStage stage;
    for (auto [sprite, side] : {std::pair{"test_red", c.red}, std::pair{"test_blue", c.blue}}) {
      GameObject* o =
          stage.Add(SpriteObject(sprite, "\"position\": [0, 0, " + std::to_string(side.z) + "]"));
      auto* r = o->GetComponent<SpriteRenderer>();
      r->sortingLayerName = side.layer;
      r->sortingOrder = side.order;
    }
    stage.Draw();
    EXPECT_EQ(stage.At(100, 100), c.top)
        << c.red.layer << " " << c.red.order << " vs " << c.blue.layer;
  }
}

TEST(SceneDraw, PlacesSpritesWithYUpAndMirrorsThem) {
  struct Case {
    const char* object;
    bool flipX;
    const char* quadrant;  // the top-right quadrant along a row: left part, right part
  } cases[] = {
      {R"("position": [0.5, 0.5, 0])", false, "rb"},
      {R"("position": [0.5, 0.5, 0])", true, "br"},
      {R"("position": [0.5, 0.5, 0], "scale": [-1, 1, 1])", false, "br"},
      {R"("position": [0.5, 0.5, 0], "rotation": 180)", false, "br"},
  };
  for (const Case& c : cases) {
    DrawStage stage;
    GameObject* o = stage.Add(SpriteObject("test_halves", c.object));
    o->GetComponent<SpriteRenderer>()->flipX = c.flipX;
    stage.Draw();
    std::string got{stage.At(125, 50), stage.At(175, 50)};
    EXPECT_EQ(got, c.quadrant) << c.object << (c.flipX ? " flipped" : "");
    EXPECT_EQ(stage.At(50, 150), '.') << "the bottom-left quadrant stays empty";
  }
  // Large rotated sprites take another way to the screen: turned a quarter anticlockwise,
  // the red left half comes to the bottom.
  for (bool flipX : {false, true}) {
    DrawStage stage;
    GameObject* o = stage.Add(SpriteObject("test_halves", R"("scale": [3, 3, 1], "rotation": 90)"));
    o->GetComponent<SpriteRenderer>()->flipX = flipX;
    stage.Draw();
    std::string got{stage.At(100, 20), stage.At(100, 180)};
    EXPECT_EQ(got, flipX ? "rb" : "br") << (flipX ? "flipped" : "");
  }
}

TEST(SceneDraw, TiledSpritesRepeatAndCutTheirPicture) {
  DrawStage stage;
  GameObject* o = stage.Add(SpriteObject("test_halves", R"("position": [0, 0, 0])"));
  auto* r = o->GetComponent<SpriteRenderer>();
  r->drawMode = SpriteDrawMode::Tiled;
  auto row = [&](std::initializer_list<int> xs) {
    std::string got;
    for (int x : xs) got += stage.At(x, 100);
    return got;
  };
  // A new size is drawn tile by tile, then from one picture of all tiles: the same either way.
  r->size = {2, 1};
  for (int frame = 0; frame < 3; ++frame) {
    stage.Draw();
    EXPECT_EQ(row({25, 75, 125, 175}), "rbrb") << "frame " << frame;
    EXPECT_EQ(stage.At(100, 25), '.');
  }

  r->size = {1.5f, 1};  // from x = 25 to 175: one whole tile, then half of one
  for (int frame = 0; frame < 3; ++frame) {
    stage.Draw();
    EXPECT_EQ(row({15, 30, 70, 80, 120, 130, 170, 185}), ".rrbbrr.") << "frame " << frame;
  }
  r->size = {2, 1};
  r->flipX = true;
  for (int frame = 0; frame < 3; ++frame) {
    stage.Draw();
    EXPECT_EQ(row({25, 75, 125, 175}), "brbr") << "frame " << frame;
  }
}

TEST(SceneDraw, FilledImagesShowTheirFillAmount) {
  struct Case {
    ImageType type;
    bool horizontal;
    std::vector<std::pair<int, int>> red, empty;
  } cases[] = {
      {ImageType::Filled, true, {{25, 100}}, {{100, 100}, {175, 100}}},
      {ImageType::Filled, false, {{100, 185}}, {{100, 100}, {100, 15}}},
      {ImageType::Simple, true, {{25, 100}, {175, 100}}, {}},  // only a filled image is cut
  };
  for (const Case& c : cases) {
    DrawStage stage;
    stage.world().Build(json::parse(R"([{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "Bar", "components": [
            {"type": "RectTransform", "sizeDelta": [1080, 1080]},
            {"type": "Image", "sprite": "test_red", "fillAmount": 0.25}]}]}])"));
    auto* img = stage.world().Find("Bar")->GetComponent<Image>();
    img->type = c.type;
    img->fillHorizontal = c.horizontal;
    stage.world().Step();
    stage.Draw();
    for (auto [x, y] : c.red) EXPECT_EQ(stage.At(x, y), 'r') << x << "," << y;
    for (auto [x, y] : c.empty) EXPECT_EQ(stage.At(x, y), '.') << x << "," << y;
  }
}

TEST(SceneDraw, RedrawsNothingWhenUnchangedAndOnlyTheChangedPart) {
  DrawStage stage;
  GameObject* o =
      stage.Add(SpriteObject("test_red", R"("position": [-0.5, -0.5, 0], "scale": [0.2, 0.2, 1])"));
  stage.Add(SpriteObject("test_blue", R"("position": [0.5, 0.5, 0], "scale": [0.2, 0.2, 1])"));
  EXPECT_TRUE(stage.Draw().full);
  EXPECT_FALSE(stage.Draw().drawn);

  o->transform.SetPosition({-0.3f, -0.5f, 0});  // 20 px to the right
  DrawResult r = stage.Draw();
  ASSERT_TRUE(r.drawn);
  EXPECT_FALSE(r.full);
  // The old and the new place of the sprite (x 40..80, y 140..160), nothing of the blue one.
  EXPECT_LE(r.dirty.x, 40);
  EXPECT_GE(r.dirty.x + r.dirty.w, 80);
  EXPECT_LE(r.dirty.y, 140);
  EXPECT_GE(r.dirty.y + r.dirty.h, 160);
  EXPECT_LT(r.dirty.w * r.dirty.h, 60 * 40);
  EXPECT_EQ(stage.At(45, 150), '.');
  EXPECT_EQ(stage.At(75, 150), 'r');
  EXPECT_EQ(stage.At(150, 50), 'b');

  o->transform.SetPosition({-0.5f, -0.5f, 0});
  EXPECT_TRUE(stage.Draw(false).full) << "a renderer that keeps no picture redraws all of it";
}

TEST(SceneDraw, RasterisesASpriteOncePerScaleStepUntilItSettles) {
  DrawStage stage;
  GameObject* o = stage.Add(SpriteObject("test_red", R"("position": [0, 0, 0])"));
  auto scaleTo = [&](float s) {
    o->transform.SetLocalScale({s, s, 1});
    stage.Draw();
  };
  for (float s : {1.05f, 1.08f, 1.12f, 1.16f, 1.1f}) scaleTo(s);  // one scale step
  EXPECT_EQ(stage.drawer().sprites().rasterisations(), 1);
  for (int i = 0; i < 40; ++i) scaleTo(1.12f);  // held: a texture at exactly this size
  EXPECT_EQ(stage.drawer().sprites().rasterisations(), 2);
  // 65.5 pixels: the texture of 66 is as close as it gets, and stays.
  for (int i = 0; i < 100; ++i) scaleTo(0.655f);
  EXPECT_EQ(stage.drawer().sprites().rasterisations(), 3);
}

TEST(SceneDraw, DrawsALargePictureAsTheStripsOnScreen) {
  // 2400 x 600 pixels at 100 per unit: kept as strips. Its upper half is empty, its lower
  // half red on the left and blue on the right; the middle of the picture is on screen.
  DrawStage stage;
  GameObject* o = stage.Add(SpriteObject("test_wide", R"("position": [0, 0, 0])"));
  stage.Draw();
  SpriteCache& cache = stage.drawer().sprites();
  EXPECT_EQ(cache.rasterisations(), 1) << "the strips on screen are made in one go";
  EXPECT_EQ(cache.textureCount(), 3u) << "picture columns 1100..1300: strips 8 to 10 only";
  std::vector<const SpriteCache::Strip*> strips;
  int w = 0, h = 0;
  ASSERT_TRUE(cache.GetStrips("test_wide", 1, 1100.0f / 2400, 1300.0f / 2400, strips, w, h));
  EXPECT_EQ(w, 2400);
  EXPECT_EQ(h, 600);
  ASSERT_EQ(strips.size(), 3u);
  for (const SpriteCache::Strip* s : strips) {
    EXPECT_EQ(s->y, 300) << "the empty rows are not kept";
    EXPECT_EQ(s->tex.h, 300);
  }
  // The picture's own edge between red and blue at x 100, joins of strips at x 52 and 180.
  for (int y : {100, 150, 199}) {
    for (int x : {0, 51, 52, 99}) EXPECT_EQ(stage.At(x, y), 'r') << x << "," << y;
    for (int x : {100, 179, 180, 199}) EXPECT_EQ(stage.At(x, y), 'b') << x << "," << y;
  }
  for (int x : {50, 150}) EXPECT_EQ(stage.At(x, 99), '.');

  // Moved 3 units to the left: columns 1400..1600, two new strips made in one go.
  o->transform.SetPosition({-3, 0, 0});
  stage.Draw();
  EXPECT_EQ(cache.rasterisations(), 2);
  for (int x : {0, 99, 100, 199}) EXPECT_EQ(stage.At(x, 150), 'b') << x;

  // Mirrored, the strips swap sides with the picture.
  o->transform.SetPosition({0, 0, 0});
  o->GetComponent<SpriteRenderer>()->flipX = true;
  stage.Draw();
  for (int x : {0, 99}) EXPECT_EQ(stage.At(x, 150), 'b') << x;
  for (int x : {100, 180, 199}) EXPECT_EQ(stage.At(x, 150), 'r') << x;
}

TEST(SceneDraw, DrawsALargePictureInASteadyColourAsBefore) {
  // 280 x 280 pixels, red on the left, blue on the right, drawn in red: the blue half turns
  // black. The first frames modulate as they copy, later ones copy a picture in that colour.
  DrawStage stage;
  GameObject* o = stage.Add(SpriteObject("test_halves", R"("scale": [2.8, 2.8, 1])"));
  auto* r = o->GetComponent<SpriteRenderer>();
  r->color = {1, 0, 0, 1};
  for (int frame = 0; frame < 4; ++frame) {
    stage.Draw(false);
    EXPECT_EQ(std::string({stage.At(50, 100), stage.At(150, 100)}), "r.") << "frame " << frame;
  }
  r->color = Color::White();
  stage.Draw();
  EXPECT_EQ(std::string({stage.At(50, 100), stage.At(150, 100)}), "rb");
}

TEST(SceneDraw, DrawsAStretchedImageInASteadyColourAsBefore) {
  // The 280 x 280 halves stretched to 360 x 240 pixels, in half-transparent red: the first
  // frame modulates as it stretches, later ones copy a picture made at the stretched size.
  DrawStage stage;
  stage.world().Build(json::parse(R"([{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "Dim", "components": [
          {"type": "RectTransform", "sizeDelta": [1944, 1296]},
          {"type": "Image", "sprite": "test_halves", "color": [1, 0, 0, 0.5]}]}]}])"));
  stage.world().Step();
  stage.Draw(false);
  std::vector<Uint32> first = stage.Pixels();
  EXPECT_EQ(stage.drawer().tintedCount(), 0u);
  for (int frame = 1; frame < 4; ++frame) stage.Draw(false);
  EXPECT_EQ(stage.drawer().tintedCount(), 1u);
  std::vector<Uint32> later = stage.Pixels();
  int differ = 0, maxDiff = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] == later[i]) continue;
    ++differ;
    for (int shift : {0, 8, 16}) {
      int d = std::abs(static_cast<int>((first[i] >> shift) & 0xFF) -
                       static_cast<int>((later[i] >> shift) & 0xFF));
      maxDiff = std::max(maxDiff, d);
    }
  }
  EXPECT_LE(maxDiff, 2) << differ << " pixels differ";
  Uint32 left = later[100 * DrawStage::kSize + 50];  // RGB888: 0x00RRGGBB
  EXPECT_NEAR(static_cast<int>(left >> 16 & 0xFF), 128, 3) << "half red over black";
  EXPECT_EQ(later[100 * DrawStage::kSize + 150] & 0xFFFFFF, 0u) << "the blue half turns black";
}

namespace {
// How far two RGB888 pictures are apart: the largest difference in a colour channel, and in
// how many pixels they differ at all (the unused top byte left out).
int MaxChannelDiff(const std::vector<Uint32>& a, const std::vector<Uint32>& b, int& differ) {
  int maxDiff = 0;
  differ = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if ((a[i] & 0xFFFFFF) == (b[i] & 0xFFFFFF)) continue;
    ++differ;
    for (int shift : {0, 8, 16})
      maxDiff = std::max(maxDiff, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                           static_cast<int>((b[i] >> shift) & 0xFF)));
  }
  return maxDiff;
}
}  // namespace

TEST(SceneDraw, DrawsTurnedAndMirroredSpritesFromCopiesThatLookTheSame) {
  // The first frame turns the picture as it copies; once the turn has held, a copy made for
  // it is drawn instead, on whole pixels: at most the edges move by a pixel.
  const char* objects[] = {
      R"("position": [0.2, 0.1, 0], "rotation": 30)",
      R"("position": [0.2, 0.1, 0], "scale": [1.5, 1.5, 1], "rotation": -75)",
      R"("scale": [-1, 1, 1])",
  };
  for (const char* object : objects) {
    DrawStage stage;
    stage.Add(SpriteObject("test_halves", object));
    stage.Draw(false);
    std::vector<Uint32> direct = stage.Pixels();
    EXPECT_EQ(stage.drawer().turnedCount(), 0u) << object;
    stage.Draw(false);
    stage.Draw(false);
    EXPECT_EQ(stage.drawer().turnedCount(), 1u) << object;
    int differ = 0;
    int maxDiff = MaxChannelDiff(direct, stage.Pixels(), differ);
    EXPECT_LE(differ, 4 * 150) << object << ": more than the edges differ (max " << maxDiff << ")";
  }
}

TEST(SceneDraw, ASpinGetsCopiesOnlyWhenItComesRoundAgain) {
  DrawStage stage;
  GameObject* o = stage.Add(SpriteObject("test_halves", R"("position": [0, 0, 0])"));
  for (int frame = 0; frame < 36; ++frame) {  // once round in steps of 10 degrees
    o->transform.SetRotation(static_cast<float>(frame * 10));
    stage.Draw(false);
  }
  EXPECT_EQ(stage.drawer().turnedCount(), 0u) << "every turn was new";
  for (int frame = 0; frame < 36; ++frame) {
    o->transform.SetRotation(static_cast<float>(frame * 10));
    stage.Draw(false);
  }
  EXPECT_GE(stage.drawer().turnedCount(), 30u) << "the second time round they are kept";
}

TEST(SceneDraw, LeavesOutWhatOpaquePicturesAboveHide) {
  struct Case {
    const char* cover;  // a 100 x 100 blue square over the lower half of a red one
    bool hides;
  } cases[] = {
      {R"({"name": "Cover", "position": [0, -0.5, 0], "components": [
          {"type": "SpriteRenderer", "sprite": "test_blue", "sortingOrder": 1}]})",
       true},
      {R"({"name": "Cover", "position": [0, -0.5, 0], "components": [
          {"type": "SpriteRenderer", "sprite": "test_blue", "color": [1, 1, 1, 0.5], "sortingOrder": 1}]})",
       false},
  };
  for (const Case& c : cases) {
    DrawStage stage;
    stage.Add(SpriteObject("test_red", R"("scale": [1, 1, 1])"));
    stage.Add(c.cover);
    stage.Draw(false);
    EXPECT_EQ(stage.At(100, 60), 'r') << c.cover << ": the upper half still shows";
    // The cover reaches the bottom edge: the red square's lower half under it is left out,
    // the background is not, as it shows beside the cover.
    EXPECT_EQ(stage.At(100, 140), c.hides ? 'b' : '?') << c.cover;
    EXPECT_EQ(stage.drawer().hiddenPixels(), c.hides ? 100L * 50 : 0L) << c.cover;
  }
}

TEST(SceneDraw, CopiesTheOpaqueMiddleOfTranslucentRowsInPlace) {
  // A blue square inside a half-transparent red frame, over black: every row has translucent
  // pixels, the middle of the rows is copied without blending.
  DrawStage stage;
  stage.Add(SpriteObject("test_panel", R"("scale": [1.5, 1.5, 1])"));
  stage.Draw(false);
  std::vector<Uint32> px = stage.Pixels();
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * DrawStage::kSize + x]; };
  for (int y : {41, 100, 158})
    for (int x : {41, 100, 158}) EXPECT_EQ(at(x, y) & 0xFFFFFF, 0x0000FFu) << x << "," << y;
  for (auto [x, y] : {std::pair{28, 100}, {172, 100}, {100, 28}, {100, 172}}) {
    EXPECT_NEAR(static_cast<int>(at(x, y) >> 16 & 0xFF), 128, 3) << x << "," << y;
    EXPECT_EQ(at(x, y) & 0xFFFF, 0u) << x << "," << y;
  }
  EXPECT_EQ(stage.At(20, 100), '.') << "nothing beside the frame";
}

TEST(SceneDraw, DrawsPicturesOfOneColourAndLargeFillsAsBlendedBefore) {
  // Half-transparent red over black, from a picture of one colour and from a large fill.
  const char* objects[] = {
      R"({"name": "Red", "scale": [2, 2, 1], "components": [
          {"type": "SpriteRenderer", "sprite": "test_red", "color": [1, 1, 1, 0.5]}]})",
      R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"name": "Dim",
          "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
                         {"type": "Image", "color": [1, 0, 0, 0.5]}]}]})",
  };
  for (const char* object : objects) {
    DrawStage stage;
    stage.world().Build(json::parse(std::string("[") + object + "]"));
    stage.world().Step();
    stage.Draw(false);
    std::vector<Uint32> px = stage.Pixels();
    Uint32 middle = px[100 * DrawStage::kSize + 100];  // RGB888: 0x00RRGGBB
    EXPECT_NEAR(static_cast<int>(middle >> 16 & 0xFF), 128, 3) << object;
    EXPECT_EQ(middle & 0xFFFF, 0u) << object;
  }
}

TEST(SceneDraw, MasksClipTheRenderersOnAndBelowTheirObject) {
  // The mask covers the top-right quadrant; the red sprite under it covers the whole picture,
  // the blue one beside it only the left half.
  DrawStage stage;
  GameObject* mask = stage.Add(R"({"name": "Mask", "position": [0.5, 0.5, 0],
      "components": [{"type": "SpriteMask", "sprite": "test_red"}],
      "children": [{"name": "Masked", "position": [-0.5, -0.5, 0], "scale": [2, 2, 1],
          "components": [{"type": "SpriteRenderer", "sprite": "test_red"}]}]})");
  stage.Add(SpriteObject("test_blue", R"("position": [-0.5, 0, 0], "scale": [1, 2, 1])"));
  auto quadrants = [&] {  // top-left, top-right, bottom-left, bottom-right
    return std::string{stage.At(50, 50), stage.At(150, 50), stage.At(50, 150), stage.At(150, 150)};
  };
  stage.Draw();
  EXPECT_EQ(quadrants(), "brb.");
  EXPECT_EQ(stage.At(101, 99), 'r');
  EXPECT_EQ(stage.At(101, 101), '.');

  // Only the mask moves (its child stays where it is): the masked sprite's own drawing is
  // unchanged, yet it is drawn again.
  mask->transform.SetPosition({0.5f, -0.5f, 0});
  stage.world().Find("Masked")->transform.SetPosition({0, 0, 0});
  DrawResult moved = stage.Draw();
  EXPECT_TRUE(moved.drawn);
  EXPECT_EQ(quadrants(), "b.br");

  mask->GetComponent<SpriteMask>()->SetEnabled(false);  // no mask: drawn whole
  stage.Draw();
  EXPECT_EQ(quadrants(), "brbr");
}

TEST(SceneDraw, KeepsRenderedTextUntilItChanges) {
  DrawStage stage;
  GameObject* o = stage.world().BuildOne(json::parse(R"({"name": "Sign",
      "components": [{"type": "TextMesh", "text": "Hello", "fontSize": 40}]})"));
  for (int i = 0; i < 5; ++i) stage.Draw();
  EXPECT_EQ(stage.drawer().texts().cached(), 1u);
  o->GetComponent<TextMesh>()->text = "Hello!";
  EXPECT_TRUE(stage.Draw().drawn);
  EXPECT_EQ(stage.drawer().texts().cached(), 2u);
}

// ---- input ---------------------------------------------------------------------------------

namespace {

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
  }
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.repeat = repeat;
  return e;
}

// "move 10,80" "down0 10,80" "touch-down1 50,75" "key-down escape"
std::string Describe(const std::vector<RawInputEvent>& events) {
  std::ostringstream out;
  for (auto& e : events) {
    static const char* kinds[] = {"move",   "down",       "up",         "key-down",
                                  "key-up", "touch-down", "touch-move", "touch-up"};
    out << (out.tellp() ? " " : "") << kinds[e.kind];
    if (e.kind == RawInputEvent::PointerDown || e.kind == RawInputEvent::PointerUp) out << e.button;
    if (e.kind >= RawInputEvent::TouchDown) out << e.finger;
    if (e.kind == RawInputEvent::KeyDown || e.kind == RawInputEvent::KeyUp)
      out << " " << e.key;
    else
      out << " " << e.position.x << "," << e.position.y;
  }
  return out.str();
}

}  // namespace

TEST(InputMapping, MousePositionsCountFromTheBottomLeftInPixels) {
  struct Case {
    int windowW, windowH, pixelW, pixelH;
    SDL_Event event;
    const char* expect;
  } cases[] = {
      {200, 100, 200, 100, Mouse(SDL_MOUSEMOTION, 10, 20), "move 10,80"},
      {100, 50, 200, 100, Mouse(SDL_MOUSEMOTION, 10, 20), "move 20,60"},  // a high-density display
      {200, 100, 200, 100, Mouse(SDL_MOUSEBUTTONDOWN, 0, 0), "down0 0,100"},
      {200, 100, 200, 100, Mouse(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_RIGHT), "up1 5,95"},
      {200, 100, 200, 100, Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_MIDDLE), "down2 5,95"},
      {200, 100, 200, 100, Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_X1), ""},
      {200, 100, 200, 100, Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
       ""},
  };
  for (const Case& c : cases) {
    InputMap map;
    map.SetSize(c.windowW, c.windowH, c.pixelW, c.pixelH);
    std::vector<RawInputEvent> out;
    map.Translate(c.event, out);
    EXPECT_EQ(Describe(out), c.expect);
  }
}

TEST(InputMapping, TheFirstFingerDownIsThePrimaryButton) {
  InputMap map;
  map.SetSize(200, 100, 200, 100);
  std::vector<std::pair<SDL_Event, const char*>> steps = {
      {Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f), "touch-down0 50,75 move 50,75 down0 50,75"},
      {Finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f), "touch-down1 100,50"},
      {Finger(SDL_FINGERMOTION, 8, 0.6f, 0.5f), "touch-move1 120,50"},
      {Finger(SDL_FINGERMOTION, 7, 0.3f, 0.25f), "touch-move0 60,75 move 60,75"},
      {Finger(SDL_FINGERUP, 7, 0.3f, 0.25f), "touch-up0 60,75 up0 60,75"},
      {Finger(SDL_FINGERUP, 8, 0.6f, 0.5f), "touch-up1 120,50"},
      {Finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f), "touch-down0 100,50 move 100,50 down0 100,50"},
  };
  for (auto& [event, expect] : steps) {
    std::vector<RawInputEvent> out;
    map.Translate(event, out);
    EXPECT_EQ(Describe(out), expect);
  }
}

TEST(InputMapping, KeysTheGameUsesHaveTheirNames) {
  struct Case {
    SDL_Event event;
    const char* expect;
  } cases[] = {
      {Key(SDL_KEYDOWN, SDLK_ESCAPE), "key-down escape"},
      {Key(SDL_KEYUP, SDLK_SPACE), "key-up space"},
      {Key(SDL_KEYDOWN, SDLK_LSHIFT), "key-down left shift"},
      {Key(SDL_KEYDOWN, SDLK_F11), "key-down f11"},
      {Key(SDL_KEYDOWN, SDLK_SPACE, true), ""},  // held keys repeat; the game sees one press
      {Key(SDL_KEYDOWN, SDLK_a), ""},
  };
  for (const Case& c : cases) {
    InputMap map;
    std::vector<RawInputEvent> out;
    map.Translate(c.event, out);
    EXPECT_EQ(Describe(out), c.expect);
  }
}

// ---- sound ---------------------------------------------------------------------------------

namespace {

// Tests play into SDL's silent dummy device.
struct DummySoundDevice {
  DummySoundDevice() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// Hands the engine's sound reports to the mixer, as the window backend does.
class MixerOnly : DummySoundDevice, public Backend {
 public:
  SdlAudio audio;
  void PollEvents(Engine&) override {}
  void Render(Engine& e) override { audio.Sync(*e.audio, e.time.frameCount); }
  void AudioSourceChanged(AudioSource& s) override {
    audio.SourceChanged(s, s.gameObject->engine.time.frameCount);
  }
  void AudioSourceRemoved(AudioSource& s) override { audio.SourceRemoved(s); }
  void AudioGlobalChanged(bool paused, float volume) override {
    audio.GlobalChanged(paused, volume);
  }
};

}  // namespace

TEST(Mixer, ChannelsFollowTheSources) {
  auto mixer = std::make_unique<MixerOnly>();
  if (!mixer->audio.ok()) GTEST_SKIP() << "no sound device, not even SDL's dummy one";
  TestWorld w;
  w.engine().backend = mixer.get();
  GameObject* o = w.BuildOne(json::parse(R"({"name": "Rain",
      "components": [{"type": "AudioSource", "clip": "rain", "loop": true}]})"));
  auto* rain = o->GetComponent<AudioSource>();
  SdlAudio& a = mixer->audio;
  EXPECT_FALSE(a.Sounding(*rain));

  rain->Play();
  EXPECT_TRUE(a.Sounding(*rain));
  rain->Pause();
  EXPECT_TRUE(a.Paused(*rain));
  rain->UnPause();
  EXPECT_TRUE(a.Sounding(*rain));

  AudioListener::SetPause(true);
  EXPECT_TRUE(a.Paused(*rain));
  w.Step(3);
  EXPECT_TRUE(a.Paused(*rain)) << "frames under the global pause keep it paused";
  AudioListener::SetPause(false);
  EXPECT_TRUE(a.Sounding(*rain));

  rain->volume = 0.5f;
  w.Step();
  EXPECT_EQ(a.volumeOf(*rain), 64);
  rain->mute = true;
  w.Step();
  EXPECT_EQ(a.volumeOf(*rain), 0);
  EXPECT_TRUE(a.Sounding(*rain)) << "a muted source plays on, silently";

  rain->Stop();
  EXPECT_FALSE(a.Sounding(*rain));
  EXPECT_FALSE(a.Paused(*rain)) << "a stopped source gives its channel back";
  w.engine().backend = nullptr;
}

TEST(Mixer, OneShotsPlayOncePerCallBesideTheMainClip) {
  auto mixer = std::make_unique<MixerOnly>();
  if (!mixer->audio.ok()) GTEST_SKIP() << "no sound device, not even SDL's dummy one";
  TestWorld w;
  w.engine().backend = mixer.get();
  GameObject* o = w.BuildOne(json::parse(R"({"name": "Storm",
      "components": [{"type": "AudioSource", "clip": "rain", "loop": true}]})"));
  auto* s = o->GetComponent<AudioSource>();
  auto thunder = w.engine().resources->LoadClip("thunder");
  ASSERT_TRUE(thunder);
  SdlAudio& a = mixer->audio;

  s->PlayOneShot(thunder);
  s->Play();  // in the same frame: the main clip starts, the one-shot is not played again
  EXPECT_TRUE(a.Sounding(*s));
  EXPECT_EQ(a.shotsSounding(*s), 1);
  w.Step();
  s->PlayOneShot(thunder);  // a later frame
  EXPECT_EQ(a.shotsSounding(*s), 2);
  w.Step();
  EXPECT_EQ(a.shotsSounding(*s), 2);

  o->SetActive(false);  // a disabled source falls silent, one-shots too
  EXPECT_FALSE(a.Sounding(*s));
  EXPECT_EQ(a.shotsSounding(*s), 0);
  w.engine().backend = nullptr;
}

TEST(Mixer, DropsADecodedClipNothingHasPlayedForTenSeconds) {
  auto mixer = std::make_unique<MixerOnly>();
  if (!mixer->audio.ok()) GTEST_SKIP() << "no sound device, not even SDL's dummy one";
  TestWorld w;
  w.engine().backend = mixer.get();
  auto* rain = w.BuildOne(json::parse(R"({"name": "Rain",
      "components": [{"type": "AudioSource", "clip": "rain", "loop": true}]})"))
                   ->GetComponent<AudioSource>();
  auto* click = w.BuildOne(json::parse(R"({"name": "Click",
      "components": [{"type": "AudioSource", "clip": "click"}]})"))
                    ->GetComponent<AudioSource>();
  SdlAudio& a = mixer->audio;
  rain->Play();
  click->Play();
  w.Step();
  EXPECT_EQ(a.decodedClips(), 2u);
  click->Pause();
  w.Step(700);
  EXPECT_EQ(a.decodedClips(), 2u) << "a paused clip is kept";
  click->Stop();
  w.Step(700);
  EXPECT_EQ(a.decodedClips(), 1u) << "the looping rain stays, the click has gone";
  EXPECT_TRUE(a.Sounding(*rain));
  click->Play();
  EXPECT_TRUE(a.Sounding(*click)) << "decoded again when played again";
  EXPECT_EQ(a.decodedClips(), 2u);
  w.engine().backend = nullptr;
}

namespace {

// A clip of `seconds` of a quiet saw tone in the game's sound format, written for one test.
class ToneClip {
 public:
  explicit ToneClip(float seconds)
      : path_(fs::temp_directory_path() / ("shellwalk_tone_" + std::to_string(getpid()) + "_" +
                                           std::to_string(seconds) + ".wav")) {
    constexpr uint32_t kRate = 22050;
    const auto frames = static_cast<uint32_t>(seconds * kRate);
    std::ofstream out(path_, std::ios::binary);
    auto u16 = [&](uint32_t v) {
      out.put(static_cast<char>(v & 0xFF));
      out.put(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) u16((i % 100) * 40);
    out.close();
    clip = std::make_shared<AudioClip>();
    clip->name = "tone";
    clip->file = path_.string();
    clip->length = AudioClip::ReadLength(clip->file);
  }
  ~ToneClip() { fs::remove(path_); }
  ToneClip(const ToneClip&) = delete;
  ToneClip& operator=(const ToneClip&) = delete;
  AudioClipPtr clip;

 private:
  fs::path path_;
};

AudioSource* ToneSource(TestWorld& w, const AudioClipPtr& clip) {
  auto* s = w.BuildOne(json::parse(R"({"name": "Tone", "components": [{"type": "AudioSource"}]})"))
                ->GetComponent<AudioSource>();
  s->clip = clip;
  return s;
}

}  // namespace

TEST(Mixer, PitchSetsHowLongAClipIsHeard) {
  auto mixer = std::make_unique<MixerOnly>();
  if (!mixer->audio.ok()) GTEST_SKIP() << "no sound device, not even SDL's dummy one";
  TestWorld w;
  w.engine().backend = mixer.get();
  ToneClip tone(1);
  ASSERT_NEAR(tone.clip->length, 1, 1e-3);
  SdlAudio& a = mixer->audio;
  struct Case {
    float pitch, from;
    float heard, shot;  // seconds the main clip (from `from`) and a one-shot are heard
  };
  const Case cases[] = {
      {1, 0, 1, 1},  // as decoded
      {2, 0, 0.5f, 0.5f},
      {0.5f, 0, 2, 2},
      {0.6f, 0, 1 / 0.6f, 1 / 0.6f},  // the fire's crackle, the crusher's first step
      {2, 0.5f, 0.25f, 0.5f},         // the second half of the clip at double speed
      {5, 0, 1 / 3.0f, 1 / 3.0f},     // the pitch is bounded at 3
      {0, 0, 0, 0},                   // silent, and no crash
      {-1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " from " << c.from);
    AudioSource* s = ToneSource(w, tone.clip);
    s->pitch = c.pitch;
    s->Play();
    if (c.from > 0) s->SetTime(c.from);
    EXPECT_NEAR(a.lengthOf(*s), c.heard, 0.01f);
    EXPECT_EQ(a.Sounding(*s), c.heard > 0);
    s->PlayOneShot(tone.clip);
    EXPECT_EQ(a.shotsSounding(*s), c.shot > 0 ? 1 : 0);
    EXPECT_NEAR(a.shotLengthOf(*s, 0), c.shot, 0.01f);
  }

  // The engine's clock ends a pitch-2 one-second clip after half a second, as the mixer does.
  AudioSource* s = ToneSource(w, tone.clip);
  s->pitch = 2;
  s->Play();
  w.StepSeconds(0.45);
  EXPECT_TRUE(s->isPlaying());
  w.StepSeconds(0.1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(a.Sounding(*s));
  w.engine().backend = nullptr;
}

TEST(Mixer, APitchChangeGoesOnFromTheSamePlaceAtTheNewSpeed) {
  auto mixer = std::make_unique<MixerOnly>();
  if (!mixer->audio.ok()) GTEST_SKIP() << "no sound device, not even SDL's dummy one";
  TestWorld w;
  w.engine().backend = mixer.get();
  ToneClip tone(10);
  SdlAudio& a = mixer->audio;
  AudioSource* s = ToneSource(w, tone.clip);
  s->Play();
  w.Step(30);
  s->pitch = 2;  // as the crusher's rising pitch changes a playing source
  w.Step();
  EXPECT_NEAR(a.lengthOf(*s), (10 - s->time()) / 2, 0.01f);
  EXPECT_EQ(a.decodedClips(), 2u) << "the clip and its copy at pitch 2";

  const float heard = a.lengthOf(*s);
  s->pitch = 2.01f;
  w.Step();
  EXPECT_EQ(a.lengthOf(*s), heard) << "within a pitch step the clip plays on undisturbed";
  EXPECT_EQ(a.decodedClips(), 2u);

  s->pitch = 0;
  w.Step();
  EXPECT_FALSE(a.Sounding(*s));
  s->pitch = 1;
  w.Step();
  EXPECT_TRUE(a.Sounding(*s));
  EXPECT_NEAR(a.lengthOf(*s), 10 - s->time(), 0.01f);

  s->Stop();
  w.Step(700);
  EXPECT_EQ(a.decodedClips(), 0u) << "pitched copies go after ten unused seconds, as clips do";
  w.engine().backend = nullptr;
}

TEST(Mixer, AOneShotIsAsLoudAsItsSourceTimesItsScale) {
  auto mixer = std::make_unique<MixerOnly>();
  if (!mixer->audio.ok()) GTEST_SKIP() << "no sound device, not even SDL's dummy one";
  TestWorld w;
  w.engine().backend = mixer.get();
  ToneClip tone(5);
  SdlAudio& a = mixer->audio;
  AudioSource* s = ToneSource(w, tone.clip);
  s->volume = 0.5f;
  s->PlayOneShot(tone.clip, 0.5f);
  s->PlayOneShot(tone.clip);
  EXPECT_EQ(a.shotVolumeOf(*s, 0), 32);
  EXPECT_EQ(a.shotVolumeOf(*s, 1), 64);
  s->volume = 1;
  w.Step();
  EXPECT_EQ(a.shotVolumeOf(*s, 0), 64) << "the scale stays when the source's volume changes";
  EXPECT_EQ(a.shotVolumeOf(*s, 1), 128);
  w.engine().backend = nullptr;
}

// ---- the game in a window ------------------------------------------------------------------

namespace {

// An X server of its own for the test, on a display number it picks itself.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd",  fd,          "-screen",
                                     "0",    "1280x720x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      return;
    }
    // Xvfb writes the display number once it accepts clients.
    pollfd p{fds[0], POLLIN, 0};
    char buf[16] = {};
    if (poll(&p, 1, 20000) == 1 && read(fds[0], buf, sizeof buf - 1) > 0)
      display_ = ":" + std::to_string(std::atoi(buf));
    close(fds[0]);
  }
  ~XServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }  // "" when it did not start

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

// Runs a program with extra environment, its output kept, stopped after 60 s at most.
Outcome RunProgram(std::vector<std::string> args, std::map<std::string, std::string> env,
                   const std::string& dir) {
  std::string suppressions = dir + "/leaks.supp";
  std::ofstream(suppressions) << kLeakSuppressions;
  env["LSAN_OPTIONS"] = "suppressions=" + suppressions;
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (!env.count(s.substr(0, s.find('=')))) envStrings.push_back(s);
  }
  for (auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), {"timeout", "60"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string outFile = dir + "/stdout", errFile = dir + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  Outcome o;
  pid_t pid;
  if (posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  auto slurp = [](const std::string& f) {
    std::ifstream in(f);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  o.out = slurp(outFile);
  o.err = slurp(errFile);
  return o;
}

// What a picture is made of: its size, how many colours, the share of the commonest one.
struct PictureStats {
  int w = 0, h = 0;
  size_t colours = 0;
  double commonest = 1;
};

PictureStats Examine(const std::string& png) {
  PictureStats st;
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (!loaded) return st;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return st;
  st.w = s->w;
  st.h = s->h;
  std::map<Uint32, int> count;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      ++count[*reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4) &
              0xFFFFFF];
  int most = 0;
  for (auto& [c, n] : count) most = std::max(most, n);
  st.colours = count.size();
  st.commonest = static_cast<double>(most) / (s->w * s->h);
  SDL_FreeSurface(s);
  return st;
}

std::string FreeDisplayNumber() {
  for (int n = 150; n < 250; ++n)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
        !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      return ":" + std::to_string(n);
  return ":249";
}

}  // namespace

TEST(Window, ShowsTheFirstScreensInARealWindow) {
  XServer x;
  if (x.display().empty())
    GTEST_SKIP() << "no X server: Xvfb could not be started (tools/setup installs it)";
  TempDir dir;
  std::string png = dir.path() + "/shot.png";
  std::vector<std::string> args = {SHELLWALK_BINARY, "--data-dir", dir.path() + "/player",
                                   "--window",       "1280x720",   "--screenshot"};
  // The game's own start when its main menu exists; otherwise a first screen of the test's.
  if (fs::exists(std::string(SHELLWALK_SOURCE_DATA) + "/screens/MainMenu.json")) {
    args.insert(args.end(), {"8", png});  // the menu opens after about 2 s, later in slow builds
  } else {
    args.insert(args.end(), {"1", png, "--content", std::string(SHELLWALK_TEST_FIXTURES) + "/sdl"});
  }
  Outcome o = RunProgram(
      args, {{"DISPLAY", x.display()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}},
      dir.path());
  ASSERT_EQ(o.exitCode, 0) << o.err;
  PictureStats st = Examine(png);
  EXPECT_EQ(st.w, 1280);
  EXPECT_EQ(st.h, 720);
  EXPECT_GT(st.colours, 200u) << "a blank or flat picture";
  EXPECT_LT(st.commonest, 0.6) << "one colour covers most of the picture";
}

TEST(Window, SaysSoWhenThereIsNoDisplay) {
  // An X server that is not there, and no window system at all (SDL would fall back to
  // windows nobody sees).
  std::vector<std::map<std::string, std::string>> cases = {
      {{"DISPLAY", FreeDisplayNumber()}, {"SDL_VIDEODRIVER", "x11"}},
      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
  };
  for (auto& env : cases) {
    TempDir dir;
    env["SDL_AUDIODRIVER"] = "dummy";
    env["XDG_RUNTIME_DIR"] = dir.path();  // where a Wayland compositor's socket would be
    Outcome o =
        RunProgram({SHELLWALK_BINARY, "--data-dir", dir.path() + "/player"}, env, dir.path());
    EXPECT_EQ(o.exitCode, 1) << env["DISPLAY"];
    EXPECT_NE(o.err.find("no display"), std::string::npos) << o.err;
  }
}

TEST(Window, DrawsALevelAndTakesClicksInARealWindow) {
  XServer x;
  if (x.display().empty())
    GTEST_SKIP() << "no X server: Xvfb could not be started (tools/setup installs it)";
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TestWorld w;  // outlives the window, which lets go of it when closed
  std::string error;
  auto backend = SdlBackend::Open({1280, 720, false}, error);
  ASSERT_TRUE(backend) << error;
  backend->Attach(w.engine());
  RunHarness harness(w.engine());
  ASSERT_TRUE(harness.Boot(error)) << error;

  // The game's cursor image is the window's cursor; the display may sleep until a screen
  // asks it to stay awake; focus changes reach the game.
  EXPECT_FALSE(w.engine().renderState.cursor.empty());
  EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
  Screen::SetNeverSleep(true);
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  Screen::SetNeverSleep(false);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  for (auto [event, speed] : {std::pair{SDL_WINDOWEVENT_FOCUS_LOST, 0.0f},
                              std::pair{SDL_WINDOWEVENT_FOCUS_GAINED, 1.0f}}) {
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = event;
    SDL_PushEvent(&focus);
    w.Step();
    EXPECT_EQ(Time::timeScale(), speed);
  }

  auto& hooks = GetRunHooks();
  if (!hooks.openLevel) GTEST_SKIP() << "this build cannot open levels yet";
  ASSERT_TRUE(hooks.openLevel(w.engine(), 1, 1));
  w.StepSeconds(1);
  EXPECT_EQ(w.engine().renderState.screenWidth, 1280);
  EXPECT_EQ(w.engine().renderState.screenHeight, 720);

  // A click through the window system reaches the engine at the same screen point.
  SDL_Event click = Mouse(SDL_MOUSEBUTTONDOWN, 320, 180);
  click.button.windowID = 0;
  SDL_PushEvent(&click);
  w.Step();
  EXPECT_TRUE(w.engine().input->GetMouseButton(0));
  EXPECT_FLOAT_EQ(w.engine().input->mousePosition().x, 320);
  EXPECT_FLOAT_EQ(w.engine().input->mousePosition().y, 540);
  SDL_Event release = Mouse(SDL_MOUSEBUTTONUP, 320, 180);
  SDL_PushEvent(&release);
  w.Step();
  EXPECT_FALSE(w.engine().input->GetMouseButton(0));

  TempDir dir;
  std::string png = dir.path() + "/level.png";
  backend->RequestScreenshot(png);
  w.Step();
  ASSERT_TRUE(backend->screenshotTaken());
  ASSERT_EQ(backend->screenshotError(), "");
  PictureStats st = Examine(png);
  EXPECT_EQ(st.w, 1280);
  EXPECT_GT(st.colours, 200u);
  EXPECT_LT(st.commonest, 0.6);
  EXPECT_TRUE(w.Errors().empty()) << w.Errors().front();

  // F11 switches full screen, and the engine sees the new size in the next frame.
  SDL_SetWindowSize(backend->window(), 960, 540);
  w.Step();
  EXPECT_EQ(w.engine().renderState.screenWidth, 960);
  SDL_Event f11{};
  f11.type = SDL_KEYDOWN;
  f11.key.keysym.sym = SDLK_F11;
  SDL_PushEvent(&f11);
  w.Step();
  EXPECT_TRUE(SDL_GetWindowFlags(backend->window()) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(w.engine().renderState.screenWidth, 1280);
  EXPECT_EQ(w.engine().renderState.screenHeight, 720);
  f11.type = SDL_KEYUP;
  SDL_PushEvent(&f11);
  f11.type = SDL_KEYDOWN;
  SDL_PushEvent(&f11);
  w.Step();
  EXPECT_FALSE(SDL_GetWindowFlags(backend->window()) & SDL_WINDOW_FULLSCREEN);
}
