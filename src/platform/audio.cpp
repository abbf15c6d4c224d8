/*
 * Keeps the playing position of sounds and reads clip lengths, without producing any sound itself.
 * AudioSource holds the position and its one-shots, AudioSystem lists the enabled sources and
 * advances them once per frame, and a backend, if there is one, is told of changes so that it can
 * play them. AudioListener is a static front to the global pause and volume of the current engine.
 * Clip lengths decide when playback ends, so isPlaying works without a backend.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/backend.h"

namespace {

// The top byte is widened to unsigned first, since shifting it by 24 as an int could reach the
// sign bit.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Walks the chunks up to "data" and divides its size by the byte rate from "fmt ": 352800 bytes at
// 176400 per second are 2 seconds. A "data" chunk ahead of "fmt " gives 0. The walk stops after 64
// chunks.
float WavLength(std::ifstream& in) {
  unsigned char riff[12];
  in.read(reinterpret_cast<char*>(riff), 12);
  if (in.gcount() != 12 || std::memcmp(riff, "RIFF", 4) || std::memcmp(riff + 8, "WAVE", 4)) return 0;
  uint32_t byteRate = 0;
  for (int guard = 0; guard < 64; ++guard) {
    unsigned char h[8];
    in.read(reinterpret_cast<char*>(h), 8);
    if (in.gcount() != 8) return 0;
    uint32_t size = Le32(h + 4);
    if (!std::memcmp(h, "fmt ", 4)) {
      unsigned char fmt[16];
      in.read(reinterpret_cast<char*>(fmt), 16);
      if (in.gcount() != 16) return 0;
      byteRate = Le32(fmt + 8);
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (!std::memcmp(h, "data", 4)) {
      return byteRate ? static_cast<float>(size) / byteRate : 0;
    } else {
      // Chunks are padded to an even size, so a chunk of 5 bytes takes up 6.
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return 0;
}

float OggLength(std::ifstream& in) {
  std::vector<unsigned char> head(128);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(head.data()), 128);
  if (in.gcount() < 58 || std::memcmp(head.data(), "OggS", 4)) return 0;
  // The identification packet follows the first page header and its segment table.
  size_t segs = head[26];
  // The page header is 27 bytes plus one byte per segment. With one segment the packet starts at
  // 28, and its sample rate lies 12 bytes further on.
  size_t pkt = 27 + segs;
  if (pkt + 16 > head.size() || head[pkt] != 1 || std::memcmp(head.data() + pkt + 1, "vorbis", 6))
    return 0;
  uint32_t rate = Le32(head.data() + pkt + 12);
  if (!rate) return 0;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // An Ogg page is smaller than 64 KiB, so the last page's header lies within this tail and long
  // files need not be read whole.
  std::streamoff from = std::max<std::streamoff>(0, size - 65536);
  std::vector<unsigned char> tail(static_cast<size_t>(size - from));
  in.seekg(from);
  in.read(reinterpret_cast<char*>(tail.data()), static_cast<long>(tail.size()));
  // Searches backwards for the last page. Starting 14 bytes before the end keeps the eight
  // position bytes at offset 6 inside the buffer.
  for (size_t i = tail.size() >= 14 ? tail.size() - 14 : 0; i-- > 0;) {
    if (std::memcmp(tail.data() + i, "OggS", 4)) continue;
    uint64_t granule = 0;
    for (int b = 7; b >= 0; --b) granule = (granule << 8) | tail[i + 6 + b];
    // The last page's position is the total number of samples per channel: 441000 at 44100 Hz are
    // 10 seconds.
    return static_cast<float>(static_cast<double>(granule) / rate);
  }
  return 0;
}

}  // namespace

float AudioClip::ReadLength(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  if (file.ends_with(".ogg")) return OggLength(in);
  return WavLength(in);
}

// ---- sources ---------------------------------------------------------------------------

void AudioSource::OnEnable() {
  // Registered before Play, so the source is already in the list when the backend hears that it
  // started.
  gameObject->engine.audio->Register(this);
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  playing_ = false;
  oneShots.clear();
  gameObject->engine.audio->Unregister(this);
}

// An enabled source has already been through OnDisable by now, so a backend can get
// AudioSourceRemoved twice for the same source.
void AudioSource::OnDestroy() { gameObject->engine.audio->Unregister(this); }

static void Notify(AudioSource& s) {
  if (auto* b = s.gameObject->engine.backend) b->AudioSourceChanged(s);
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) return;
  time_ = 0;
  paused_ = false;
  playing_ = clip != nullptr;
  ++playCount;
  Notify(*this);
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  Notify(*this);
}

// The position is kept for UnPause. Play and Stop clear paused_, so a later UnPause does nothing.
void AudioSource::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
  Notify(*this);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  playing_ = true;
  Notify(*this);
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
  if (!c || !isActiveAndEnabled()) return;
  oneShots.push_back({c, 0, volumeScale});
  ++playCount;
  if (auto* b = gameObject->engine.backend) b->AudioSourceChanged(*this);
}

void AudioSource::SetTime(float t) {
  time_ = std::max(0.0f, t);
  Notify(*this);
}

void AudioSource::Advance(float dt) {
  // One-shots run on even when the main clip is stopped or paused. A negative pitch counts by its
  // size, so positions always move forward.
  for (auto& o : oneShots) o.elapsed += dt * std::fabs(pitch);
  std::erase_if(oneShots, [](const OneShot& o) { return o.elapsed >= o.clip->length; });
  if (!playing_ || !clip) return;
  time_ += dt * std::fabs(pitch);
  if (time_ < clip->length) return;
  if (loop && clip->length > 0) {
    // Keeps the overshoot: in a 2 second clip, 1.9 plus 0.3 goes on at 0.2. The length test above
    // avoids a remainder by zero.
    time_ = std::fmod(time_, clip->length);
  } else {
    playing_ = false;
    time_ = 0;
  }
}

void AudioSystem::Register(AudioSource* s) {
  // A source listed twice would advance at double speed.
  if (std::find(sources.begin(), sources.end(), s) == sources.end()) sources.push_back(s);
}

void AudioSystem::Unregister(AudioSource* s) {
  std::erase(sources, s);
  if (engine.backend) engine.backend->AudioSourceRemoved(*s);
}

void AudioSystem::Advance(float dt) {
  if (pause) return;  // the global pause holds every source where it is
  for (auto* s : sources) s->Advance(dt);
}

bool AudioListener::pause() { return Engine::Current().audio->pause; }
void AudioListener::SetPause(bool p) {
  Engine& e = Engine::Current();
  if (e.audio->pause == p) return;
  e.audio->pause = p;
  if (e.backend) e.backend->AudioGlobalChanged(p, e.audio->volume);
}
float AudioListener::volume() { return Engine::Current().audio->volume; }
void AudioListener::SetVolume(float v) {
  Engine& e = Engine::Current();
  e.audio->volume = v;
  if (e.backend) e.backend->AudioGlobalChanged(e.audio->pause, v);
}
