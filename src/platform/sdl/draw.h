// Draws the engine's render model with an SDL_Renderer: the world (sprites, tiled sprites,
// lines, particles, world text) by sorting layer, order and depth, then the interface canvases
// on top in their sorting order. A frame is first listed as commands and compared with the
// last frame drawn: an equal frame is not drawn at all, and where only a few commands
// changed, only the rectangle they cover is drawn again. Nothing is presented here, so the
// same code draws into a window or into a surface. A sprite mask clips the renderers on its
// object and below it to the rectangle of its picture.
#pragma once

#include <SDL2/SDL_render.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/math.h"
#include "platform/sdl/sprite_cache.h"
#include "platform/sdl/text.h"

class Engine;
class Resources;
class GameObject;
class Renderer;
class SpriteRenderer;
class SpriteMask;
class LineRenderer;
class ParticleSystem;
class TextMesh;
class Image;
class Text;
class Graphic;
struct Color;

// The main camera's view of the world in window pixels (y down).
struct View {
  float cx = 0, cy = 0;  // world point at the window centre
  float ppu = 100;       // window pixels per world unit
  int w = 1, h = 1;
  SDL_FPoint ToScreen(Vec2 p) const {
    return {w * 0.5f + (p.x - cx) * ppu, h * 0.5f - (p.y - cy) * ppu};
  }
  bool Outside(SDL_FPoint c, float radius) const {
    return c.x + radius < 0 || c.y + radius < 0 || c.x - radius > w || c.y - radius > h;
  }
};

// One drawing operation of a frame.
struct DrawCmd {
  enum Kind : uint8_t { Clear, Copy, CopyEx, Geometry, Fill };
  Kind kind = Copy;
  SDL_Texture* texture = nullptr;
  uint64_t textureId = 0;
  bool hasSrc = false;
  SDL_Rect src{};
  SDL_FRect dst{};
  bool exact = false;   // a whole-pixel copy at the texture's own size
  bool opaque = false;  // the texture covers every pixel it is drawn on
  float angle = 0;
  bool hasCenter = false;
  SDL_FPoint center{};
  int flip = 0;
  SDL_Color color{255, 255, 255, 255};
  int first = 0, count = 0;            // vertices of a Geometry, bands of an exact Copy
  int firstIndex = 0, indexCount = 0;  // indices of a Geometry, relative to first
  bool hasClip = false;                // drawn only inside clip (a sprite mask)
  SDL_Rect clip{};
};

// What a Draw changed of the picture.
struct DrawResult {
  bool drawn = false;  // false: the picture is the same as before
  bool full = false;   // the whole picture; otherwise only `dirty`
  SDL_Rect dirty{};
};

class SceneDrawer {
 public:
  SceneDrawer(SDL_Renderer* renderer, Resources& resources);
  ~SceneDrawer();
  SceneDrawer(const SceneDrawer&) = delete;
  SceneDrawer& operator=(const SceneDrawer&) = delete;

  // Draws the engine's screens over the last picture drawn. force draws all of it; without
  // partial, any change draws all of it (for renderers whose picture is not kept).
  DrawResult Draw(Engine& engine, bool force = false, bool partial = false);
  int commandCount() const { return static_cast<int>(cmds_.size()); }
  SpriteCache& sprites() { return sprites_; }
  TextRenderer& texts() { return texts_; }
  const View& view() const { return view_; }
  // Large pictures kept as copies in the colour they are drawn in.
  size_t tintedCount() const;
  // Sprites kept as copies turned or mirrored the way they are drawn.
  size_t turnedCount() const;
  // Pixels of the last frame drawn that were left out, hidden under opaque pictures above.
  long hiddenPixels() const { return hiddenPixels_; }

 private:
  struct Item {
    int layer, order;
    float z;
    Renderer* renderer;
  };
  void SetView();
  void DrawRenderer(Renderer* r);
  void DrawSprite(const SpriteRenderer& s);
  // A large picture drawn as its strips that are on screen; false when it is drawn whole.
  bool DrawStrips(const std::string& name, float pixelScale, SDL_FRect dst, Color color,
                  bool flipX);
  void DrawQuad(const SpriteCache::Entry& tex, SDL_FPoint center, float wpx, float hpx, float angle,
                bool flipX, bool flipY, Color color);
  void DrawTiled(const SpriteRenderer& s, const SpriteCache::Entry& tex, Vec2 natural);
  // The tiles' vertices and indices, on screen less `offset`; false when there are too many.
  bool AddTiles(const SpriteRenderer& s, Vec2 natural, SDL_FPoint offset, SDL_Color color);
  // An unrotated tiled sprite drawn as one picture of all its tiles, made once for its size;
  // false while its size is new or when it is too large.
  bool DrawTiledPicture(const SpriteRenderer& s, const SpriteCache::Entry& tex, Vec2 natural);
  // Draws the vertices from firstVertex and indices from firstIndex into a new picture.
  bool MakeTiledPicture(SpriteCache::Entry& out, SDL_Texture* tile, int firstVertex, int firstIndex,
                        int w, int h);
  // A large picture in a steady colour as a w x h copy in that colour (its own size, or the
  // size it is stretched to); null for white, small pictures and a colour or size not held
  // since the last frame.
  const SpriteCache::Entry* Tinted(const SpriteCache::Entry& tex, SDL_Color color, int w, int h);
  // A sprite turned by `angle` degrees clockwise and mirrored by `flip`, drawn in `color` from a
  // copy made for that turn; false while the turn is new or the copies' room is full.
  bool CopyTurned(const SpriteCache::Entry& tex, SDL_FRect dst, float angle, int flip, Color color);
  // A new w x h picture drawn by `draw` onto transparent pixels.
  bool MakePicture(SpriteCache::Entry& out, int w, int h, const std::function<bool()>& draw);
  void SweepPictures();
  // Keeps a sprite mask's window rectangle for the renderers on its object and below it.
  void AddMask(const SpriteMask& m);
  const SDL_Rect* MaskFor(const Renderer& r) const;
  void DrawLine(const LineRenderer& l);
  void DrawParticles(const ParticleSystem& p);
  void DrawTextMesh(const TextMesh& t);
  void DrawInterface(GameObject* o);
  void DrawImage(const Image& img, Color tint);
  void DrawText(const Text& t, Color tint);
  void Copy(const SpriteCache::Entry& tex, const SDL_Rect* src, SDL_FRect dst, Color color);
  void Copy(const TextRenderer::Entry& tex, SDL_FRect dst, Color color);
  void CopyEx(SDL_Texture* tex, uint64_t id, SDL_FRect dst, Color color, float angle,
              const SDL_FPoint* center, int flip);
  void BeginGeometry();
  void EndGeometry(SDL_Texture* tex, uint64_t id);
  DrawResult Compare(bool force, bool partial);
  bool SameAsBefore(size_t i) const;
  SDL_Rect Bounds(const DrawCmd& c, const std::vector<SDL_Vertex>& verts) const;
  void Execute(const SDL_Rect* clip);
  // A large translucent fill drawn from a picture in its colour, tile by tile; false when it
  // is small or the picture cannot be made.
  bool FillFromPlain(SDL_FRect d, SDL_Color color);
  // The rectangle of a command whose hidden rows can be left out (a clear, a fill, a
  // whole-pixel copy); false for the others.
  bool CutRect(const DrawCmd& c, SDL_Rect& r) const;
  // The first row of r hidden by what is drawn later, in every column of r.
  int HiddenFrom(const SDL_Rect& r) const;
  void AddCover(const DrawCmd& c, const SDL_Rect& r);
  // For each command, the row from which it is hidden (cuts_).
  void FindHiddenRows();

  SDL_Renderer* renderer_;
  Resources& resources_;
  SpriteCache sprites_;
  TextRenderer texts_;
  SDL_Texture* dot_ = nullptr;  // soft round particle
  View view_;
  std::vector<Item> items_;
  std::vector<DrawCmd> cmds_;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  std::vector<RowBand> bands_;
  std::vector<int> cover_;  // per window column: opaquely covered from this row down
  std::vector<int> cuts_;   // per command: hidden from this row down
  long hiddenPixels_ = 0;
  std::vector<const SpriteCache::Strip*> strips_;
  int geometryStart_ = 0, geometryIndexStart_ = 0;
  // The last frame drawn, to compare with.
  std::vector<DrawCmd> prevCmds_;
  std::vector<SDL_Vertex> prevVerts_;
  std::vector<int> prevIndices_;
  std::vector<RowBand> prevBands_;
  bool drawnBefore_ = false;
  std::string screen_;  // the engine's screen when last drawn
  // Tiled sprites as whole pictures: tile texture, size in 1/64 pixels, tile counts, flips.
  using TiledKey = std::tuple<uint64_t, long, long, int, int, int>;
  struct TiledPicture {
    SpriteCache::Entry tex;  // no texture until the size has held for a frame
    uint64_t firstUsed = 0;
  };
  std::map<TiledKey, TiledPicture> tiled_;
  using TintedKey = std::tuple<uint64_t, uint32_t, int, int>;  // texture id, colour, size
  std::map<TintedKey, TiledPicture> tinted_;
  // Texture id, size in 1/64 pixels, turn in steps, flips, colour.
  using TurnedKey = std::tuple<uint64_t, long, long, long, int, uint32_t>;
  std::map<TurnedKey, TiledPicture> turned_;
  long turnedBytes_ = 0;
  std::map<uint32_t, TiledPicture> plains_;  // 256 x 256 pictures of one colour (0xRRGGBB)
  int turnedMade_ = 0;
  uint64_t frame_ = 0;
  std::vector<std::pair<const GameObject*, SDL_Rect>> masks_;
};
