#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/log.h"

namespace {
constexpr int kChannels = 32;
// The clips are 22050 Hz mono; a device of the same format plays them without conversion
// and keeps decoded music small.
constexpr int kFrequency = 22050;
constexpr uint64_t kKeepSyncs = 600;  // a decoded clip nothing plays goes after about 10 s
}  // namespace

SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info(std::string("no sound: ") + SDL_GetError());
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, 1, 512, nullptr, 0) != 0) {
    Log::Info(std::string("no sound: ") + Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  int channels = 1;
  Uint16 format = AUDIO_S16SYS;
  Mix_QuerySpec(&frequency_, &format, &channels);
  bytesPerFrame_ = SDL_AUDIO_BITSIZE(format) / 8 * channels;
  Mix_AllocateChannels(kChannels);
  channelSerial_.assign(kChannels, 0);
  ok_ = true;
}

SdlAudio::~SdlAudio() {
  if (!ok_) return;
  Mix_HaltChannel(-1);
  for (auto& [src, st] : states_) {
    for (auto& v : st.shots) Halt(v);
    Halt(st.main);
  }
  for (auto& [file, c] : chunks_)
    if (c.chunk) Mix_FreeChunk(c.chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::Chunk(const AudioClip& clip) {
  auto [it, fresh] = chunks_.try_emplace(clip.file);
  it->second.lastUsed = syncs_;
  if (!fresh) return it->second.chunk;
  it->second.chunk = Mix_LoadWAV(clip.file.c_str());
  if (!it->second.chunk) Log::Error("cannot read sound " + clip.file + ": " + Mix_GetError());
  return it->second.chunk;
}

void SdlAudio::DropUnused() {
  for (auto& [src, st] : states_) {
    auto heard = [&](const Voice& v) {
      if (!v.chunk || !Alive(v)) return;
      for (auto& [file, c] : chunks_)
        if (c.chunk == v.chunk) c.lastUsed = syncs_;
    };
    heard(st.main);
    for (auto& v : st.shots) heard(v);
  }
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    if (it->second.chunk && syncs_ - it->second.lastUsed > kKeepSyncs) {
      Mix_FreeChunk(it->second.chunk);
      it = chunks_.erase(it);
    } else {
      ++it;
    }
  }
}

bool SdlAudio::Alive(const Voice& v) const {
  return ok_ && v.serial != 0 && v.channel >= 0 &&
         channelSerial_[static_cast<size_t>(v.channel)] == v.serial && Mix_Playing(v.channel);
}

void SdlAudio::Halt(Voice& v) {
  if (Alive(v)) Mix_HaltChannel(v.channel);
  if (v.offsetChunk) Mix_FreeChunk(v.offsetChunk);  // only the view; the samples stay cached
  v = Voice{};
}

bool SdlAudio::Start(Voice& v, const AudioClip& clip, float from, bool loop) {
  Halt(v);
  if (!ok_) return false;
  Mix_Chunk* full = Chunk(clip);
  if (!full) return false;
  Mix_Chunk* play = full;
  Uint32 offset = 0;
  if (from > 0)
    offset = static_cast<Uint32>(from * frequency_) * static_cast<Uint32>(bytesPerFrame_);
  if (offset >= full->alen) {
    if (!loop) return false;  // nothing left of the clip
    offset = 0;
  }
  if (offset > 0) {
    // Mid-clip: play the rest once; a looping source starts over from the top when it ends.
    v.offsetChunk = Mix_QuickLoad_RAW(full->abuf + offset, full->alen - offset);
    if (!v.offsetChunk) return false;
    play = v.offsetChunk;
  }
  int ch = Mix_PlayChannel(-1, play, loop && play == full ? -1 : 0);
  if (ch < 0 || ch >= static_cast<int>(channelSerial_.size())) {
    if (ch >= 0) Mix_HaltChannel(ch);
    if (v.offsetChunk) Mix_FreeChunk(v.offsetChunk);
    v = Voice{};
    return false;
  }
  v.channel = ch;
  v.serial = nextSerial_++;
  v.chunk = full;
  channelSerial_[static_cast<size_t>(ch)] = v.serial;
  if (paused_) Mix_Pause(ch);
  return true;
}

int SdlAudio::VolumeFor(const AudioSource& s) const {
  if (s.mute) return 0;
  return static_cast<int>(std::lround(std::clamp(s.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void SdlAudio::Apply(AudioSource& s, State& st, bool restart) {
  const AudioClip* clip = s.clip.get();
  if (clip != st.clip) {
    Halt(st.main);
    st.clip = clip;
    restart = true;
  }
  bool alive = Alive(st.main);
  if (s.isPlaying() && clip) {
    if (restart) {
      Start(st.main, *clip, s.time(), s.loop);
    } else if (!alive) {
      // A looping source keeps sounding; a clip that ended here waits for the engine's clock.
      if (s.loop) Start(st.main, *clip, s.time(), true);
    } else if (!paused_ && Mix_Paused(st.main.channel)) {
      Mix_Resume(st.main.channel);
    }
  } else if (clip && (s.time() > 0 || st.lastTime == 0)) {
    // Paused mid-clip, or stopped or paused before the clip advanced (the engine does not
    // tell which): silent, ready to go on.
    if (alive) Mix_Pause(st.main.channel);
  } else {
    Halt(st.main);  // stopped or ended
  }
  if (Alive(st.main)) Mix_Volume(st.main.channel, VolumeFor(s));
  st.loop = s.loop;
  st.lastTime = s.time();
}

void SdlAudio::SourceChanged(AudioSource& s, uint64_t frame) {
  if (!ok_) return;
  State& st = states_[&s];
  bool countChanged = s.playCount != st.playCount;
  size_t shots = s.oneShots.size();
  // PlayOneShot appends one entry and reports at once. Within a frame nothing else grows the
  // list; in a new frame older entries have advanced, so a fresh one is the one at 0.
  size_t added = 0;
  if (st.seenFrame == frame)
    added = shots > st.seenShots ? shots - st.seenShots : 0;
  else if (countChanged && shots && s.oneShots.back().elapsed == 0)
    added = 1;
  for (size_t i = shots - added; i < shots; ++i) {
    Voice v;
    if (s.oneShots[i].clip && Start(v, *s.oneShots[i].clip, 0, false)) {
      Mix_Volume(v.channel, VolumeFor(s));
      st.shots.push_back(v);
    }
  }
  bool alive = Alive(st.main);
  bool played = countChanged && added == 0 && s.isPlaying() && s.time() == 0;
  bool seek = !countChanged && s.isPlaying() && alive && (paused_ || !Mix_Paused(st.main.channel));
  st.playCount = s.playCount;
  st.seenShots = shots;
  st.seenFrame = frame;
  Apply(s, st, played || seek);
}

void SdlAudio::SourceRemoved(AudioSource& s) {
  auto it = states_.find(&s);
  if (it == states_.end()) return;
  for (auto& v : it->second.shots) Halt(v);
  Halt(it->second.main);
  states_.erase(it);
}

void SdlAudio::GlobalChanged(bool paused, float volume) {
  if (!ok_) return;
  paused_ = paused;
  Mix_MasterVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
  for (auto& [src, st] : states_) {
    bool sounding = src->isPlaying() && !paused;
    if (Alive(st.main)) sounding ? Mix_Resume(st.main.channel) : Mix_Pause(st.main.channel);
    for (auto& v : st.shots)
      if (Alive(v)) paused ? Mix_Pause(v.channel) : Mix_Resume(v.channel);
  }
}

void SdlAudio::Sync(AudioSystem& system, uint64_t frame) {
  if (!ok_) return;
  if (++syncs_ % 60 == 0) DropUnused();
  for (AudioSource* s : system.sources) {
    State& st = states_[s];
    Apply(*s, st, false);
    for (auto& v : st.shots)
      if (Alive(v)) Mix_Volume(v.channel, VolumeFor(*s));
    std::erase_if(st.shots, [this](Voice& v) {
      if (Alive(v)) return false;
      Halt(v);
      return true;
    });
    st.playCount = s->playCount;
    st.seenShots = s->oneShots.size();
    st.seenFrame = frame;
  }
}

bool SdlAudio::Sounding(const AudioSource& s) const {
  auto it = states_.find(&s);
  return it != states_.end() && Alive(it->second.main) && !Mix_Paused(it->second.main.channel);
}

bool SdlAudio::Paused(const AudioSource& s) const {
  auto it = states_.find(&s);
  return it != states_.end() && Alive(it->second.main) && Mix_Paused(it->second.main.channel);
}

int SdlAudio::shotsSounding(const AudioSource& s) const {
  auto it = states_.find(&s);
  if (it == states_.end()) return 0;
  return static_cast<int>(std::count_if(it->second.shots.begin(), it->second.shots.end(),
                                        [this](const Voice& v) { return Alive(v); }));
}

int SdlAudio::volumeOf(const AudioSource& s) const {
  auto it = states_.find(&s);
  if (it == states_.end() || !Alive(it->second.main)) return 0;
  return Mix_Volume(it->second.main.channel, -1);
}
