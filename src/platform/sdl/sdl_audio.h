// Sound through SDL2_mixer. Every AudioSource plays on a mixer channel that follows the
// engine's state of the source: the engine's clock stays the truth for isPlaying and time,
// the mixer only makes it audible. Pitch is not supported by the mixer: clips play at their
// own speed. A clip is decoded when it is first played and dropped once nothing has played it
// for a while, so the menus' and earlier worlds' music does not stay in memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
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
  size_t decodedClips() const { return chunks_.size(); }

 private:
  struct Voice {
    int channel = -1;
    uint64_t serial = 0;
    Mix_Chunk* chunk = nullptr;        // the cached clip it plays
    Mix_Chunk* offsetChunk = nullptr;  // a view into the clip's samples, started mid-clip
  };
  struct State {
    Voice main;
    std::vector<Voice> shots;
    const AudioClip* clip = nullptr;
    int playCount = 0;
    bool loop = false;
    float lastTime = 0;  // the source's playing position when last seen
    size_t seenShots = 0;
    uint64_t seenFrame = 0;
  };

  struct CachedChunk {
    Mix_Chunk* chunk = nullptr;  // null: unreadable, reported once
    uint64_t lastUsed = 0;       // sync count when last heard
  };

  Mix_Chunk* Chunk(const AudioClip& clip);
  void DropUnused();
  bool Alive(const Voice& v) const;
  void Halt(Voice& v);
  bool Start(Voice& v, const AudioClip& clip, float from, bool loop);
  void Apply(AudioSource& s, State& st, bool restart);
  int VolumeFor(const AudioSource& s) const;

  bool ok_ = false;
  bool paused_ = false;
  int frequency_ = 0;
  int bytesPerFrame_ = 2;
  uint64_t nextSerial_ = 1;
  std::vector<uint64_t> channelSerial_;
  std::map<const AudioSource*, State> states_;
  std::map<std::string, CachedChunk> chunks_;
  uint64_t syncs_ = 0;
};
