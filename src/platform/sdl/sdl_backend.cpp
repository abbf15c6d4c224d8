#include "platform/sdl/sdl_backend.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/services.h"

namespace {
constexpr int kDefaultW = 1280, kDefaultH = 720;
}

bool ParseWindowSize(const std::string& text, int& w, int& h) {
  size_t x = text.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  auto number = [](const std::string& s, int& out) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = std::atoi(s.c_str());
    return out >= 64 && out <= 16384;
  };
  return number(text.substr(0, x), w) && number(text.substr(x + 1), h);
}

std::unique_ptr<SdlBackend> SdlBackend::Open(const WindowOptions& options, std::string& error) {
  // The screen saver stays allowed until a screen asks to keep the display awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  // Two costs of SDL's X11 start that buy this game nothing, both skipped only where the
  // player has not set them: the input method reads the locale's whole compose table (about
  // 20 ms; the game takes no typed text, only keys), and without a known session bus libdbus
  // forks dbus-launch to look for one (about 10 ms; SDL then keeps the screen awake through
  // X11 alone). Only for SDL's start: what the game starts later (xdg-open) gets the
  // player's own environment.
  std::vector<const char*> skipped;
  for (auto [name, value] :
       {std::pair{"XCOMPOSEFILE", "/dev/null"}, std::pair{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}})
    if (!std::getenv(name) && setenv(name, value, 0) == 0) skipped.push_back(name);
  bool started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  for (const char* name : skipped) unsetenv(name);
  if (!started) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlBackend> b(new SdlBackend());
  // Without a window system SDL falls back to windows nobody sees; those only on request.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    error = "neither DISPLAY nor WAYLAND_DISPLAY leads to a window system";
    return nullptr;
  }
  int w = options.width, h = options.height;
  if (w <= 0 || h <= 0) {
    w = kDefaultW;
    h = kDefaultH;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      float fit = std::min({1.0f, usable.w * 0.9f / w, usable.h * 0.9f / h});
      w = static_cast<int>(w * fit);
      h = static_cast<int>(h * fit);
    }
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  b->window_ =
      SDL_CreateWindow("Shellwalk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!b->window_) {
    error = SDL_GetError();
    return nullptr;
  }
  b->mappedAt_ = std::chrono::steady_clock::now();  // SDL waits for the window to be mapped
  // SDL's software renderer on the window's own framebuffer, unless SDL_RENDER_DRIVER names
  // another: it starts at once, needs no GPU, and the frames it keeps on screen let
  // unchanged and partly changed frames cost little.
  const char* wanted = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  bool software = !wanted || !*wanted || SDL_strcasecmp(wanted, "software") == 0;
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  b->renderer_ = SDL_CreateRenderer(b->window_, -1, software ? SDL_RENDERER_SOFTWARE : 0);
  if (!b->renderer_ && !software)
    b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!b->renderer_) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(b->renderer_, &info) == 0) b->rendererName_ = info.name;
  b->partialPresent_ = b->rendererName_ == "software";
  SDL_SetRenderDrawColor(b->renderer_, 0, 0, 0, 255);
  SDL_RenderClear(b->renderer_);
  SDL_RenderPresent(b->renderer_);
  b->UpdateSize();
  return b;
}

SdlBackend::~SdlBackend() {
  Detach();
  SDL_SetCursor(SDL_GetDefaultCursor());
  for (auto& [key, c] : cursors_)
    if (c) SDL_FreeCursor(c);
  drawer_.reset();
  audio_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlBackend::Attach(Engine& engine) {
  engine_ = &engine;
  drawer_ = std::make_unique<SceneDrawer>(renderer_, *engine.resources);
  audio_ = std::make_unique<SdlAudio>();
  audio_->GlobalChanged(engine.audio->pause, engine.audio->volume);
  engine.backend = this;
  UpdateSize();
  KeepAwakeChanged(engine.renderState.neverSleep);
  Log::Info("window drawn with the " + rendererName_ + " renderer");
}

void SdlBackend::Detach() {
  if (!engine_) return;
  if (engine_->backend == this) engine_->backend = nullptr;
  engine_ = nullptr;
}

void SdlBackend::UpdateSize() {
  int ww = 1, wh = 1, pw = 1, ph = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  input_.SetSize(ww, wh, pw, ph);
  if (engine_) {
    engine_->renderState.screenWidth = std::max(1, pw);
    engine_->renderState.screenHeight = std::max(1, ph);
  }
}

void SdlBackend::SetVisible(bool shown) {
  if (shown == visible_) return;
  visible_ = shown;
  if (engine_ && engine_->services && engine_->services->social)
    engine_->services->social->VisibilityChanged(shown);
}

void SdlBackend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        SetVisible(true);
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        SetVisible(false);
      else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        UpdateSize();
      // The window system may have lost what was on screen.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_RESTORED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        redraw_ = true;
      return;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) ToggleFullscreen();
      break;
    default:
      break;
  }
  input_.Translate(e, pending_);
}

void SdlBackend::PollEvents(Engine& engine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  UpdateSize();
  for (auto& ev : pending_) engine.input->Queue(ev);
  pending_.clear();
}

void SdlBackend::WaitUntil(Uint64 deadline) {
  const Uint64 freq = SDL_GetPerformanceFrequency();
  for (;;) {
    Uint64 now = SDL_GetPerformanceCounter();
    if (now >= deadline) return;
    int ms = static_cast<int>((deadline - now) * 1000 / freq);
    if (ms <= 0) return;  // under a millisecond early: start the frame now
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms)) HandleEvent(e);
  }
}

int SdlBackend::refreshRate() const {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

void SdlBackend::ToggleFullscreen() {
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  UpdateSize();
  redraw_ = true;
}

void SdlBackend::Render(Engine& engine) {
  if (!drawer_) return;
  if (engine.renderState.cursorChanges != appliedCursorChanges_) CursorChanged(engine);
  bool wantShot = !screenshotFile_.empty() && !screenshotTaken_;
  // A frame equal to the one on screen is not drawn again; with the software renderer a
  // small change is drawn and sent to the window alone. Its picture is what the window
  // shows, kept across frames, so a screenshot of it also shows that partial redraws left
  // nothing stale.
  DrawResult r = drawer_->Draw(engine, redraw_ || (wantShot && !partialPresent_), partialPresent_);
  redraw_ = false;
  if (wantShot) TakeScreenshot();
  if (r.drawn) {
    if (r.full) {
      SDL_RenderPresent(renderer_);
    } else {
      SDL_RenderFlush(renderer_);
      SDL_UpdateWindowSurfaceRects(window_, &r.dirty, 1);
    }
    ++framesPresented_;
  }
  if (audio_) audio_->Sync(*engine.audio, engine.time.frameCount);
}

void SdlBackend::AudioSourceChanged(AudioSource& source) {
  if (audio_) audio_->SourceChanged(source, source.gameObject->engine.time.frameCount);
}

void SdlBackend::AudioSourceRemoved(AudioSource& source) {
  if (audio_) audio_->SourceRemoved(source);
}

void SdlBackend::AudioGlobalChanged(bool paused, float volume) {
  if (audio_) audio_->GlobalChanged(paused, volume);
}

void SdlBackend::CursorChanged(Engine& engine) {
  const RenderState& rs = engine.renderState;
  appliedCursorChanges_ = rs.cursorChanges;
  if (rs.cursor.empty() || !drawer_) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    return;
  }
  int hx = static_cast<int>(rs.cursorHotspotX), hy = static_cast<int>(rs.cursorHotspotY);
  std::string key = rs.cursor + "@" + std::to_string(hx) + "," + std::to_string(hy);
  auto it = cursors_.find(key);
  if (it == cursors_.end()) {
    SDL_Cursor* c = nullptr;
    if (SDL_Surface* s = drawer_->sprites().LoadSurface(rs.cursor, 1)) {
      // The hot spot is in image pixels from the top-left corner.
      c = SDL_CreateColorCursor(s, std::clamp(hx, 0, s->w - 1), std::clamp(hy, 0, s->h - 1));
      SDL_FreeSurface(s);
    }
    it = cursors_.emplace(key, c).first;
  }
  SDL_SetCursor(it->second ? it->second : SDL_GetDefaultCursor());
}

void SdlBackend::KeepAwakeChanged(bool on) {
  if (on)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

void SdlBackend::RequestScreenshot(const std::string& file) {
  screenshotFile_ = file;
  screenshotTaken_ = false;
  screenshotError_.clear();
}

void SdlBackend::TakeScreenshot() {
  screenshotTaken_ = true;
  int w = 1, h = 1;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  if (!s) {
    screenshotError_ = SDL_GetError();
    return;
  }
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, s->pixels, s->pitch) != 0)
    screenshotError_ = SDL_GetError();
  else if (IMG_SavePNG(s, screenshotFile_.c_str()) != 0)
    screenshotError_ = IMG_GetError();
  SDL_FreeSurface(s);
}
