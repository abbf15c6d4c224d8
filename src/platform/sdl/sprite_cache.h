// Sprites as textures. An SVG is rasterised at the scale it is drawn at and kept per scale
// step, so a sprite drawn at a steady size is rasterised once and blitted 1:1; PNG files are
// loaded once at their own size. A picture too large to keep whole (the wide backdrops) is
// kept as vertical strips instead: only the strips that are drawn are rasterised and kept,
// each cut down to the rows that have something in them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
class Resources;

// Rows of a picture with the same coverage: fully opaque rows can be copied without
// blending, fully transparent rows need not be drawn at all.
struct RowBand {
  int y0 = 0, y1 = 0;  // rows [y0, y1)
  bool opaque = false;
  int x0 = 0, x1 = 0;  // in a band that is not opaque: columns [x0, x1) are, in all its rows
};
// The bands of a 32-bit surface with alpha in the top byte (ARGB8888, ABGR8888), transparent
// rows left out. A band that is not opaque may still be opaque over a wide run of columns
// (a panel inside its soft edge).
std::vector<RowBand> FindRowBands(const SDL_Surface* argb);
// True when every pixel of the ARGB8888 surface is the same, given in `pixel`.
bool IsPlain(const SDL_Surface* argb, uint32_t& pixel);

class SpriteCache {
 public:
  struct Entry {
    SDL_Texture* texture = nullptr;
    uint64_t id = 0;      // new for every texture made, so a redraw can tell textures apart
    int w = 0, h = 0;     // texture size in pixels
    float scale = 1;      // texture pixels per sprite pixel
    bool opaque = false;  // every pixel fully covers: drawn without blending
    std::vector<RowBand> bands;
    bool plain = false;  // one colour all over (plainPixel, ARGB): drawn as a fill
    uint32_t plainPixel = 0;
    float wantScale = 0;
    int wantFrames = 0;
    uint64_t lastUsed = 0;
  };

  SpriteCache(SDL_Renderer* renderer, Resources& resources);
  ~SpriteCache();
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  // The texture to draw a sprite with `pixelScale` screen pixels per sprite pixel; null when
  // the sprite is missing or unreadable.
  const Entry* Get(const std::string& name, float pixelScale);
  // One vertical strip of a large picture: texture columns [x, x + tex.w) and rows
  // [y, y + tex.h) of the whole picture at its scale. tex.texture is null when the strip has
  // nothing to draw.
  struct Strip {
    int x = 0, y = 0;
    Entry tex;
  };
  // A large picture's strips that cover the fraction [u0, u1] of its width (0 left edge,
  // 1 right edge of the picture), rasterised where missing, in order from the left; w and h
  // are the whole picture's size in texture pixels. False when the sprite is not kept as
  // strips at this scale: then Get gives it whole.
  bool GetStrips(const std::string& name, float pixelScale, float u0, float u1,
                 std::vector<const Strip*>& strips, int& w, int& h);
  // A new surface of the sprite at a scale (cursors); the caller frees it. Null when missing.
  SDL_Surface* LoadSurface(const std::string& name, float scale);
  // Once a frame, after drawing: textures not drawn for a while are freed.
  void EndFrame();
  // Another screen is up; called before its first frame is listed. The strips of large
  // pictures are freed now, other textures it has not drawn a few frames from now.
  void ScreenChanged();

  // A new texture id, for textures made elsewhere that are drawn as entries.
  static uint64_t NewTextureId();
  // Scale steps are a quarter octave wide.
  static int Step(float pixelScale);
  // Texture pixels. Narrow strips keep their opaque and empty rows apart better (a hill's
  // edge crosses fewer rows of each), so less of a backdrop layer is blended.
  static constexpr int kStripWidth = 128;
  static constexpr long kStripAbove = 1L << 20;  // pictures of more pixels are kept as strips
  int rasterisations() const { return rasterisations_; }
  size_t textureCount() const;

 private:
  struct StripSet {
    float scale = 0;
    int w = 0, h = 0;  // the whole picture at that scale
    std::map<int, Strip> strips;
    float wantScale = 0;
    int wantFrames = 0;
    uint64_t lastUsed = 0;
  };

  bool MakeTexture(SDL_Surface* s, Entry& e);  // may reorder s's pixels in place
  bool Fill(Entry& e, const std::string& name, bool svg, float scale);
  std::string& FileOf(const std::string& name);
  void PixelSize(const std::string& name, float scale, int& w, int& h);
  void Resize(StripSet& set, const std::string& name, float scale);
  bool RasteriseStrips(const std::string& file, StripSet& set, int first, int last);
  void DropStrips(StripSet& set);

  SDL_Renderer* renderer_;
  Resources& resources_;
  std::map<std::pair<std::string, int>, Entry> entries_;
  std::map<std::pair<std::string, int>, StripSet> stripSets_;
  std::map<std::string, std::string> files_;  // name -> file ("" = missing, reported once)
  std::vector<SDL_Texture*> retired_;         // replaced this frame; freed once the frame is drawn
  uint64_t frame_ = 0;
  uint64_t sweepAt_ = 0;
  int rasterisations_ = 0;
  int maxTexture_ = 8192;
};
