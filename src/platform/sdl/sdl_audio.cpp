#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio.h"
#include "platform/log.h"

namespace {
constexpr int kChannels = 32;
// The clips are 22050 Hz mono; a device of the same format plays them without conversion
// and keeps decoded music small.
constexpr int kFrequency = 22050;
constexpr uint64_t kKeepSyncs = 600;  // a decoded clip nothing plays goes after about 10 s
constexpr float kPitchStep = 0.05f;   // pitched copies are made for whole steps only
constexpr int kNormalStep = 20;       // pitch 1: the clip as decoded
constexpr int kTopStep = 60;          // pitch 3; higher pitches play at 3

// The step a pitch plays at; 0 for a pitch that plays nothing (0, below, or not a number).
int PitchStep(float pitch) {
  if (!(pitch > 0)) return 0;
  const long step = std::lround(std::min(pitch, kTopStep * kPitchStep) / kPitchStep);
  return std::max(static_cast<int>(step), 1);
}

int16_t SampleAt(const Uint8* bytes, size_t index) {
  int16_t v;
  std::memcpy(&v, bytes + index * sizeof v, sizeof v);
  return v;
}

// Interleaved 16-bit frames read `ratio` frames on per frame written, interpolated linearly:
// ratio 2 sounds an octave higher and lasts half as long.
std::vector<int16_t> ResampleFrames(const Uint8* bytes, size_t frames, int channels, double ratio) {
  if (frames == 0) return {};
  const size_t out = static_cast<size_t>(static_cast<double>(frames) / ratio);
  const size_t ch = static_cast<size_t>(channels);
  std::vector<int16_t> samples(out * ch);
  for (size_t i = 0; i < out; ++i) {
    const double pos = static_cast<double>(i) * ratio;
    const size_t a = std::min(static_cast<size_t>(pos), frames - 1);
    const size_t b = std::min(a + 1, frames - 1);
    const double f = pos - static_cast<double>(a);
    for (size_t c = 0; c < ch; ++c) {
      const double v = SampleAt(bytes, a * ch + c) * (1 - f) + SampleAt(bytes, b * ch + c) * f;
      samples[i * ch + c] = static_cast<int16_t>(std::lround(v));
    }
  }
  return samples;
}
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
  // Opened without allowed changes: the mixer's chunks hold 16-bit samples, which the pitched
  // copies rely on.
  Uint16 format = AUDIO_S16SYS;
  Mix_QuerySpec(&frequency_, &format, &channels_);
  bytesPerFrame_ = SDL_AUDIO_BITSIZE(format) / 8 * channels_;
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

Mix_Chunk* SdlAudio::Chunk(const AudioClip& clip, int step) {
  auto [it, fresh] = chunks_.try_emplace({clip.file, step});
  it->second.lastUsed = syncs_;
  if (!fresh) return it->second.chunk;
  return step == kNormalStep ? Decode(clip, it->second) : Resample(clip, step, it->second);
}

Mix_Chunk* SdlAudio::Decode(const AudioClip& clip, CachedChunk& c) {
  c.chunk = Mix_LoadWAV(clip.file.c_str());
  if (!c.chunk) Log::Error("cannot read sound " + clip.file + ": " + Mix_GetError());
  return c.chunk;
}

Mix_Chunk* SdlAudio::Resample(const AudioClip& clip, int step, CachedChunk& c) {
  const Mix_Chunk* decoded = Chunk(clip, kNormalStep);  // map entries stay put: c is still valid
  if (!decoded) return nullptr;
  const size_t frames = decoded->alen / static_cast<Uint32>(bytesPerFrame_);
  c.samples = ResampleFrames(decoded->abuf, frames, channels_, step * kPitchStep);
  if (c.samples.empty()) return nullptr;  // too short to be heard at this pitch
  c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.samples.data()),
                              static_cast<Uint32>(c.samples.size() * sizeof(int16_t)));
  return c.chunk;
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

bool SdlAudio::Start(Voice& v, const AudioClip& clip, float from, bool loop, int step) {
  Halt(v);
  if (!ok_ || step <= 0) return false;
  Mix_Chunk* full = Chunk(clip, step);
  if (!full) return false;
  Mix_Chunk* play = full;
  // `from` counts in the clip's own seconds; a copy at pitch p reaches it after from / p.
  const double frames = static_cast<double>(full->alen / static_cast<Uint32>(bytesPerFrame_));
  double startFrame = from > 0 ? from / (step * kPitchStep) * frequency_ : 0;
  if (startFrame >= frames) {
    if (!loop) return false;  // nothing left of the clip
    startFrame = 0;
  }
  const Uint32 offset = static_cast<Uint32>(startFrame) * static_cast<Uint32>(bytesPerFrame_);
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

// The channel's own volume; the master volume scales every channel in the mixer on top.
int SdlAudio::VolumeFor(const AudioSource& s, float scale) const {
  if (s.mute) return 0;
  const float v = std::clamp(s.volume, 0.0f, 1.0f) * std::clamp(scale, 0.0f, 1.0f);
  return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

void SdlAudio::Apply(AudioSource& s, State& st, bool restart) {
  const AudioClip* clip = s.clip.get();
  if (clip != st.clip) {
    Halt(st.main);
    st.clip = clip;
    restart = true;
  }
  const int step = PitchStep(s.pitch);
  bool alive = Alive(st.main);
  if (s.isPlaying() && clip) {
    if (restart || step != st.step) {
      // Also when the pitch moved to another step: on from the same place at the new speed.
      Start(st.main, *clip, s.time(), s.loop, step);
    } else if (!alive) {
      // A looping source keeps sounding; a clip that ended here waits for the engine's clock.
      if (s.loop) Start(st.main, *clip, s.time(), true, step);
    } else if (!paused_ && Mix_Paused(st.main.channel)) {
      Mix_Resume(st.main.channel);
    }
    st.step = step;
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
  // A one-shot keeps the pitch it started with.
  const int step = PitchStep(s.pitch);
  for (size_t i = shots - added; i < shots; ++i) {
    Voice v;
    if (s.oneShots[i].clip && Start(v, *s.oneShots[i].clip, 0, false, step)) {
      v.scale = s.oneShots[i].volumeScale;
      Mix_Volume(v.channel, VolumeFor(s, v.scale));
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
      if (Alive(v)) Mix_Volume(v.channel, VolumeFor(*s, v.scale));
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

float SdlAudio::LengthOf(const Voice& v) const {
  if (!Alive(v)) return 0;
  const Mix_Chunk* c = Mix_GetChunk(v.channel);
  if (!c || frequency_ <= 0) return 0;
  return static_cast<float>(c->alen / static_cast<Uint32>(bytesPerFrame_)) /
         static_cast<float>(frequency_);
}

const SdlAudio::Voice* SdlAudio::ShotOf(const AudioSource& s, size_t shot) const {
  auto it = states_.find(&s);
  if (it == states_.end() || shot >= it->second.shots.size()) return nullptr;
  return &it->second.shots[shot];
}

float SdlAudio::lengthOf(const AudioSource& s) const {
  auto it = states_.find(&s);
  return it == states_.end() ? 0 : LengthOf(it->second.main);
}

int SdlAudio::shotVolumeOf(const AudioSource& s, size_t shot) const {
  const Voice* v = ShotOf(s, shot);
  return v && Alive(*v) ? Mix_Volume(v->channel, -1) : 0;
}

float SdlAudio::shotLengthOf(const AudioSource& s, size_t shot) const {
  const Voice* v = ShotOf(s, shot);
  return v ? LengthOf(*v) : 0;
}
