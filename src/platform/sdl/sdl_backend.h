// The desktop frontend: an SDL2 window that draws the engine's render model, plays its sound,
// shows its cursor and turns mouse, touch and keys into the engine's input.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/input.h"
#include "platform/sdl/draw.h"
#include "platform/sdl/input_map.h"
#include "platform/sdl/sdl_audio.h"

struct WindowOptions {
  int width = 0, height = 0;  // 0: 1280x720, made smaller to fit the screen
  bool fullscreen = false;
};

// Reads "WxH" (e.g. "1280x720"); false unless both are whole numbers from 64 to 16384.
bool ParseWindowSize(const std::string& text, int& w, int& h);

class SdlBackend : public Backend {
 public:
  // Opens the window and shows a first, empty frame; null with a reason when no display
  // can be opened.
  static std::unique_ptr<SdlBackend> Open(const WindowOptions& options, std::string& error);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // Starts drawing and sound for the engine and becomes its backend; Detach undoes it.
  void Attach(Engine& engine);
  void Detach();

  void PollEvents(Engine& engine) override;
  void Render(Engine& engine) override;
  void AudioSourceChanged(AudioSource& source) override;
  void AudioSourceRemoved(AudioSource& source) override;
  void AudioGlobalChanged(bool paused, float volume) override;
  void CursorChanged(Engine& engine) override;
  void KeepAwakeChanged(bool on) override;

  // Waits until the performance counter reaches deadline, taking window events meanwhile.
  void WaitUntil(Uint64 deadline);
  int refreshRate() const;
  bool closeRequested() const { return closeRequested_; }
  void ToggleFullscreen();
  const std::string& rendererName() const { return rendererName_; }
  SDL_Window* window() const { return window_; }

  // The next rendered frame is also written to file as PNG.
  void RequestScreenshot(const std::string& file);
  bool screenshotTaken() const { return screenshotTaken_; }
  const std::string& screenshotError() const { return screenshotError_; }
  int framesPresented() const { return framesPresented_; }  // frames drawn and shown
  // When the window system reported the window mapped (before its first picture).
  std::chrono::steady_clock::time_point mappedAt() const { return mappedAt_; }

 private:
  SdlBackend() = default;
  void HandleEvent(const SDL_Event& e);
  void UpdateSize();
  void SetVisible(bool shown);
  void TakeScreenshot();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::string rendererName_;
  Engine* engine_ = nullptr;
  std::unique_ptr<SceneDrawer> drawer_;
  std::unique_ptr<SdlAudio> audio_;
  InputMap input_;
  std::vector<RawInputEvent> pending_;
  std::map<std::string, SDL_Cursor*> cursors_;
  int appliedCursorChanges_ = -1;
  bool visible_ = true;
  bool closeRequested_ = false;
  bool redraw_ = true;
  bool partialPresent_ = false;  // the window keeps its picture between frames
  std::string screenshotFile_;
  bool screenshotTaken_ = false;
  std::string screenshotError_;
  int framesPresented_ = 0;
  std::chrono::steady_clock::time_point mappedAt_{};
};
