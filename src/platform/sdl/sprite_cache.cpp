#include "platform/sdl/sprite_cache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/log.h"
#include "platform/resources.h"

namespace {
constexpr float kPixelsPerUnit = 100;  // sprite pixels per world unit
constexpr int kStepsPerOctave = 4;
constexpr int kMinStep = -6 * kStepsPerOctave;  // 1/64 of the sprite's own size
constexpr int kMaxStep = 3 * kStepsPerOctave;   // 8 times
constexpr uint64_t kKeepFrames = 600;           // unused textures go after about 10 s
constexpr uint64_t kSweepFrames = 5;            // and a few frames after the screen changed
constexpr int kSettleFrames = 30;               // a size held this long gets a texture of its own
// Strips are rasterised with this many pixels to spare on each side: the rasteriser's coverage
// at the very edge of its picture differs from the same pixels inside a larger one.
constexpr int kStripMargin = 2;

// The value of attribute `name` in an XML start tag; empty when it is not there.
std::string Attribute(const std::string& tag, const std::string& name) {
  for (size_t at = tag.find(name + "="); at != std::string::npos;
       at = tag.find(name + "=", at + 1)) {
    if (at > 0 && !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
    size_t open = at + name.size() + 1;
    if (open >= tag.size() || (tag[open] != '"' && tag[open] != '\'')) return "";
    size_t close = tag.find(tag[open], open + 1);
    if (close == std::string::npos) return "";
    return tag.substr(open + 1, close - open - 1);
  }
  return "";
}

std::string ReadAll(const std::string& file) {
  std::string text;
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) return text;
  Sint64 size = SDL_RWsize(rw);
  if (size > 0) {
    text.resize(static_cast<size_t>(size));
    text.resize(SDL_RWread(rw, text.data(), 1, text.size()));
  }
  SDL_RWclose(rw);
  return text;
}

// The SVG document drawn as a picture of w x h pixels, with its root element cut down to the
// columns [left, left + width) of that picture, at full height; the rest of the document
// stays as it is. Empty when the root element cannot be read.
std::string SvgRegion(const std::string& text, int w, int h, int left, int width) {
  size_t start = text.find("<svg");
  size_t end = start == std::string::npos ? start : text.find('>', start);
  if (end == std::string::npos) return "";
  std::string tag = text.substr(start, end - start);
  double box[4] = {0, 0, std::atof(Attribute(tag, "width").c_str()),
                   std::atof(Attribute(tag, "height").c_str())};
  std::string viewBox = Attribute(tag, "viewBox");
  if (!viewBox.empty()) {
    for (char& ch : viewBox)
      if (ch == ',') ch = ' ';
    if (std::sscanf(viewBox.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) != 4)
      return "";
  }
  if (!(box[2] > 0) || !(box[3] > 0)) return "";
  // Pixels per view-box unit, as the rasteriser takes them: the smaller of the two.
  double scale = std::min(w / box[2], h / box[3]);
  char head[256];
  std::snprintf(head, sizeof head,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.6f\" height=\"%.6f\" "
                "viewBox=\"%.6f %.6f %.6f %.6f\"",
                width / scale, box[3], box[0] + left / scale, box[1], width / scale, box[3]);
  return text.substr(0, start) + head + text.substr(end);
}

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
  for (auto& [key, set] : stripSets_) DropStrips(set);
  for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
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
  for (auto& [key, set] : stripSets_)
    for (auto& [index, strip] : set.strips)
      if (strip.tex.texture) ++n;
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
    int w = 1, h = 1;
    PixelSize(name, scale, w, h);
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

void SpriteCache::PixelSize(const std::string& name, float scale, int& w, int& h) {
  Vec2 size = resources_.SpriteSize(name) * (kPixelsPerUnit * scale);
  // The rasteriser keeps the aspect and takes the smaller of the two scales: rounding
  // both up keeps the picture from coming out a pixel narrow.
  w = std::clamp(static_cast<int>(std::ceil(size.x - 1e-3f)), 1, maxTexture_);
  h = std::clamp(static_cast<int>(std::ceil(size.y - 1e-3f)), 1, maxTexture_);
}

namespace {

// The first run of opaque pixels in a row, when it is wide enough to copy on its own.
std::pair<int, int> OpaqueRun(const Uint32* row, int w, int minRun) {
  int l = 0;
  while (l < w && (row[l] >> 24) != 0xFF) ++l;
  int r = l;
  while (r < w && (row[r] >> 24) == 0xFF) ++r;
  return r - l >= minRun ? std::make_pair(l, r) : std::make_pair(0, 0);
}

}  // namespace

std::vector<RowBand> FindRowBands(const SDL_Surface* argb) {
  std::vector<RowBand> bands;
  const int minRun = std::max(32, argb->w / 2);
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
    auto [l, r] = opaque ? std::make_pair(0, 0) : OpaqueRun(row, argb->w, minRun);
    RowBand* last = bands.empty() ? nullptr : &bands.back();
    if (last && last->y1 == y && last->opaque == opaque) {
      // Rows join a band while the opaque run they share stays wide.
      bool lastRun = last->x1 > last->x0, run = r > l;
      int il = std::max(last->x0, l), ir = std::min(last->x1, r);
      if (!lastRun && !run) {
        ++last->y1;
        continue;
      }
      if (lastRun && run && ir - il >= minRun) {
        last->x0 = il;
        last->x1 = ir;
        ++last->y1;
        continue;
      }
    }
    bands.push_back({y, y + 1, opaque, l, r});
  }
  return bands;
}

bool IsPlain(const SDL_Surface* argb, uint32_t& pixel) {
  if (argb->w <= 0 || argb->h <= 0) return false;
  pixel = *static_cast<const Uint32*>(argb->pixels);
  for (int y = 0; y < argb->h; ++y) {
    auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x)
      if (row[x] != pixel) return false;
  }
  return true;
}

namespace {
uint64_t gNextTextureId = 1;

// The rasteriser's RGBA pixels reordered to ARGB8888 where they are.
void SwapRedAndBlue(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      Uint32 p = row[x];
      row[x] = (p & 0xFF00FF00) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
    }
  }
}

}  // namespace

uint64_t SpriteCache::NewTextureId() {
  return gNextTextureId++;
}

bool SpriteCache::MakeTexture(SDL_Surface* s, Entry& e) {
  // ARGB8888 is what SDL's blitters and the window surfaces handle fastest. The rasteriser's
  // RGBA is reordered in place, so a picture is never held three times over.
  SDL_Surface* argb = s;
  if (s->format->format == SDL_PIXELFORMAT_ABGR8888 && !SDL_MUSTLOCK(s))
    SwapRedAndBlue(s);
  else if (s->format->format != SDL_PIXELFORMAT_ARGB8888)
    argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return false;
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     argb->w, argb->h);
  if (t && SDL_UpdateTexture(t, nullptr, argb->pixels, argb->pitch) != 0) {
    SDL_DestroyTexture(t);
    t = nullptr;
  }
  if (t) {
    e.bands = FindRowBands(argb);
    e.opaque =
        e.bands.size() == 1 && e.bands[0].opaque && e.bands[0].y0 == 0 && e.bands[0].y1 == argb->h;
    e.plain = IsPlain(argb, e.plainPixel);
    e.w = argb->w;
    e.h = argb->h;
  }
  if (argb != s) SDL_FreeSurface(argb);
  if (!t) return false;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  if (e.texture) retired_.push_back(e.texture);  // commands of this frame may still use it
  e.texture = t;
  e.id = NewTextureId();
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

// ---- strips of large pictures ----------------------------------------------------------------

void SpriteCache::DropStrips(StripSet& set) {
  for (auto& [index, strip] : set.strips)
    if (strip.tex.texture) retired_.push_back(strip.tex.texture);  // this frame may use them
  set.strips.clear();
}

void SpriteCache::Resize(StripSet& set, const std::string& name, float scale) {
  DropStrips(set);
  set.scale = scale;
  set.wantFrames = 0;
  PixelSize(name, scale, set.w, set.h);
}

bool SpriteCache::RasteriseStrips(const std::string& file, StripSet& set, int first, int last) {
  // One rasterisation for the run of strips, a little wider than they are, then cut.
  int x0 = first * kStripWidth - kStripMargin;
  int x1 = std::min((last + 1) * kStripWidth, set.w) + kStripMargin;
  std::string region = SvgRegion(ReadAll(file), set.w, set.h, x0, x1 - x0);
  ++rasterisations_;
  SDL_Surface* run = nullptr;
  if (!region.empty()) {
    SDL_RWops* rw = SDL_RWFromConstMem(region.data(), static_cast<int>(region.size()));
    if (rw) run = IMG_LoadSizedSVG_RW(rw, x1 - x0, set.h);
    if (rw) SDL_RWclose(rw);
  }
  if (!run) {
    Log::Error("cannot read sprite " + file + (region.empty() ? ": no svg element" : ""));
    return false;
  }
  if (run->format->BytesPerPixel != 4 || run->format->Amask != 0xFF000000) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(run, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(run);
    if (!argb) return false;
    run = argb;
  }
  // Each strip is a view into the run's pixels, reordered there and copied into its texture.
  Uint32 format = run->format->format;
  for (int k = first; k <= last; ++k) {
    Strip& strip = set.strips[k];
    strip.x = k * kStripWidth;
    int left = strip.x - x0, width = std::min({kStripWidth, set.w - strip.x, run->w - left});
    if (width <= 0) continue;
    auto* pixels = static_cast<Uint8*>(run->pixels) + left * 4;
    SDL_Surface* column = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, std::min(run->h, set.h),
                                                             32, run->pitch, format);
    if (!column) continue;
    // Only the rows from the first to the last that have something in them are kept.
    std::vector<RowBand> bands = FindRowBands(column);
    SDL_FreeSurface(column);
    if (bands.empty()) continue;
    strip.y = bands.front().y0;
    column = SDL_CreateRGBSurfaceWithFormatFrom(pixels + strip.y * run->pitch, width,
                                                bands.back().y1 - strip.y, 32, run->pitch, format);
    if (!column) continue;
    MakeTexture(column, strip.tex);
    SDL_FreeSurface(column);
  }
  SDL_FreeSurface(run);
  return true;
}

bool SpriteCache::GetStrips(const std::string& name, float pixelScale, float u0, float u1,
                            std::vector<const Strip*>& strips, int& w, int& h) {
  strips.clear();
  if (name.empty() || !(pixelScale > 0)) return false;
  const std::string& file = FileOf(name);
  if (file.empty() || !file.ends_with(".svg")) return false;
  pixelScale = std::clamp(pixelScale, 1.0f / 64, 8.0f);
  auto key = std::make_pair(name, Step(pixelScale));
  auto it = stripSets_.find(key);
  if (it == stripSets_.end()) {
    if (entries_.count(key)) return false;  // already kept whole at this step
    int fw = 1, fh = 1;
    PixelSize(name, pixelScale, fw, fh);
    if (static_cast<long>(fw) * fh <= kStripAbove) return false;
    it = stripSets_.try_emplace(key).first;
    Resize(it->second, name, pixelScale);
  } else {
    // As with whole textures: a picture that settles at another scale is cut again, once.
    StripSet& set = it->second;
    if (std::fabs(pixelScale - set.scale) > set.scale * 0.005f) {
      if (std::fabs(pixelScale - set.wantScale) <= set.wantScale * 1e-4f) {
        if (++set.wantFrames >= kSettleFrames) Resize(set, name, pixelScale);
      } else {
        set.wantScale = pixelScale;
        set.wantFrames = 1;
      }
    }
  }
  StripSet& set = it->second;
  set.lastUsed = frame_;
  w = set.w;
  h = set.h;
  if (!(u1 > u0)) return true;
  int count = (set.w + kStripWidth - 1) / kStripWidth;
  int first = std::clamp(static_cast<int>(std::floor(u0 * set.w)) / kStripWidth, 0, count - 1);
  int last = std::clamp((static_cast<int>(std::ceil(u1 * set.w)) - 1) / kStripWidth, 0, count - 1);
  // The missing strips are rasterised by runs, one rasterisation for each run.
  for (int k = first; k <= last;) {
    if (set.strips.count(k)) {
      ++k;
      continue;
    }
    int end = k;
    while (end < last && !set.strips.count(end + 1)) ++end;
    if (!RasteriseStrips(file, set, k, end))
      for (int i = k; i <= end; ++i) set.strips[i].x = i * kStripWidth;  // tried, left empty
    k = end + 1;
  }
  for (int k = first; k <= last; ++k) {
    auto st = set.strips.find(k);
    if (st == set.strips.end()) continue;
    st->second.tex.lastUsed = frame_;
    if (st->second.tex.texture) strips.push_back(&st->second);
  }
  return true;
}

void SpriteCache::ScreenChanged() {
  // The large pictures go at once, before the new screen makes its own; a screen that shows
  // the same picture cuts it again.
  for (auto& [key, set] : stripSets_)
    for (auto& [index, strip] : set.strips)
      if (strip.tex.texture) SDL_DestroyTexture(strip.tex.texture);
  stripSets_.clear();
  sweepAt_ = frame_ + kSweepFrames;
}

void SpriteCache::EndFrame() {
  for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
  retired_.clear();
  ++frame_;
  uint64_t keep = kKeepFrames;
  if (frame_ == sweepAt_) {
    keep = kSweepFrames;  // a new screen is up: what it has not drawn by now goes
  } else if (frame_ % 60) {
    return;
  }
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > keep) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  // Strips that have not been on screen for a while go, and pictures with none left.
  for (auto it = stripSets_.begin(); it != stripSets_.end();) {
    auto& strips = it->second.strips;
    for (auto st = strips.begin(); st != strips.end();) {
      if (frame_ - st->second.tex.lastUsed > keep) {
        if (st->second.tex.texture) SDL_DestroyTexture(st->second.tex.texture);
        st = strips.erase(st);
      } else {
        ++st;
      }
    }
    if (strips.empty() && frame_ - it->second.lastUsed > keep)
      it = stripSets_.erase(it);
    else
      ++it;
  }
}
