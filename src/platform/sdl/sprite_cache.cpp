#include "platform/sdl/sprite_cache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/resources.h"

namespace {
constexpr float kPixelsPerUnit = 100;  // sprite pixels per world unit
constexpr int kStepsPerOctave = 4;
constexpr int kMinStep = -6 * kStepsPerOctave;  // 1/64 of the sprite's own size
constexpr int kMaxStep = 3 * kStepsPerOctave;   // 8 times
constexpr uint64_t kKeepFrames = 600;           // unused textures go after about 10 s
constexpr int kSettleFrames = 30;               // a size held this long gets a texture of its own
}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer, Resources& resources)
    : renderer_(renderer), resources_(resources) {
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0)
    maxTexture_ = std::min({maxTexture_, info.max_texture_width, info.max_texture_height});
}

SpriteCache::~SpriteCache() {
  for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
  for (auto& [key, e] : entries_)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

int SpriteCache::Step(float pixelScale) {
  if (!(pixelScale > 0)) return kMinStep;
  int s = static_cast<int>(std::ceil(std::log2(pixelScale) * kStepsPerOctave - 1e-3));
  return std::clamp(s, kMinStep, kMaxStep);
}

size_t SpriteCache::textureCount() const {
  size_t n = 0;
  for (auto& [key, e] : entries_)
    if (e.texture) ++n;
  return n;
}

std::string& SpriteCache::FileOf(const std::string& name) {
  auto it = files_.find(name);
  if (it != files_.end()) return it->second;
  std::string file = resources_.SpriteFile(name);
  if (file.empty()) Log::Error("no sprite named \"" + name + "\"");
  return files_.emplace(name, file).first->second;
}

SDL_Surface* SpriteCache::LoadSurface(const std::string& name, float scale) {
  std::string& file = FileOf(name);
  if (file.empty()) return nullptr;
  SDL_Surface* s = nullptr;
  if (file.ends_with(".svg")) {
    Vec2 size = resources_.SpriteSize(name) * (kPixelsPerUnit * scale);
    // The rasteriser keeps the aspect and takes the smaller of the two scales: rounding
    // both up keeps the picture from coming out a pixel narrow.
    int w = std::clamp(static_cast<int>(std::ceil(size.x - 1e-3f)), 1, maxTexture_);
    int h = std::clamp(static_cast<int>(std::ceil(size.y - 1e-3f)), 1, maxTexture_);
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (rw) {
      s = IMG_LoadSizedSVG_RW(rw, w, h);
      SDL_RWclose(rw);
    }
    ++rasterisations_;
  } else {
    s = IMG_Load(file.c_str());
  }
  if (!s) {
    Log::Error("cannot read sprite " + file + ": " + IMG_GetError());
    file.clear();  // reported once
  }
  return s;
}

std::vector<RowBand> FindRowBands(const SDL_Surface* argb) {
  std::vector<RowBand> bands;
  for (int y = 0; y < argb->h; ++y) {
    auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
    Uint32 all = 0xFFFFFFFF, any = 0;
    for (int x = 0; x < argb->w; ++x) {
      all &= row[x];
      any |= row[x];
    }
    if ((any >> 24) == 0) continue;  // nothing to draw in this row
    bool opaque = (all >> 24) == 0xFF;
    if (!bands.empty() && bands.back().y1 == y && bands.back().opaque == opaque)
      ++bands.back().y1;
    else
      bands.push_back({y, y + 1, opaque});
  }
  return bands;
}

namespace {
uint64_t gNextTextureId = 1;
}

bool SpriteCache::MakeTexture(SDL_Surface* s, Entry& e) {
  // ARGB8888 is what SDL's blitters and the window surfaces handle fastest.
  SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? s
                          : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return false;
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, argb);
  if (t) {
    e.bands = FindRowBands(argb);
    e.opaque =
        e.bands.size() == 1 && e.bands[0].opaque && e.bands[0].y0 == 0 && e.bands[0].y1 == argb->h;
    e.w = argb->w;
    e.h = argb->h;
  }
  if (argb != s) SDL_FreeSurface(argb);
  if (!t) return false;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  if (e.texture) retired_.push_back(e.texture);  // commands of this frame may still use it
  e.texture = t;
  e.id = gNextTextureId++;
  return true;
}

bool SpriteCache::Fill(Entry& e, const std::string& name, bool svg, float scale) {
  SDL_Surface* s = LoadSurface(name, svg ? scale : 1.0f);
  if (!s) return false;
  bool made = MakeTexture(s, e);
  SDL_FreeSurface(s);
  if (!made) return false;
  e.scale = svg ? scale : 1.0f;
  e.wantFrames = 0;
  return true;
}

const SpriteCache::Entry* SpriteCache::Get(const std::string& name, float pixelScale) {
  if (name.empty() || !(pixelScale > 0)) return nullptr;
  const std::string& file = FileOf(name);
  if (file.empty()) return nullptr;
  bool svg = !file.ends_with(".png");
  pixelScale = std::clamp(pixelScale, 1.0f / 64, 8.0f);
  int step = svg ? Step(pixelScale) : 0;
  auto [it, fresh] = entries_.try_emplace({name, step});
  Entry& e = it->second;
  e.lastUsed = frame_;
  if (fresh) {
    if (!Fill(e, name, svg, pixelScale)) {
      entries_.erase(it);
      return nullptr;
    }
    return &e;
  }
  if (!e.texture) return nullptr;
  // A sprite that settles at a scale other than its texture's gets a texture of that
  // scale, once.
  if (svg && std::fabs(pixelScale - e.scale) > e.scale * 0.005f) {
    if (std::fabs(pixelScale - e.wantScale) <= e.wantScale * 1e-4f) {
      if (++e.wantFrames >= kSettleFrames) Fill(e, name, svg, pixelScale);
    } else {
      e.wantScale = pixelScale;
      e.wantFrames = 1;
    }
  }
  return &e;
}

void SpriteCache::EndFrame() {
  for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
  retired_.clear();
  ++frame_;
  if (frame_ % 60) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}
