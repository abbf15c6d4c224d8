// Sprites as textures. An SVG is rasterised at the scale it is drawn at and kept per scale
// step, so a sprite drawn at a steady size is rasterised once and blitted 1:1; PNG files are
// loaded once at their own size.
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
};
// The bands of an ARGB8888 surface, transparent rows left out.
std::vector<RowBand> FindRowBands(const SDL_Surface* argb);

class SpriteCache {
 public:
  struct Entry {
    SDL_Texture* texture = nullptr;
    uint64_t id = 0;      // new for every texture made, so a redraw can tell textures apart
    int w = 0, h = 0;     // texture size in pixels
    float scale = 1;      // texture pixels per sprite pixel
    bool opaque = false;  // every pixel fully covers: drawn without blending
    std::vector<RowBand> bands;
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
  // A new surface of the sprite at a scale (cursors); the caller frees it. Null when missing.
  SDL_Surface* LoadSurface(const std::string& name, float scale);
  // Once a frame, after drawing: textures not drawn for a while are freed.
  void EndFrame();

  // Scale steps are a quarter octave wide.
  static int Step(float pixelScale);
  int rasterisations() const { return rasterisations_; }
  size_t textureCount() const;

 private:
  bool MakeTexture(SDL_Surface* s, Entry& e);
  bool Fill(Entry& e, const std::string& name, bool svg, float scale);
  std::string& FileOf(const std::string& name);

  SDL_Renderer* renderer_;
  Resources& resources_;
  std::map<std::pair<std::string, int>, Entry> entries_;
  std::map<std::string, std::string> files_;  // name -> file ("" = missing, reported once)
  std::vector<SDL_Texture*> retired_;         // replaced this frame; freed once the frame is drawn
  uint64_t frame_ = 0;
  int rasterisations_ = 0;
  int maxTexture_ = 8192;
};
