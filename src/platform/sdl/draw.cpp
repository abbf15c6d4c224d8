/*
 * Turns the active objects into a list of draw commands, compares it with the list last drawn, and
 * sends SDL as little work as it can. Draw sets the view first, as world positions are converted
 * through it, then adds sorted renderers and, above them, the canvases. Compare chooses between
 * nothing, one dirty rectangle and a full frame; Execute skips rows that later commands cover.
 * Pictures that are slow to tint, turn or tile in software are made once they are seen again, kept
 * by key, and dropped by SweepPictures at the end of the frame.
 */
#include "platform/sdl/draw.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace {

constexpr float kPixelsPerUnit = 100;  // sprite pixels per world unit
// A tiled sprite that needs more tiles than this isn't drawn, whichever way it would have been
// drawn.
constexpr int kMaxTiles = 4096;
constexpr long kMaxTiledPicture = 2L << 20;  // pixels; larger tiled sprites are drawn by tile
constexpr uint64_t kKeepTiledFrames = 600;   // tiled pictures not drawn for about 10 s go
constexpr long kQuadAbove = 64L * 1024;      // pixels; larger rotated sprites are two triangles
constexpr long kTintAbove = 4L * 1024;       // pixels; smaller pictures are tinted as drawn
constexpr uint64_t kKeepTintedFrames = 600;  // tinted copies not drawn for 10 s go
constexpr long kTurnedBytes = 16L << 20;     // turned or mirrored copies kept at most
constexpr int kTurnedPerFrame = 4;           // and made in one frame at most
constexpr uint64_t kKeepTurnedFrames = 600;  // turned copies not drawn for 10 s go
constexpr uint64_t kTurnSeenFrames = 120;    // a turn seen again within 2 s gets its copy
// Stands for "no row is hidden". It is far below any window row, so std::min(height, cut - y)
// keeps the full height, and the subtraction stays within int.
constexpr int kNoCut = 1 << 30;
constexpr long kPlainAbove = 16L * 1024;  // pixels; smaller translucent fills are blended
constexpr int kPlainTile = 256;  // plain pictures' size: large fills take several               //
                                 // a command none of whose rows are hidden

Uint8 U8(float v) {
  // Clamps before scaling, so colour values above 1 saturate instead of wrapping round: 0.5 gives
  // 128, 1.7 gives 255.
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}
SDL_Color ToSdl(Color c) {
  return {U8(c.r), U8(c.g), U8(c.b), U8(c.a)};
}
// A colour as one key: 0xRRGGBBAA.
uint32_t Packed(SDL_Color c) {
  return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 |
         static_cast<uint32_t>(c.b) << 8 | c.a;
}
Color Mul(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The rotation steps a turned copy is made for: fine enough that the picture's corners move
// by at most half a pixel from the angle asked for.
float TurnStep(float w, float h) {
  // Half a pixel divided by the distance from centre to corner is an angle in radians. A 60 x 80
  // picture has a radius of 50, so the step is 0.01 rad or about 0.57 degrees. The limits hold the
  // step at 2 degrees for small pictures and 0.1 for very large ones.
  float radius = 0.5f * std::hypot(w, h);
  return std::clamp(0.5f / std::max(radius, 1.0f) * kRad2Deg, 0.1f, 2.0f);
}

// Works on the angle modulo a full turn, so 0.005, -0.005, 359.995 and 720 all count as upright
// and can take the faster unrotated paths.
bool NearZeroAngle(float degrees) {
  float r = std::fmod(std::fabs(degrees), 360.0f);
  return r < 0.01f || r > 359.99f;
}

// "UpperLeft" ... "LowerRight": where the text box sits against its point or rectangle.
struct Placement {
  float x = 0.5f, y = 0.5f;  // 0 left/upper, 1 right/lower
  TextAlign align = TextAlign::Center;
};
// Looks for words inside the name. "UpperLeft" gives x 0, y 0 and left alignment; a direction that
// isn't named stays at the middle, so an empty string is centred both ways.
Placement ParsePlacement(const std::string& s) {
  Placement p;
  if (s.find("Left") != std::string::npos)
    p = {0, p.y, TextAlign::Left};
  else if (s.find("Right") != std::string::npos)
    p = {1, p.y, TextAlign::Right};
  if (s.find("Upper") != std::string::npos)
    p.y = 0;
  else if (s.find("Lower") != std::string::npos)
    p.y = 1;
  return p;
}

// The colour change a control gives its graphic while pressed or unusable.
Color ControlTint(const Graphic& g) {
  for (auto& c : g.gameObject->components()) {
    auto* s = dynamic_cast<Selectable*>(c.get());
    if (!s || !s->enabled()) continue;
    Graphic* target = s->targetGraphic.get();
    // A control tints the graphic it names as its target. With no target set, the graphics on the
    // control's own object are tinted.
    if (target && target != &g) continue;
    // Tested before pressed, so a control that is both unusable and pressed looks unusable.
    if (!s->interactable) return {0.78f, 0.78f, 0.78f, 0.5f};
    if (s->pressed) return {0.78f, 0.78f, 0.78f, 1};
  }
  return Color::White();
}

// Makes a soft white disc for particles that have no picture of their own. It is white so that the
// vertex colours alone decide the result. Null on failure, and DrawParticles then draws nothing in
// its place.
SDL_Texture* MakeDot(SDL_Renderer* r) {
  constexpr int kSize = 32;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  auto* px = static_cast<Uint32*>(s->pixels);
  // Pixels run from 0 to 31, so the middle is 15.5. Alpha is full up to 14 pixels from it, one
  // half at 15 and zero from 16 on.
  float c = (kSize - 1) * 0.5f, radius = kSize * 0.5f;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float d = std::hypot(x - c, y - c);
      Uint32 a = U8((radius - d) / 2.0f);  // a round edge two pixels wide
      // The pitch is in bytes and a pixel takes four of them, hence the division. Rows may be
      // padded, so kSize can't be used in its place.
      px[y * (s->pitch / 4) + x] = (a << 24) | 0xFFFFFF;
    }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

SceneDrawer::SceneDrawer(SDL_Renderer* renderer, Resources& resources)
    : renderer_(renderer), resources_(resources), sprites_(renderer, resources), texts_(renderer) {
  dot_ = MakeDot(renderer_);
}

// Textures belong to their renderer in SDL, so the renderer passed to the constructor has to
// outlive this object. Entries that were noted but never got a picture hold a null texture and are
// passed over.
SceneDrawer::~SceneDrawer() {
  if (dot_) SDL_DestroyTexture(dot_);
  auto destroy = [](auto& pictures) {
    for (auto& [key, p] : pictures)
      if (p.tex.texture) SDL_DestroyTexture(p.tex.texture);
  };
  destroy(tiled_);
  destroy(tinted_);
  destroy(turned_);
  destroy(plains_);
}

// Fixes the scale for the frame. orthographicSize is half the visible height in world units: a
// window 1080 pixels high with 5.4 gives 100 pixels per unit. The lower limits keep later
// divisions away from zero.
void SceneDrawer::SetView() {
  int w = 1, h = 1;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  view_.w = std::max(1, w);
  view_.h = std::max(1, h);
  // Without a camera the view matches the one the interface assumes then.
  float ortho = 5.4f;
  view_.cx = view_.cy = 0;
  if (Camera* cam = Camera::main()) {
    Vec3 c = cam->transform().position();
    view_.cx = c.x;
    view_.cy = c.y;
    ortho = cam->orthographicSize;
  }
  view_.ppu = view_.h / (2 * std::max(1e-3f, ortho));
}

// Builds and shows one frame. With force the whole frame is drawn even if nothing changed; with
// partial a small change may be drawn alone. The order matters: view, collecting, masks, sorting,
// commands, comparison, drawing, and last the ageing of cached pictures.
DrawResult SceneDrawer::Draw(Engine& engine, bool force, bool partial) {
  if (engine.activeScreen() != screen_) {
    screen_ = engine.activeScreen();
    sprites_.ScreenChanged();
  }
  SetView();
  cmds_.clear();
  verts_.clear();
  indices_.clear();
  bands_.clear();
  Color bg = Color::Black();
  if (Camera* cam = Camera::main()) bg = cam->backgroundColor;
  // The background is an ordinary first command, so a change of its colour is found by the
  // comparison, and rows of it that are covered can be skipped like any others.
  DrawCmd clear;
  clear.kind = DrawCmd::Clear;
  clear.color = ToSdl({bg.r, bg.g, bg.b, 1});
  cmds_.push_back(clear);

  items_.clear();
  masks_.clear();
  std::vector<GameObject*> canvases;
  for (auto& up : engine.objects()) {
    GameObject* o = up.get();
    // Template objects and objects switched off anywhere up the tree are left out here, so the
    // drawing methods needn't ask again.
    if (o->isTemplate || !o->activeInHierarchy()) continue;
    for (auto& c : o->components()) {
      if (!c->enabled()) continue;
      if (auto* r = dynamic_cast<Renderer*>(c.get()))
        items_.push_back({r->sortingLayerIndex(), r->sortingOrder, o->transform.position().z, r});
      else if (auto* m = dynamic_cast<SpriteMask*>(c.get()))
        AddMask(*m);
      else if (dynamic_cast<Canvas*>(c.get()) &&
               !(o->parent && o->parent->GetComponentInParent<Canvas>()))
        canvases.push_back(o);
    }
  }
  // Farther objects (larger z, the camera looks along +z) first within a layer and order;
  // the rest in the order they were made.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.z > b.z;
  });
  // The masks have all been collected by now, which MaskFor relies on: a mask can come after the
  // renderer it affects in the object list.
  for (auto& it : items_) {
    // One renderer can add several commands, such as strips. The mask's rectangle is put on the
    // whole run from this index on.
    size_t first = cmds_.size();
    DrawRenderer(it.renderer);
    if (masks_.empty()) continue;
    const SDL_Rect* clip = MaskFor(*it.renderer);
    for (size_t i = first; clip && i < cmds_.size(); ++i) {
      cmds_[i].hasClip = true;
      cmds_[i].clip = *clip;
    }
  }

  // Canvases follow the renderers in the command list and so lie on top of the world. Equal
  // sorting orders keep the order in which the objects were found.
  std::stable_sort(canvases.begin(), canvases.end(), [](GameObject* a, GameObject* b) {
    return a->GetComponent<Canvas>()->sortingOrder < b->GetComponent<Canvas>()->sortingOrder;
  });
  for (GameObject* c : canvases) DrawInterface(c);

  DrawResult result = Compare(force, partial);
  if (result.drawn) {
    Execute(result.full ? nullptr : &result.dirty);
    // The lists become "previous" only when they were drawn. After a skipped frame the older lists
    // stay, since they still describe what the window shows.
    prevCmds_.swap(cmds_);
    prevVerts_.swap(verts_);
    prevIndices_.swap(indices_);
    prevBands_.swap(bands_);
    drawnBefore_ = true;
  }
  // These run on skipped frames too, so that unused pictures age while the view stands still.
  sprites_.EndFrame();
  texts_.EndFrame();
  SweepPictures();
  return result;
}

// Tells whether command i would put the same pixels in the same place. Compare has made sure that
// both lists are equally long. Textures are compared by id, since a new texture can get the
// address of one that was freed. A bitwise difference such as -0 against 0 merely costs a redraw.
bool SceneDrawer::SameAsBefore(size_t i) const {
  const DrawCmd &a = cmds_[i], &b = prevCmds_[i];
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  if (a.kind != b.kind || a.textureId != b.textureId || a.hasSrc != b.hasSrc ||
      a.exact != b.exact || a.hasCenter != b.hasCenter || a.flip != b.flip || a.angle != b.angle ||
      a.count != b.count || a.indexCount != b.indexCount || a.hasClip != b.hasClip ||
      (a.hasClip && !same(a.clip, b.clip)) || !same(a.dst, b.dst) || !same(a.color, b.color) ||
      (a.hasSrc && !same(a.src, b.src)) || (a.hasCenter && !same(a.center, b.center)))
    return false;
  // Geometry is compared by content, not by its place in the arrays: an earlier command with more
  // vertices shifts the start without changing the picture.
  if (a.kind != DrawCmd::Geometry) return true;
  return std::memcmp(verts_.data() + a.first, prevVerts_.data() + b.first,
                     sizeof(SDL_Vertex) * static_cast<size_t>(a.count)) == 0 &&
         std::memcmp(indices_.data() + a.firstIndex, prevIndices_.data() + b.firstIndex,
                     sizeof(int) * static_cast<size_t>(a.indexCount)) == 0;
}

// The window rectangle a command may touch, with two pixels to spare on each side for filtered
// edges. The vertex list is a parameter because a command of the previous frame indexes the
// previous list. A clipped command is cut to its mask; outside it the result is empty.
SDL_Rect SceneDrawer::Bounds(const DrawCmd& c, const std::vector<SDL_Vertex>& verts) const {
  float x0 = c.dst.x, y0 = c.dst.y, x1 = c.dst.x + c.dst.w, y1 = c.dst.y + c.dst.h;
  if (c.kind == DrawCmd::Clear) return {0, 0, view_.w, view_.h};
  if (c.kind == DrawCmd::CopyEx) {
    // A given centre counts from the rectangle's corner. Without one the turn is about the middle,
    // as in SDL_RenderCopyExF.
    SDL_FPoint o = c.hasCenter ? SDL_FPoint{c.dst.x + c.center.x, c.dst.y + c.center.y}
                               : SDL_FPoint{c.dst.x + c.dst.w / 2, c.dst.y + c.dst.h / 2};
    float a = c.angle * kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
    // Starts inside out, so the first corner sets all four limits and the others widen them.
    x0 = y0 = 1e9f;
    x1 = y1 = -1e9f;
    for (SDL_FPoint p : {SDL_FPoint{c.dst.x, c.dst.y}, SDL_FPoint{c.dst.x + c.dst.w, c.dst.y},
                         SDL_FPoint{c.dst.x, c.dst.y + c.dst.h},
                         SDL_FPoint{c.dst.x + c.dst.w, c.dst.y + c.dst.h}}) {
      float dx = p.x - o.x, dy = p.y - o.y;
      float rx = o.x + dx * cs - dy * sn, ry = o.y + dx * sn + dy * cs;
      x0 = std::min(x0, rx);
      x1 = std::max(x1, rx);
      y0 = std::min(y0, ry);
      y1 = std::max(y1, ry);
    }
  } else if (c.kind == DrawCmd::Geometry) {
    x0 = y0 = 1e9f;
    x1 = y1 = -1e9f;
    for (int i = c.first; i < c.first + c.count; ++i) {
      const SDL_FPoint& p = verts[static_cast<size_t>(i)].position;
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
  }
  // A pixel of margin for filtering at the edges.
  int ix0 = static_cast<int>(std::floor(x0)) - 2, iy0 = static_cast<int>(std::floor(y0)) - 2;
  int ix1 = static_cast<int>(std::ceil(x1)) + 2, iy1 = static_cast<int>(std::ceil(y1)) + 2;
  SDL_Rect r{ix0, iy0, ix1 - ix0, iy1 - iy0};
  if (c.hasClip && !SDL_IntersectRect(&r, &c.clip, &r)) return {0, 0, 0, 0};
  return r;
}

// Decides what has to be drawn. Without a comparable previous frame, or with another number of
// commands, it is the whole frame. Otherwise the rectangles of the changed commands are joined
// into one.
DrawResult SceneDrawer::Compare(bool force, bool partial) {
  DrawResult r;
  r.drawn = r.full = true;
  if (force || !drawnBefore_ || cmds_.size() != prevCmds_.size()) return r;
  SDL_Rect dirty{0, 0, 0, 0};
  for (size_t i = 0; i < cmds_.size(); ++i) {
    if (SameAsBefore(i)) continue;
    // Both places count: where the command is now, and where it was, which has to be painted over.
    for (SDL_Rect b : {Bounds(cmds_[i], verts_), Bounds(prevCmds_[i], prevVerts_)}) {
      if (SDL_RectEmpty(&b)) continue;
      if (SDL_RectEmpty(&dirty))
        dirty = b;
      else
        SDL_UnionRect(&dirty, &b, &dirty);
    }
  }
  SDL_Rect screen{0, 0, view_.w, view_.h};
  if (!SDL_IntersectRect(&dirty, &screen, &dirty)) {
    r.drawn = r.full = false;  // nothing changed that shows
    return r;
  }
  // Small changes are drawn alone; large ones as a whole frame.
  r.full =
      !partial || static_cast<long>(dirty.w) * dirty.h * 2 > static_cast<long>(view_.w) * view_.h;
  // The limit is half the window. At 1920 x 1080, a dirty area of 1000 x 1000 is drawn alone and
  // one of 1100 x 1000 leads to a full frame.
  r.dirty = dirty;
  return r;
}

// Gives the whole-pixel rectangle of a command that can be shortened by rows. False means that the
// command is drawn in full and isn't counted as cover: stretched or turned copies and triangles
// have no simple row to stop at.
bool SceneDrawer::CutRect(const DrawCmd& c, SDL_Rect& r) const {
  switch (c.kind) {
    case DrawCmd::Clear:
      r = {0, 0, view_.w, view_.h};
      return true;
    case DrawCmd::Fill: {
      // Rounded outwards to take in pixels the fill merely touches: from 10.3 with a height of 5.5
      // it reaches rows 10 to 15. Rounding inwards could declare a visible edge hidden.
      int x0 = static_cast<int>(std::floor(c.dst.x)), y0 = static_cast<int>(std::floor(c.dst.y));
      int x1 = static_cast<int>(std::ceil(c.dst.x + c.dst.w));
      int y1 = static_cast<int>(std::ceil(c.dst.y + c.dst.h));
      r = {x0, y0, x1 - x0, y1 - y0};
      return true;
    }
    case DrawCmd::Copy:
      if (!c.exact) return false;
      r = {static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), static_cast<int>(c.dst.w),
           static_cast<int>(c.dst.h)};
      return true;
    default:
      return false;
  }
}

// The row from which the rectangle is hidden over its full width. That is the largest cover value
// among its columns: with one column covered from row 200 and another from 300, drawing may stop
// at 300.
int SceneDrawer::HiddenFrom(const SDL_Rect& r) const {
  int x0 = std::max(0, r.x), x1 = std::min(view_.w, r.x + r.w);
  if (x0 >= x1) return r.y;  // off screen: nothing of it shows
  return *std::max_element(cover_.begin() + x0, cover_.begin() + x1);
}

// Adds what this command covers for the commands beneath it. A masked or translucent command adds
// nothing, as something below may show around it or through it.
void SceneDrawer::AddCover(const DrawCmd& c, const SDL_Rect& r) {
  if (c.hasClip || c.color.a != 255) return;
  // Rows [y0, y1) over columns [x0, x1) are covered opaquely; a column's cover grows upward
  // when they reach down to it.
  auto cover = [&](int x0, int x1, int y0, int y1) {
    // The cover runs from cover_[x] to the window's bottom without a gap. With the value at 600,
    // rows 400 to 600 move it to 400, while rows 300 to 500 change nothing, because 500 to 600
    // would be left open.
    for (int x = std::max(0, x0); x < std::min(view_.w, x1); ++x)
      if (y1 >= cover_[x] && y0 < cover_[x]) cover_[x] = y0;
  };
  if (c.kind == DrawCmd::Clear) {
    cover(0, view_.w, 0, view_.h);
  } else if (c.kind == DrawCmd::Fill) {
    // Only the pixels the fill covers whole.
    int x0 = static_cast<int>(std::ceil(c.dst.x)), y0 = static_cast<int>(std::ceil(c.dst.y));
    // Rounded inwards, unlike CutRect: a fill from 10.3 to 15.8 covers rows 11 to 14 completely,
    // and its edge rows still let the picture below through.
    cover(x0, static_cast<int>(std::floor(c.dst.x + c.dst.w)), y0,
          static_cast<int>(std::floor(c.dst.y + c.dst.h)));
  } else if (c.count > 0) {
    // From the lowest band up, since cover grows upward from what it has reached. Taken from the
    // top, an upper band would find a gap beneath it and be lost.
    for (int i = c.first + c.count - 1; i >= c.first; --i) {
      const RowBand& b = bands_[static_cast<size_t>(i)];
      if (b.opaque) cover(r.x, r.x + r.w, r.y + b.y0, r.y + b.y1);
      // A band that isn't opaque across can still have an opaque run between x0 and x1, which
      // covers just those columns.
      if (b.x1 > b.x0) cover(r.x + b.x0, r.x + b.x1, r.y + b.y0, r.y + b.y1);
    }
  } else if (c.opaque) {
    cover(r.x, r.x + r.w, r.y, r.y + r.h);
  }
}

// Fills cuts_ with the row where each command may stop, walking from the last command drawn back
// to the first. Execute needs the result before it starts, because a command is hidden by those
// that come after it.
void SceneDrawer::FindHiddenRows() {
  // From the top of the picture down, each column keeps the row from which it is covered
  // opaquely to its bottom: the rows of a copy or fill beneath that need not be drawn. The
  // backdrop's layers hide most of the sky, the ground most of the layers.
  cover_.assign(static_cast<size_t>(view_.w), view_.h);
  cuts_.assign(cmds_.size(), kNoCut);
  hiddenPixels_ = 0;
  for (size_t i = cmds_.size(); i-- > 0;) {
    SDL_Rect r;
    if (!CutRect(cmds_[i], r)) continue;
    // Taken before the command's own cover is added, or it would hide itself.
    cuts_[i] = HiddenFrom(r);
    SDL_Rect screen{0, 0, view_.w, view_.h}, hidden{r.x, cuts_[i], r.w, r.y + r.h - cuts_[i]};
    // The cut can lie above the rectangle's top, so the hidden part is limited to the rectangle
    // and then to the window before its pixels are counted.
    if (SDL_IntersectRect(&hidden, &r, &hidden) && SDL_IntersectRect(&hidden, &screen, &hidden))
      hiddenPixels_ += static_cast<long>(hidden.w) * hidden.h;
    AddCover(cmds_[i], r);
  }
}

// Runs the commands in order, inside clip, or over the whole window when clip is null.
// FindHiddenRows comes first because the cuts depend on the complete list. The renderer is left
// without a clip at the end.
void SceneDrawer::Execute(const SDL_Rect* clip) {
  FindHiddenRows();
  SDL_RenderSetClipRect(renderer_, clip);
  // Remembers that the last command drawn set a mask as the clip, so the next command without one
  // puts the frame's clip back.
  bool masked = false;
  for (size_t ci = 0; ci < cmds_.size(); ++ci) {
    const DrawCmd& c = cmds_[ci];
    const int cut = cuts_[ci];  // rows from here down are hidden
    if (c.hasClip || masked) {
      // A masked command is drawn inside its mask and the frame's own clip.
      SDL_Rect cut = c.clip;
      // A command whose mask misses the drawn area is skipped with the clip and masked both
      // untouched, so the two still agree for the next one.
      if (c.hasClip && clip && !SDL_IntersectRect(&cut, clip, &cut)) continue;
      if (c.hasClip && SDL_RectEmpty(&cut)) continue;
      SDL_RenderSetClipRect(renderer_, c.hasClip ? &cut : clip);
      masked = c.hasClip;
    }
    switch (c.kind) {
      case DrawCmd::Clear: {
        // Later commands cover the whole window opaquely, so the background would be wasted work.
        if (cut <= 0) break;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, 255);
        // Clearing would ignore the clip.
        SDL_Rect area{0, 0, view_.w, std::min(view_.h, cut)};
        if (!clip || SDL_IntersectRect(&area, clip, &area)) SDL_RenderFillRect(renderer_, &area);
        break;
      }
      case DrawCmd::Fill: {
        SDL_FRect d = c.dst;
        // Drops the hidden rows at the bottom. A fill from 100 to 300 with the cut at 250 keeps a
        // height of 150; at 100 or less nothing is left and it is skipped.
        d.h = std::min(d.h, cut - d.y);
        if (d.h <= 0) break;
        // False means the fill is too small to gain from it, or its picture could not be made; the
        // direct fill below then does the work.
        if (c.color.a < 255 && FillFromPlain(d, c.color)) break;
        SDL_SetRenderDrawBlendMode(renderer_,
                                   c.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderFillRectF(renderer_, &d);
        break;
      }
      case DrawCmd::Copy: {
        // Colour and alpha are settings of the texture and stay on it from one copy to the next,
        // so they are written even when they are white.
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        // Copying without blending is much faster in software; it needs full cover.
        bool solid = c.color.a == 255;
        const SDL_Rect* src = c.hasSrc ? &c.src : nullptr;
        // A stretched copy is drawn whole: cutting rows would need fractions of source pixels and
        // shift the scaling.
        if (!c.exact) {
          SDL_SetTextureBlendMode(c.texture,
                                  solid && c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
          SDL_RenderCopyF(renderer_, c.texture, src, &c.dst);
          break;
        }
        SDL_Rect d{static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), static_cast<int>(c.dst.w),
                   static_cast<int>(c.dst.h)};
        // Without row bands it is one copy, with source and target shortened by the same number of
        // rows to keep it 1:1.
        if (c.count == 0) {
          SDL_Rect s = src ? *src : SDL_Rect{0, 0, d.w, d.h};
          s.h = d.h = std::min(d.h, cut - d.y);
          if (d.h <= 0) break;
          SDL_SetTextureBlendMode(c.texture,
                                  solid && c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
          SDL_RenderCopy(renderer_, c.texture, &s, &d);
          break;
        }
        for (int i = c.first; i < c.first + c.count; ++i) {
          const RowBand& b = bands_[static_cast<size_t>(i)];
          // Band rows count from the picture's top. With the picture at 100, a band from 40 to 80
          // and the cut at 160, 20 rows remain. Bands run downwards, so the first one with none
          // left ends the loop.
          int rows = std::min(b.y1, cut - d.y) - b.y0;
          if (rows <= 0) break;  // this band and those below it are hidden
          auto piece = [&](int x0, int x1, bool opaque) {
            if (x1 <= x0) return;
            SDL_Rect bs{x0, b.y0, x1 - x0, rows}, bd{d.x + x0, d.y + b.y0, x1 - x0, rows};
            SDL_SetTextureBlendMode(c.texture,
                                    solid && opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(renderer_, c.texture, &bs, &bd);
          };
          // One piece is enough when the band is opaque across, when the colour makes it
          // translucent throughout, or when it has no opaque run. Otherwise the band is split in
          // three.
          if (b.opaque || !solid || b.x1 <= b.x0) {
            piece(0, d.w, b.opaque);
            continue;
          }
          // Blended only at the band's edges; its opaque run is copied.
          piece(0, b.x0, false);
          piece(b.x0, b.x1, true);
          piece(b.x1, d.w, false);
        }
        break;
      }
      case DrawCmd::CopyEx: {
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
        SDL_RenderCopyExF(renderer_, c.texture, nullptr, &c.dst, c.angle,
                          c.hasCenter ? &c.center : nullptr, static_cast<SDL_RendererFlip>(c.flip));
        break;
      }
      case DrawCmd::Geometry:
        // The vertex colours carry the tint here. The same texture may have been left with a
        // copy's colour and alpha, which would be multiplied in on top.
        if (c.texture) {
          SDL_SetTextureColorMod(c.texture, 255, 255, 255);
          SDL_SetTextureAlphaMod(c.texture, 255);
          SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
        }
        SDL_RenderGeometry(renderer_, c.texture, verts_.data() + c.first, c.count,
                           indices_.data() + c.firstIndex, c.indexCount);
        break;
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

// Draws a large translucent fill as copies of a small picture in that colour. True means the fill
// is dealt with, false that the caller has to draw it.
bool SceneDrawer::FillFromPlain(SDL_FRect d, SDL_Color color) {
  // Software blending fills compute every pixel in full; a picture without alpha, copied with
  // one alpha for all of it, takes SDL's much faster per-surface blend.
  int x0 = static_cast<int>(std::lround(std::max(d.x, 0.0f)));
  int y0 = static_cast<int>(std::lround(std::max(d.y, 0.0f)));
  int x1 = static_cast<int>(std::lround(std::min(d.x + d.w, static_cast<float>(view_.w))));
  int y1 = static_cast<int>(std::lround(std::min(d.y + d.h, static_cast<float>(view_.h))));
  // Nothing of it lies in the window, so it counts as done and the caller doesn't fill either.
  if (x1 <= x0 || y1 <= y0) return true;
  // 128 x 128 pixels is the smallest square that goes on from here; below that the direct fill is
  // used.
  if (static_cast<long>(x1 - x0) * (y1 - y0) < kPlainAbove) return false;
  // The colour without alpha is both the key and the pixel value. Alpha is set on the texture for
  // each fill, so one picture serves a colour through a whole fade.
  uint32_t rgb =
      static_cast<uint32_t>(color.r) << 16 | static_cast<uint32_t>(color.g) << 8 | color.b;
  SpriteCache::Entry& p = plains_[rgb].tex;
  if (!p.texture) {
    p.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                                  kPlainTile, kPlainTile);
    std::vector<Uint32> pixels(static_cast<size_t>(kPlainTile) * kPlainTile, rgb);
    if (!p.texture || SDL_UpdateTexture(p.texture, nullptr, pixels.data(), kPlainTile * 4) != 0) {
      if (p.texture) SDL_DestroyTexture(p.texture);
      // The entry is erased so that a later fill tries again. p refers into that entry and must
      // not be used afterwards.
      plains_.erase(rgb);
      return false;
    }
  }
  p.lastUsed = frame_;
  SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(p.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(p.texture, color.a);
  // The picture is laid side by side, cut at the right and bottom. A full 1920 x 1080 window takes
  // 8 x 5 = 40 copies.
  for (int y = y0; y < y1; y += kPlainTile)
    for (int x = x0; x < x1; x += kPlainTile) {
      SDL_Rect r{x, y, std::min(kPlainTile, x1 - x), std::min(kPlainTile, y1 - y)};
      SDL_Rect s{0, 0, r.w, r.h};
      SDL_RenderCopy(renderer_, p.texture, &s, &r);
    }
  return true;
}

// Hands the renderer to the method for its kind. A renderer of another kind adds no command.
void SceneDrawer::DrawRenderer(Renderer* r) {
  if (auto* s = dynamic_cast<SpriteRenderer*>(r))
    DrawSprite(*s);
  else if (auto* l = dynamic_cast<LineRenderer*>(r))
    DrawLine(*l);
  else if (auto* p = dynamic_cast<ParticleSystem*>(r))
    DrawParticles(*p);
  else if (auto* t = dynamic_cast<TextMesh*>(r))
    DrawTextMesh(*t);
}

// Adds the cheapest command for an upright picture: a fill if it has one colour, a ready copy in
// the right tint and size if there is one, otherwise a copy command. A part of a picture, given by
// src, skips the tinted copies and the row bands, which describe whole pictures.
void SceneDrawer::Copy(const SpriteCache::Entry& tex, const SDL_Rect* src, SDL_FRect dst,
                       Color color) {
  if (tex.plain) {
    // A picture of one colour (a flash of light) is a fill, the cheapest thing to draw.
    auto channel = [&](int shift) {
      // The pixel is laid out as 0xAARRGGBB, so red is at bit 16 and alpha at bit 24.
      return static_cast<float>(tex.plainPixel >> shift & 0xFF) / 255;
    };
    Color pixel{channel(16), channel(8), channel(0), channel(24)};
    DrawCmd c;
    c.kind = DrawCmd::Fill;
    c.dst = dst;
    c.color = ToSdl(Mul(pixel, color));
    if (c.color.a > 0) cmds_.push_back(c);
    return;
  }
  if (!src) {
    // A stretched picture (a dark panel over the screen) gets its copy at the size drawn.
    bool exact = std::fabs(dst.w - tex.w) < 1 && std::fabs(dst.h - tex.h) < 1;
    // Less than a pixel off counts as the picture's own size, which avoids a separate copy for
    // rounding noise.
    int w = exact ? tex.w : static_cast<int>(std::lround(dst.w));
    int h = exact ? tex.h : static_cast<int>(std::lround(dst.h));
    if (const SpriteCache::Entry* tinted = Tinted(tex, ToSdl(color), w, h)) {
      // Calls itself once more at most: the tinted picture comes with white at its own size, and
      // for that Tinted returns null.
      Copy(*tinted, nullptr, {dst.x, dst.y, static_cast<float>(w), static_cast<float>(h)},
           Color::White());
      return;
    }
  }
  DrawCmd c;
  c.kind = DrawCmd::Copy;
  c.texture = tex.texture;
  c.textureId = tex.id;
  c.color = ToSdl(color);
  c.opaque = tex.opaque;
  if (src) {
    c.hasSrc = true;
    c.src = *src;
  }
  int sw = src ? src->w : tex.w, sh = src ? src->h : tex.h;
  // Whole-pixel copies at the texture's own size take the renderer's fastest path, and
  // rows that are fully opaque or empty are copied or skipped without blending.
  c.exact = std::fabs(dst.w - sw) < 1 && std::fabs(dst.h - sh) < 1;
  if (c.exact) {
    // Snapped to whole pixels with the source's size, so source and target match pixel for pixel.
    // CutRect and Execute rely on this when they turn the numbers into integers.
    dst = {std::round(dst.x), std::round(dst.y), static_cast<float>(sw), static_cast<float>(sh)};
    // A lone band without an inner run says no more than c.opaque does, so it isn't stored; count
    // stays 0 and Execute makes a single copy.
    bool run = tex.bands.size() == 1 && tex.bands[0].x1 > tex.bands[0].x0;
    if (!src && (tex.bands.size() > 1 || run)) {
      c.first = static_cast<int>(bands_.size());
      c.count = static_cast<int>(tex.bands.size());
      bands_.insert(bands_.end(), tex.bands.begin(), tex.bands.end());
    }
  }
  c.dst = dst;
  cmds_.push_back(c);
}

// Text is rendered at the size it is shown, so its copy is exact. The given width and height are
// replaced by the texture's own.
void SceneDrawer::Copy(const TextRenderer::Entry& tex, SDL_FRect dst, Color color) {
  DrawCmd c;
  c.kind = DrawCmd::Copy;
  c.texture = tex.texture;
  c.textureId = tex.id;
  c.color = ToSdl(color);
  c.exact = true;
  c.dst = {std::round(dst.x), std::round(dst.y), static_cast<float>(tex.w),
           static_cast<float>(tex.h)};
  cmds_.push_back(c);
}

void SceneDrawer::CopyEx(SDL_Texture* tex, uint64_t id, SDL_FRect dst, Color color, float angle,
                         const SDL_FPoint* center, int flip) {
  DrawCmd c;
  c.kind = DrawCmd::CopyEx;
  c.texture = tex;
  c.textureId = id;
  c.dst = dst;
  c.color = ToSdl(color);
  c.angle = angle;
  c.flip = flip;
  // The point is copied into the command, since callers pass the address of a local and the
  // command is run later.
  if (center) {
    c.hasCenter = true;
    c.center = *center;
  }
  cmds_.push_back(c);
}

// Remembers where a batch of triangles starts. Vertices and indices pushed up to EndGeometry form
// one command, and the indices count from this start, because Execute passes SDL a pointer to the
// batch's first vertex. Batches can't be nested.
void SceneDrawer::BeginGeometry() {
  geometryStart_ = static_cast<int>(verts_.size());
  geometryIndexStart_ = static_cast<int>(indices_.size());
}

// Closes the batch. If no vertex was added, because everything was off screen for instance, no
// command is made.
void SceneDrawer::EndGeometry(SDL_Texture* tex, uint64_t id) {
  int count = static_cast<int>(verts_.size()) - geometryStart_;
  if (count == 0) return;
  DrawCmd c;
  c.kind = DrawCmd::Geometry;
  c.texture = tex;
  c.textureId = id;
  c.first = geometryStart_;
  c.count = count;
  c.firstIndex = geometryIndexStart_;
  c.indexCount = static_cast<int>(indices_.size()) - geometryIndexStart_;
  cmds_.push_back(c);
}

// Picks the cheapest way to draw a sprite: strips for an upright one, tiles, a straight copy, a
// kept turned copy, two triangles if it is large, and last a turned copy made by SDL while
// drawing. Each step is tried when those before it don't apply.
void SceneDrawer::DrawSprite(const SpriteRenderer& s) {
  if (s.sprite.empty() || s.color.a <= 0) return;
  Vec2 natural = resources_.SpriteSize(s.sprite.name);
  if (natural.x <= 0 || natural.y <= 0) return;
  const Transform& t = s.transform();
  Vec3 scale = t.lossyScale();
  bool tiled = s.drawMode == SpriteDrawMode::Tiled && s.size.x > 0 && s.size.y > 0;
  Vec2 local = tiled ? s.size : natural;
  // World size times scale times pixels per unit gives pixels on screen. The sign of the scale is
  // a matter for flipping alone, so the size uses its absolute value.
  float wpx = local.x * std::fabs(scale.x) * view_.ppu,
        hpx = local.y * std::fabs(scale.y) * view_.ppu;
  if (wpx < 0.25f || hpx < 0.25f) return;
  SDL_FPoint c = view_.ToScreen(t.position());
  // Tests a circle of half the diagonal, which encloses the sprite at any angle, so no turned
  // corner is cut off by mistake.
  if (view_.Outside(c, 0.5f * std::hypot(wpx, hpx))) return;
  // Window pixels for one pixel of the picture: with scale 1 and 54 pixels per unit it is 0.54.
  // The larger axis decides, so neither direction is short of detail.
  float pixelScale = std::max(std::fabs(scale.x), std::fabs(scale.y)) * view_.ppu / kPixelsPerUnit;
  // A flip and a negative scale on the same axis cancel each other.
  bool flipX = s.flipX != (scale.x < 0), flipY = s.flipY != (scale.y < 0);
  SDL_FRect dst{c.x - wpx / 2, c.y - hpx / 2, wpx, hpx};
  float angle = t.rotation();
  if (!tiled && !flipY && NearZeroAngle(angle) &&
      DrawStrips(s.sprite.name, pixelScale, dst, s.color, flipX))
    return;
  const SpriteCache::Entry* tex = sprites_.Get(s.sprite.name, pixelScale);
  if (!tex) return;
  if (tiled) {
    DrawTiled(s, *tex, natural);
    return;
  }
  if (NearZeroAngle(angle) && !flipX && !flipY) {
    Copy(*tex, nullptr, dst, s.color);
    return;
  }
  int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  // The sign changes because the world counts angles anticlockwise with y up and SDL turns
  // clockwise.
  if (CopyTurned(*tex, dst, -angle, flip, s.color)) return;
  if (static_cast<long>(tex->w) * tex->h >= kQuadAbove) {
    DrawQuad(*tex, c, wpx, hpx, angle, flipX, flipY, s.color);
    return;
  }
  CopyEx(tex->texture, tex->id, dst, s.color, -angle, nullptr, flip);
}

// Adds the sprite as a rectangle of two triangles around the centre c, with its corners turned by
// angle.
void SceneDrawer::DrawQuad(const SpriteCache::Entry& tex, SDL_FPoint c, float wpx, float hpx,
                           float angle, bool flipX, bool flipY, Color color) {
  // A rotated copy in software rotates the whole picture into a new one first, then blends
  // it; two textured triangles are drawn straight into the window.
  SDL_Color col = ToSdl(color);
  // Mirroring swaps the texture coordinates of the two sides; the corners stay where they are.
  float u0 = flipX ? 1.0f : 0.0f, u1 = 1 - u0, v0 = flipY ? 1.0f : 0.0f, v1 = 1 - v0;
  BeginGeometry();
  auto vertex = [&](float x, float y, float u, float v) {
    Vec2 p = Rotate({x, y}, angle);  // y up in the world
    verts_.push_back({{c.x + p.x, c.y - p.y}, col, {u, v}});
  };
  int base = static_cast<int>(verts_.size()) - geometryStart_;
  vertex(-wpx / 2, hpx / 2, u0, v0);
  vertex(wpx / 2, hpx / 2, u1, v0);
  vertex(wpx / 2, -hpx / 2, u1, v1);
  vertex(-wpx / 2, -hpx / 2, u0, v1);
  for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
  EndGeometry(tex.texture, tex.id);
}

// Draws a picture that the sprite cache holds in strips, taking those that can be seen. False
// means that GetStrips gave none and the caller draws the picture whole.
bool SceneDrawer::DrawStrips(const std::string& name, float pixelScale, SDL_FRect dst, Color color,
                             bool flipX) {
  // The part of the picture's width that is on screen, counted in the picture's own direction.
  float u0 = std::clamp(-dst.x / dst.w, 0.0f, 1.0f);
  // A picture 1920 wide starting at -480 in a window 960 wide shows the part from 0.25 to 0.75.
  // One that is off to a side is clamped to an empty range.
  float u1 = std::clamp((view_.w - dst.x) / dst.w, 0.0f, 1.0f);
  // In a mirrored picture the visible left part is the right part of the file: 0 to 0.25 becomes
  // 0.75 to 1.
  if (flipX) std::tie(u0, u1) = std::make_pair(1 - u1, 1 - u0);
  int w = 1, h = 1;
  if (!sprites_.GetStrips(name, pixelScale, u0, u1, strips_, w, h)) return false;
  // Each strip's edges are rounded from the picture's own place and scale, so neighbours share
  // their edge: no gap and no overlap, and at the texture's own size every copy is 1:1.
  bool whole = std::fabs(dst.w - w) < 1 && std::fabs(dst.h - h) < 1;
  float ox = whole ? std::round(dst.x) : dst.x, oy = whole ? std::round(dst.y) : dst.y;
  float sx = whole ? 1 : dst.w / w, sy = whole ? 1 : dst.h / h;
  for (const SpriteCache::Strip* st : strips_) {
    // Mirrored strips are placed from the other side: in a picture 1000 wide, a strip 256 wide at
    // 0 goes to 744.
    int x = flipX ? w - st->x - st->tex.w : st->x;
    float left = std::round(ox + x * sx), right = std::round(ox + (x + st->tex.w) * sx);
    float top = std::round(oy + st->y * sy), bottom = std::round(oy + (st->y + st->tex.h) * sy);
    SDL_FRect d{left, top, right - left, bottom - top};
    if (d.w <= 0 || d.h <= 0) continue;
    // Every strip is mirrored on its own in its mirrored place, which together mirrors the whole
    // picture.
    if (!flipX)
      Copy(st->tex, nullptr, d, color);
    else if (!CopyTurned(st->tex, d, 0, SDL_FLIP_HORIZONTAL, color))
      CopyEx(st->tex.texture, st->tex.id, d, color, 0, nullptr, SDL_FLIP_HORIZONTAL);
  }
  return true;
}

// Tries one ready picture of the tiled area first. Turned sprites, very large ones and sizes just
// seen for the first time are drawn as triangles.
void SceneDrawer::DrawTiled(const SpriteRenderer& s, const SpriteCache::Entry& tex, Vec2 natural) {
  // The software renderer fills textured triangles pixel by pixel, many times slower than a
  // copy: an unrotated tiled sprite is drawn as one picture of its tiles, made once.
  if (NearZeroAngle(s.transform().rotation()) && DrawTiledPicture(s, tex, natural)) return;
  BeginGeometry();
  // AddTiles refuses before it adds anything, so no half-filled batch is left behind.
  if (AddTiles(s, natural, {0, 0}, ToSdl(s.color))) EndGeometry(tex.texture, tex.id);
}

// Appends two triangles per tile. A corner goes from the sprite's local units through flip, scale
// and rotation to the window, then offset is taken off, which moves it into a picture's own
// coordinates when one is being made.
bool SceneDrawer::AddTiles(const SpriteRenderer& s, Vec2 natural, SDL_FPoint offset,
                           SDL_Color color) {
  // The region is covered from its bottom-left corner; the last row and column are cut.
  const Transform& t = s.transform();
  Vec3 pos = t.position(), scale = t.lossyScale();
  float angle = t.rotation();
  Vec2 half = s.size * 0.5f;
  // The small allowance keeps rounding noise from adding a sliver: 3.00001 tiles make 3 columns,
  // while 2.5 make 3 with the last one cut.
  int nx = static_cast<int>(std::ceil(s.size.x / natural.x - 1e-4f));
  int ny = static_cast<int>(std::ceil(s.size.y / natural.y - 1e-4f));
  if (nx <= 0 || ny <= 0 || static_cast<long>(nx) * ny > kMaxTiles) return false;
  float fx = s.flipX ? -1.0f : 1.0f, fy = s.flipY ? -1.0f : 1.0f;
  // Indices count from here and not from geometryStart_, because DrawTiledPicture calls this
  // outside a batch.
  int start = static_cast<int>(verts_.size());
  auto vertex = [&](float lx, float ly, float u, float v) {
    Vec2 w = Rotate({lx * fx * scale.x, ly * fy * scale.y}, angle);
    SDL_FPoint p = view_.ToScreen({pos.x + w.x, pos.y + w.y});
    verts_.push_back({{p.x - offset.x, p.y - offset.y}, color, {u, v}});
  };
  for (int j = 0; j < ny; ++j) {
    float y0 = -half.y + j * natural.y, y1 = std::min(y0 + natural.y, half.y);
    // Texture rows run downwards and tiles are laid from the bottom, so a cut top row shows the
    // lower part of the picture: a quarter of a tile runs from v = 1 up to 0.75.
    float vTop = 1 - (y1 - y0) / natural.y;
    for (int i = 0; i < nx; ++i) {
      float x0 = -half.x + i * natural.x, x1 = std::min(x0 + natural.x, half.x);
      float u1 = (x1 - x0) / natural.x;
      int base = static_cast<int>(verts_.size()) - start;
      vertex(x0, y0, 0, 1);
      vertex(x1, y0, u1, 1);
      vertex(x1, y1, u1, vTop);
      vertex(x0, y1, 0, vTop);
      for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
    }
  }
  return true;
}

// Draws the tiled area from a kept picture, which is made on the second sighting. False leaves the
// sprite to the triangles, for this frame or for good if it is too large.
bool SceneDrawer::DrawTiledPicture(const SpriteRenderer& s, const SpriteCache::Entry& tex,
                                   Vec2 natural) {
  const Transform& t = s.transform();
  Vec3 scale = t.lossyScale();
  float wpx = s.size.x * std::fabs(scale.x) * view_.ppu,
        hpx = s.size.y * std::fabs(scale.y) * view_.ppu;
  // The allowance keeps 100.0005 pixels from becoming 101.
  int w = static_cast<int>(std::ceil(wpx - 1e-3f)), h = static_cast<int>(std::ceil(hpx - 1e-3f));
  if (w <= 0 || h <= 0 || static_cast<long>(w) * h > kMaxTiledPicture) return false;
  int flips = (s.flipX != (scale.x < 0) ? 1 : 0) | (s.flipY != (scale.y < 0) ? 2 : 0);
  // The tiles' pattern follows from the sprite's size in tiles and its size in pixels.
  TiledKey key{tex.id,
               std::lround(wpx * 64),
               std::lround(hpx * 64),
               static_cast<int>(std::lround(s.size.x / natural.x * 1024)),
               static_cast<int>(std::lround(s.size.y / natural.y * 1024)),
               flips};
  // The key rounds pixels to 1/64 and tile counts to 1/1024, so that noise finds the same picture:
  // 300 and 300.001 pixels both give 19200. A new key gets an entry without a picture, which
  // records the first sighting.
  auto [it, fresh] = tiled_.try_emplace(key);
  TiledPicture& pic = it->second;
  if (fresh) pic.firstUsed = frame_;
  pic.tex.lastUsed = frame_;
  if (!pic.tex.texture) {
    // A size seen for the first time may be passing (a zoom): drawn by tile until it holds.
    if (frame_ == pic.firstUsed) return false;
    SDL_FPoint c = view_.ToScreen(t.position());
    SDL_FPoint corner{c.x - wpx / 2, c.y - hpx / 2};
    // The shared vertex lists serve as scratch space. They are cut back to these sizes whether or
    // not the picture was made, so no command ever includes these vertices.
    size_t firstVertex = verts_.size(), firstIndex = indices_.size();
    bool made = AddTiles(s, natural, corner, {255, 255, 255, 255}) &&
                MakeTiledPicture(pic.tex, tex.texture, static_cast<int>(firstVertex),
                                 static_cast<int>(firstIndex), w, h);
    verts_.resize(firstVertex);
    indices_.resize(firstIndex);
    if (!made) {
      // Erasing the entry makes the next frame count as a first sighting again.
      tiled_.erase(it);
      return false;
    }
  }
  SDL_FPoint c = view_.ToScreen(t.position());
  // The tiles were drawn in plain white, so the sprite's colour is applied here, and Copy may keep
  // a tinted version in turn.
  Copy(pic.tex, nullptr,
       {c.x - wpx / 2, c.y - hpx / 2, static_cast<float>(w), static_cast<float>(h)}, s.color);
  return true;
}

// Renders the vertices from firstVertex to the end of the list into a new picture, using the
// indices from firstIndex on. AddTiles must have appended them just before.
bool SceneDrawer::MakeTiledPicture(SpriteCache::Entry& out, SDL_Texture* tile, int firstVertex,
                                   int firstIndex, int w, int h) {
  return MakePicture(out, w, h, [&] {
    // The tiles lie side by side: copied as they are, alpha included.
    SDL_SetTextureColorMod(tile, 255, 255, 255);
    SDL_SetTextureAlphaMod(tile, 255);
    SDL_SetTextureBlendMode(tile, SDL_BLENDMODE_NONE);
    bool ok = SDL_RenderGeometry(renderer_, tile, verts_.data() + firstVertex,
                                 static_cast<int>(verts_.size()) - firstVertex,
                                 indices_.data() + firstIndex,
                                 static_cast<int>(indices_.size()) - firstIndex) == 0;
    SDL_SetTextureBlendMode(tile, SDL_BLENDMODE_BLEND);
    return ok;
  });
}

// Finds or makes a copy of the picture with colour and size already applied. Null means there is
// none and the caller draws in the ordinary way: the picture is unchanged or outside the size
// limits, the combination is new, or making it failed.
const SpriteCache::Entry* SceneDrawer::Tinted(const SpriteCache::Entry& tex, SDL_Color color, int w,
                                              int h) {
  // Software copies that change colour or alpha, or stretch, take a generic path many times
  // slower than a plain blend; a large picture drawn in one steady colour and size gets a copy
  // in that colour and size.
  bool white = color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255;
  bool ownSize = w == tex.w && h == tex.h;
  long area = static_cast<long>(w) * h;
  // From 4096 pixels, such as 64 x 64, up to about two million. Smaller pictures cost little as
  // they are, and larger copies would take too much memory.
  if ((white && ownSize) || !tex.texture || area < kTintAbove || area > kMaxTiledPicture)
    return nullptr;
  auto [it, fresh] = tinted_.try_emplace(TintedKey{tex.id, Packed(color), w, h});
  TiledPicture& pic = it->second;
  if (fresh) pic.firstUsed = frame_;
  pic.tex.lastUsed = frame_;
  if (pic.tex.texture) return &pic.tex;
  if (frame_ == pic.firstUsed) return nullptr;  // a colour that changes every frame (a fade)
  bool made = MakePicture(pic.tex, w, h, [&] {
    SDL_SetTextureColorMod(tex.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex.texture, color.a);
    SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_NONE);
    // Null for both rectangles stretches the whole picture over the whole target. Blending is off,
    // so the tinted alpha is stored as it is and not mixed with the empty background.
    bool ok = SDL_RenderCopy(renderer_, tex.texture, nullptr, nullptr) == 0;
    SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_BLEND);
    return ok;
  });
  if (made) return &pic.tex;
  tinted_.erase(it);
  return nullptr;
}

// Draws from a copy that is already turned, mirrored and tinted. False means that there is none
// yet and the caller draws the turn itself. The call has still noted the turn, which is how a
// later one earns its copy.
bool SceneDrawer::CopyTurned(const SpriteCache::Entry& tex, SDL_FRect dst, float angle, int flip,
                             Color color) {
  // A software copy that turns or mirrors makes a new picture every time it is drawn, about
  // twenty times slower than a plain copy; a turn that holds or comes back gets a copy of its
  // own. Turns seen once (a spin) are drawn as they are.
  if (!tex.texture || dst.w < 1 || dst.h < 1) return false;
  float step = TurnStep(dst.w, dst.h);
  float a = std::fmod(angle, 360.0f);
  if (a < 0) a += 360;
  // Rounds to the nearest step, so close angles share one copy.
  long turn = std::lround(a / step);
  // Angles just below a full turn join turn 0. With a step of 2, 359.5 rounds to step 180, which
  // is 360 degrees and the same picture as 0.
  if (turn * step >= 360 - step / 2) turn = 0;
  float turned = static_cast<float>(turn) * step;
  float rad = turned * kDeg2Rad, cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
  // The upright box around the turned picture, plus a pixel on each side for soft edges. At 30
  // degrees a 100 x 50 picture needs 114 x 96.
  int w = static_cast<int>(std::ceil(dst.w * cs + dst.h * sn)) + 2;
  int h = static_cast<int>(std::ceil(dst.w * sn + dst.h * cs)) + 2;
  if (static_cast<long>(w) * h > kMaxTiledPicture) return false;
  SDL_Color col = ToSdl(color);
  uint32_t packed = Packed(col);
  // Colour is part of the key, since it is baked into the copy along with the turn and the flip.
  auto [it, fresh] = turned_.try_emplace(
      TurnedKey{tex.id, std::lround(dst.w * 64), std::lround(dst.h * 64), turn, flip, packed});
  TiledPicture& pic = it->second;
  if (fresh) pic.firstUsed = frame_;
  pic.tex.lastUsed = frame_;
  if (!pic.tex.texture) {
    long bytes = 4L * w * h;
    // No copy is made on the first sighting, beyond the frame's share, or past the memory limit.
    // The entry stays, so the turn can get its copy in a later frame.
    if (pic.firstUsed == frame_ || turnedMade_ >= kTurnedPerFrame ||
        turnedBytes_ + bytes > kTurnedBytes)
      return false;
    ++turnedMade_;
    // Centred in the larger box, so that turning about the middle keeps the corners inside.
    SDL_FRect inner{(w - dst.w) / 2, (h - dst.h) / 2, dst.w, dst.h};
    bool made = MakePicture(pic.tex, w, h, [&] {
      SDL_SetTextureColorMod(tex.texture, col.r, col.g, col.b);
      SDL_SetTextureAlphaMod(tex.texture, col.a);
      SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_NONE);
      bool ok = SDL_RenderCopyExF(renderer_, tex.texture, nullptr, &inner, turned, nullptr,
                                  static_cast<SDL_RendererFlip>(flip)) == 0;
      SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_BLEND);
      return ok;
    });
    if (!made) return false;
    turnedBytes_ += bytes;
  }
  // The copy is larger than dst, so the two are lined up by their centres. White is passed because
  // the colour is already in the picture.
  float cx = dst.x + dst.w / 2, cy = dst.y + dst.h / 2;
  Copy(pic.tex, nullptr,
       {cx - pic.tex.w / 2.0f, cy - pic.tex.h / 2.0f, static_cast<float>(pic.tex.w),
        static_cast<float>(pic.tex.h)},
       Color::White());
  return true;
}

// Lets draw paint into a temporary target, reads the pixels back and makes a lasting texture from
// them. Reading back is what allows the row bands to be found. out is written on success alone, so
// after a failure the caller's entry still has no texture.
bool SceneDrawer::MakePicture(SpriteCache::Entry& out, int w, int h,
                              const std::function<bool()>& draw) {
  if (!SDL_RenderTargetSupported(renderer_)) return false;
  SDL_Texture* target =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool ok = target && pixels;
  if (ok) {
    // Pictures are made while a frame's commands are being collected, so the target that was set
    // before has to come back afterwards.
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    ok = SDL_SetRenderTarget(renderer_, target) == 0;
    if (ok) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      // Starts from full transparency, which is what remains where draw paints nothing, such as
      // the corners around a turned picture.
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
      SDL_RenderClear(renderer_);
      // The pixels have to be read while the target is still set; afterwards the call would read
      // the window.
      ok = draw() && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                          pixels->pixels, pixels->pitch) == 0;
      SDL_SetRenderTarget(renderer_, before);
    }
  }
  if (target) SDL_DestroyTexture(target);
  SDL_Texture* picture = nullptr;
  if (ok) {
    picture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (picture && SDL_UpdateTexture(picture, nullptr, pixels->pixels, pixels->pitch) != 0) {
      SDL_DestroyTexture(picture);
      picture = nullptr;
    }
  }
  if (picture) {
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
    out.texture = picture;
    // A fresh id makes the frame comparison and the keys of further copies treat this as a new
    // picture.
    out.id = SpriteCache::NewTextureId();
    out.w = w;
    out.h = h;
    out.bands = FindRowBands(pixels);
    // Opaque as a whole means one opaque band from the first row to the last. Such a picture can
    // be copied without blending and hides what lies beneath it.
    out.opaque = out.bands.size() == 1 && out.bands[0].opaque && out.bands[0].y0 == 0 &&
                 out.bands[0].y1 == h;
  }
  if (pixels) SDL_FreeSurface(pixels);
  return picture != nullptr;
}

// Counts the entries that have a picture; combinations seen once and merely noted are left out.
size_t SceneDrawer::tintedCount() const {
  return static_cast<size_t>(std::count_if(tinted_.begin(), tinted_.end(),
                                           [](const auto& p) { return p.second.tex.texture; }));
}

size_t SceneDrawer::turnedCount() const {
  return static_cast<size_t>(std::count_if(turned_.begin(), turned_.end(),
                                           [](const auto& p) { return p.second.tex.texture; }));
}

// Ends the frame for the kept pictures: moves the frame count on, renews the allowance of turned
// copies and drops what has not been used for long enough.
void SceneDrawer::SweepPictures() {
  ++frame_;
  turnedMade_ = 0;
  auto sweep = [&](auto& pictures, uint64_t keep, uint64_t keepUnmade, long* bytes) {
    for (auto it = pictures.begin(); it != pictures.end();) {
      const SpriteCache::Entry& e = it->second.tex;
      // The count has just gone up, so an entry used in this frame has 1 here. A limit of 1
      // therefore keeps a first sighting through the next frame and drops it if it isn't seen
      // again by then.
      uint64_t unused = frame_ - e.lastUsed;
      if (unused > keep || (!e.texture && unused > keepUnmade)) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        // Gives back the same four bytes per pixel that CopyTurned added, so that room for new
        // turned copies returns.
        if (e.texture && bytes) *bytes -= 4L * e.w * e.h;
        it = pictures.erase(it);
      } else {
        ++it;
      }
    }
  };
  // Sizes and colours passed through without a picture go at once; turns are remembered a
  // while, so that a spin that comes round again gets its copies.
  sweep(tiled_, kKeepTiledFrames, 1, nullptr);
  sweep(tinted_, kKeepTintedFrames, 1, nullptr);
  sweep(turned_, kKeepTurnedFrames, kTurnSeenFrames, &turnedBytes_);
  sweep(plains_, kKeepTintedFrames, 1, nullptr);
}

// ---- sprite masks --------------------------------------------------------------------------

void SceneDrawer::AddMask(const SpriteMask& m) {
  // A mask without a picture isn't recorded, so it doesn't clip anything.
  if (m.sprite.empty()) return;
  // The mask's picture as the window rectangle around it (the game's masks are upright).
  const GameObject* o = m.gameObject;
  Vec2 natural = resources_.SpriteSize(m.sprite.name);
  Vec3 scale = o->transform.lossyScale();
  float hw = natural.x * std::fabs(scale.x) * view_.ppu * 0.5f,
        hh = natural.y * std::fabs(scale.y) * view_.ppu * 0.5f;
  float a = o->transform.rotation() * kDeg2Rad;
  // Half the width and height of the upright box around the turned picture. At 90 degrees the two
  // sides change places.
  float ew = std::fabs(hw * std::cos(a)) + std::fabs(hh * std::sin(a)),
        eh = std::fabs(hw * std::sin(a)) + std::fabs(hh * std::cos(a));
  SDL_FPoint c = view_.ToScreen(o->transform.position());
  int x0 = static_cast<int>(std::lround(c.x - ew)), y0 = static_cast<int>(std::lround(c.y - eh));
  int x1 = static_cast<int>(std::lround(c.x + ew)), y1 = static_cast<int>(std::lround(c.y + eh));
  masks_.push_back({o, SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)}});
}

// The pointer leads into masks_, so it holds until that list changes. Null means the renderer is
// drawn unclipped.
const SDL_Rect* SceneDrawer::MaskFor(const Renderer& r) const {
  // The nearest mask on the renderer's object or above it.
  for (const GameObject* o = r.gameObject; o; o = o->parent)
    for (auto& [owner, rect] : masks_)
      if (owner == o) return &rect;
  return nullptr;
}

// Draws one four-cornered piece per pair of neighbouring points. Pieces share no vertices, so
// width and colour run along each of them, and bends aren't filled in.
void SceneDrawer::DrawLine(const LineRenderer& l) {
  int n = l.positionCount();
  if (n < 2) return;
  const Transform& t = l.transform();
  std::vector<SDL_FPoint> pts(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Vec3 p = l.useWorldSpace ? l.positions[i] : t.TransformPoint(l.positions[i]);
    pts[i] = view_.ToScreen(p);
  }
  BeginGeometry();
  for (int i = 0; i + 1 < n; ++i) {
    // Progress goes by point number, not by length: with three points they are at 0, 0.5 and 1
    // however far apart they lie.
    float t0 = static_cast<float>(i) / (n - 1), t1 = static_cast<float>(i + 1) / (n - 1);
    SDL_FPoint a = pts[i], b = pts[i + 1];
    float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // Two points in the same place have no direction, and the division below would be by zero.
    if (len < 1e-4f) continue;
    // The unit vector across the segment. Half the width to either side of the end points gives
    // the four corners.
    float nx = -dy / len, ny = dx / len;
    float wa = Mathf::Lerp(l.startWidth, l.endWidth, t0) * view_.ppu * 0.5f;
    float wb = Mathf::Lerp(l.startWidth, l.endWidth, t1) * view_.ppu * 0.5f;
    SDL_Color ca = ToSdl(Color::Lerp(l.startColor, l.endColor, t0));
    SDL_Color cb = ToSdl(Color::Lerp(l.startColor, l.endColor, t1));
    int base = static_cast<int>(verts_.size()) - geometryStart_;
    verts_.push_back({{a.x + nx * wa, a.y + ny * wa}, ca, {0, 0}});
    verts_.push_back({{a.x - nx * wa, a.y - ny * wa}, ca, {0, 0}});
    verts_.push_back({{b.x + nx * wb, b.y + ny * wb}, cb, {0, 0}});
    verts_.push_back({{b.x - nx * wb, b.y - ny * wb}, cb, {0, 0}});
    // The corners are pushed in pairs, one pair at each end, so the second triangle is 1, 3, 2 and
    // not the 0, 2, 3 used for corners listed in a circle.
    for (int k : {0, 1, 2, 1, 3, 2}) indices_.push_back(base + k);
  }
  EndGeometry(nullptr, 0);
}

// Puts all visible particles into one command with a single texture, which is much cheaper than a
// command for each. Their colours travel in the vertices.
void SceneDrawer::DrawParticles(const ParticleSystem& ps) {
  if (ps.particles.empty()) return;
  SDL_Texture* tex = dot_;
  uint64_t id = 0;
  if (!ps.sprite.empty()) {
    Vec2 natural = resources_.SpriteSize(ps.sprite.name);
    // One picture has to serve particles of different sizes, so its scale is taken from the start
    // size.
    float pixelScale = natural.x > 0 ? ps.startSize * view_.ppu / (natural.x * kPixelsPerUnit) : 0;
    // If the picture can't be had, the round dot chosen above stays in use.
    if (auto* e = sprites_.Get(ps.sprite.name, pixelScale)) {
      tex = e->texture;
      id = e->id;
    }
  }
  if (!tex) return;
  BeginGeometry();
  for (const Particle& p : ps.particles) {
    SDL_FPoint c = view_.ToScreen(p.position);
    float r = p.size * view_.ppu * 0.5f;
    if (r < 0.1f || view_.Outside(c, r)) continue;
    SDL_Color col = ToSdl(p.color);
    // Particles are upright squares: the corners come straight from centre and radius.
    int base = static_cast<int>(verts_.size()) - geometryStart_;
    verts_.push_back({{c.x - r, c.y - r}, col, {0, 0}});
    verts_.push_back({{c.x + r, c.y - r}, col, {1, 0}});
    verts_.push_back({{c.x + r, c.y + r}, col, {1, 1}});
    verts_.push_back({{c.x - r, c.y + r}, col, {0, 1}});
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
  }
  EndGeometry(tex, id);
}

// Draws text at a point in the world. The anchor decides which spot of the text box lies on that
// point.
void SceneDrawer::DrawTextMesh(const TextMesh& tm) {
  if (tm.text.empty() || tm.color.a <= 0) return;
  const Transform& t = tm.transform();
  // A line's em height is characterSize x fontSize / 10 world units.
  float px = tm.characterSize * tm.fontSize * 0.1f * std::fabs(t.lossyScale().y) * view_.ppu;
  // For example, characterSize 0.1 with fontSize 50 is half a world unit, or 50 pixels at 100 per
  // unit. Text below one pixel is skipped.
  if (px < 1) return;
  Placement place = ParsePlacement(tm.anchor);
  TextStyle style;
  style.pixelSize = static_cast<int>(std::lround(px));
  style.align = place.align;
  const TextRenderer::Entry* e = texts_.Get(tm.text, style);
  if (!e) return;
  SDL_FPoint p = view_.ToScreen(t.position());
  // With "UpperLeft" the box hangs right and down from the point; with "LowerRight" it ends there.
  SDL_FRect dst{p.x - place.x * e->w, p.y - place.y * e->h, static_cast<float>(e->w),
                static_cast<float>(e->h)};
  float angle = t.rotation();
  if (NearZeroAngle(angle)) {
    Copy(*e, dst, tm.color);
    return;
  }
  // The turn is about the anchor within the box, so the anchored spot stays on its point at every
  // angle.
  SDL_FPoint pivot{place.x * e->w, place.y * e->h};
  CopyEx(e->texture, e->id, dst, tm.color, -angle, &pivot, SDL_FLIP_NONE);
}

// ---- interface -----------------------------------------------------------------------------

void SceneDrawer::DrawInterface(GameObject* o) {
  // The object's own switch is enough: Draw has checked the canvas up its whole tree, and the
  // recursion doesn't enter a branch that is off.
  if (!o->activeSelf()) return;
  for (auto& c : o->components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (!g || !g->enabled()) continue;
    Color tint = ControlTint(*g);
    if (auto* img = dynamic_cast<Image*>(g))
      DrawImage(*img, tint);
    else if (auto* txt = dynamic_cast<Text*>(g))
      DrawText(*txt, tint);
  }
  // Children come after their parent's graphics and in list order, so they lie above the parent
  // and later siblings lie above earlier ones.
  for (GameObject* ch : o->children) DrawInterface(ch);
}

// Turns a world rectangle into window pixels. World y points up and window y down, so the top edge
// comes from the maximum corner. False when the rectangle is empty or wholly outside the window,
// and the caller then draws nothing.
static bool ScreenRect(const RectTransform& r, const View& v, SDL_FRect& out) {
  Vec2 mn, mx;
  r.WorldRect(mn, mx);
  SDL_FPoint a = v.ToScreen(mn), b = v.ToScreen(mx);
  out = {a.x, b.y, b.x - a.x, a.y - b.y};
  return out.w > 0 && out.h > 0 &&
         !(out.x > v.w || out.y > v.h || out.x + out.w < 0 || out.y + out.h < 0);
}

// Draws a picture or, without one, a plain rectangle, cut to the filled part for images of the
// Filled type.
void SceneDrawer::DrawImage(const Image& img, Color tint) {
  auto* rt = img.gameObject->GetComponent<RectTransform>();
  SDL_FRect r;
  if (!rt || !ScreenRect(*rt, view_, r)) return;
  Color color = Mul(img.color, tint);
  if (color.a <= 0) return;
  float fill = img.type == ImageType::Filled ? std::clamp(img.fillAmount, 0.0f, 1.0f) : 1.0f;
  if (fill <= 0) return;
  if (img.sprite.empty()) {
    // A horizontal fill keeps the left edge, a vertical one the bottom: with height 100 and fill
    // 0.3, the top moves down by 70 and 30 remain. For other image types fill is 1 and this
    // changes nothing.
    if (img.fillHorizontal)
      r.w *= fill;
    else
      r = {r.x, r.y + r.h * (1 - fill), r.w, r.h * fill};
    DrawCmd c;
    c.kind = DrawCmd::Fill;
    c.dst = r;
    c.color = ToSdl(color);
    cmds_.push_back(c);
    return;
  }
  Vec2 natural = resources_.SpriteSize(img.sprite.name) * kPixelsPerUnit;
  if (natural.x <= 0 || natural.y <= 0) return;
  if (img.preserveAspect) {
    // The smaller ratio makes the picture fit both ways. A 50 x 50 picture in a 200 x 100 area is
    // scaled by 2 to 100 x 100 and set 50 from the left.
    float s = std::min(r.w / natural.x, r.h / natural.y);
    SDL_FRect fit{0, 0, natural.x * s, natural.y * s};
    fit.x = r.x + (r.w - fit.w) / 2;
    fit.y = r.y + (r.h - fit.h) / 2;
    r = fit;
  }
  const SpriteCache::Entry* tex =
      sprites_.Get(img.sprite.name, std::max(r.w / natural.x, r.h / natural.y));
  if (!tex) return;
  if (fill >= 1) {
    Copy(*tex, nullptr, r, color);
    return;
  }
  // Filled horizontally from the left, vertically from the bottom.
  SDL_Rect src{0, 0, tex->w, tex->h};
  if (img.fillHorizontal) {
    // At least one column of source pixels, as a tiny fill would otherwise round to an empty
    // source.
    src.w = std::max(1, static_cast<int>(std::lround(tex->w * fill)));
    r.w *= fill;
  } else {
    src.h = std::max(1, static_cast<int>(std::lround(tex->h * fill)));
    // The source is cut from the top by the same share as the target, so the picture is revealed
    // from the bottom without being stretched.
    src.y = tex->h - src.h;
    r.y += r.h * (1 - fill);
    r.h *= fill;
  }
  Copy(*tex, &src, r, color);
}

// Draws a text inside its rectangle, wrapped to the rectangle's width and placed by its alignment.
void SceneDrawer::DrawText(const Text& txt, Color tint) {
  if (txt.text.empty()) return;
  auto* rt = txt.gameObject->GetComponent<RectTransform>();
  SDL_FRect r;
  if (!rt || !ScreenRect(*rt, view_, r)) return;
  Color color = Mul(txt.color, tint);
  if (color.a <= 0) return;
  // Font sizes are in canvas units, which scale with the window.
  float px = txt.fontSize * std::fabs(txt.transform().lossyScale().y) * view_.ppu;
  if (px < 1) return;
  Placement place = ParsePlacement(txt.alignment);
  TextStyle style;
  style.pixelSize = static_cast<int>(std::lround(px));
  style.bold = txt.bold;
  // Kept at one or more, since a rectangle narrower than a pixel would round down to a width of 0.
  style.wrapWidth = std::max(1, static_cast<int>(r.w));
  style.align = place.align;
  const TextRenderer::Entry* e = texts_.Get(txt.text, style);
  if (!e) return;
  // The free space is shared out by the placement: 0 puts the text against the left or upper edge,
  // 0.5 in the middle, 1 against the right or lower edge. Text taller than its rectangle runs over
  // the opposite edge, or over both when centred.
  SDL_FRect dst{r.x + (r.w - e->w) * place.x, r.y + (r.h - e->h) * place.y,
                static_cast<float>(e->w), static_cast<float>(e->h)};
  Copy(*e, dst, color);
}
