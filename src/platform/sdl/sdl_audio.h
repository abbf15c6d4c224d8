// Sound through SDL2_mixer. Every AudioSource plays on a mixer channel that follows the
// engine's state of the source: the engine's clock stays the truth for isPlaying and time,
// the mixer only makes it audible. The mixer has no pitch control, so a pitched source plays a
// resampled copy of its clip, made per clip and pitch step of 0.05 (pitch 2 lasts half as long;
// pitches above 3 play at 3, a pitch of 0 or below is silent). A clip is decoded when it is
// first played, and it and its copies are dropped once nothing has played them for a while, so
// the menus' and earlier worlds' music does not stay in memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class AudioSource;
class AudioSystem;
class AudioClip;
struct Mix_Chunk;

class SdlAudio {
 public:
  SdlAudio();  // without a sound device the game runs silent
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  bool ok() const { return ok_; }

  void SourceChanged(AudioSource& s, uint64_t frame);
  void SourceRemoved(AudioSource& s);
  void GlobalChanged(bool paused, float volume);
  // Once a frame: volumes, clips that ended, channels that finished.
  void Sync(AudioSystem& system, uint64_t frame);

  // What the mixer does for a source (tests and diagnostics).
  bool Sounding(const AudioSource& s) const;  // its clip plays and is not paused
  bool Paused(const AudioSource& s) const;
  int shotsSounding(const AudioSource& s) const;
  int volumeOf(const AudioSource& s) const;  // 0..128
  // Seconds the main channel's sound lasts from where it last started; 0 when silent.
  float lengthOf(const AudioSource& s) const;
  int shotVolumeOf(const AudioSource& s, size_t shot) const;  // 0..128, 0 when silent
  float shotLengthOf(const AudioSource& s, size_t shot) const;
  size_t decodedClips() const { return chunks_.size(); }  // pitched copies count too

 private:
  struct Voice {
    int channel = -1;
    uint64_t serial = 0;
    Mix_Chunk* chunk = nullptr;        // the cached clip it plays
    Mix_Chunk* offsetChunk = nullptr;  // a view into the clip's samples, started mid-clip
    float scale = 1;                   // a one-shot's volume scale, on top of the source's
  };
  struct State {
    Voice main;
    std::vector<Voice> shots;
    const AudioClip* clip = nullptr;
    int playCount = 0;
    bool loop = false;
    float lastTime = 0;  // the source's playing position when last seen
    int step = 0;        // the pitch step the main voice was last started at
    size_t seenShots = 0;
    uint64_t seenFrame = 0;
  };

  struct CachedChunk {
    Mix_Chunk* chunk = nullptr;    // null: unreadable, reported once
    uint64_t lastUsed = 0;         // sync count when last heard
    std::vector<int16_t> samples;  // a pitched copy's samples (the chunk only points at them)
  };

  Mix_Chunk* Chunk(const AudioClip& clip, int step);
  Mix_Chunk* Decode(const AudioClip& clip, CachedChunk& c);
  Mix_Chunk* Resample(const AudioClip& clip, int step, CachedChunk& c);
  void DropUnused();
  bool Alive(const Voice& v) const;
  void Halt(Voice& v);
  bool Start(Voice& v, const AudioClip& clip, float from, bool loop, int step);
  void Apply(AudioSource& s, State& st, bool restart);
  int VolumeFor(const AudioSource& s, float scale = 1) const;
  float LengthOf(const Voice& v) const;
  const Voice* ShotOf(const AudioSource& s, size_t shot) const;

  bool ok_ = false;
  bool paused_ = false;
  int frequency_ = 0;
  int channels_ = 1;
  int bytesPerFrame_ = 2;
  uint64_t nextSerial_ = 1;
  std::vector<uint64_t> channelSerial_;
  std::map<const AudioSource*, State> states_;
  std::map<std::pair<std::string, int>, CachedChunk> chunks_;  // by file and pitch step
  uint64_t syncs_ = 0;
};
