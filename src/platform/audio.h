// Sound: clips with known lengths, sources that play them, one global pause and volume.
// Playback advances with unscaled time, so headless runs see the same isPlaying and time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

class AudioClip {
 public:
  std::string name;
  std::string file;
  float length = 0;  // seconds
  // Reads the length from a WAV or Ogg Vorbis header; 0 when unreadable.
  static float ReadLength(const std::string& file);
};

class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1);
  bool isPlaying() const { return playing_; }
  float time() const { return time_; }
  void SetTime(float t);
  void Advance(float dt);  // engine: moves the playing position
  int playCount = 0;       // how often Play started it (tests)

  // One-shot voices in flight (clip, elapsed).
  struct OneShot {
    AudioClipPtr clip;
    float elapsed = 0;
    float volumeScale = 1;
  };
  std::vector<OneShot> oneShots;
  int backendId = -1;

 private:
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
};

class AudioSystem {
 public:
  explicit AudioSystem(Engine& e) : engine(e) {}
  Engine& engine;
  bool pause = false;   // the global pause
  float volume = 1;     // master volume
  std::vector<AudioSource*> sources;
  void Register(AudioSource* s);
  void Unregister(AudioSource* s);
  void Advance(float unscaledDt);
};

class AudioListener {
 public:
  static bool pause();
  static void SetPause(bool p);
  static float volume();
  static void SetVolume(float v);
};
