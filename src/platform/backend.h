// What a frontend provides: window events, drawing and sound. The headless run has none.
#pragma once

class Engine;
class AudioSource;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void PollEvents(Engine& engine) = 0;  // queues input, handles the window
  virtual void Render(Engine& engine) = 0;
  virtual void AudioSourceChanged(AudioSource& source) {}
  virtual void AudioSourceRemoved(AudioSource& source) {}
  virtual void AudioGlobalChanged(bool paused, float volume) {}
  virtual void CursorChanged(Engine& engine) {}
  virtual void KeepAwakeChanged(bool on) {}
};
