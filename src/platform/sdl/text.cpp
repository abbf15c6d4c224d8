/*
 * Turns strings into white text, as surfaces or as cached textures. Get looks the string and its
 * style up among the kept textures and on a miss calls Render, which chooses a face from the
 * string's code points, fetches the font opened for that face and weight, and draws. One font
 * object serves every size and alignment, so Render sets both again each time. EndFrame advances
 * the frame counter that Get stamps on entries, and that stamp decides which textures are freed.
 */
#include "platform/sdl/text.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "platform/log.h"

namespace {

constexpr const char* kLatinRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kLatinBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kCjkRegular = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kCjkBold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
// Idle frames an entry outlives. With a sweep every 60 frames, a string last drawn at frame 0
// survives the sweep at 300 (300 is not above 300) and goes at 360.
constexpr uint64_t kKeepFrames = 300;

// Next code point of a UTF-8 string; malformed bytes read as U+FFFD.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i++);
  // The lead byte's top bits give the number of continuation bytes: 110 one, 1110 two, 11110
  // three. A continuation byte in lead position matches none of them and gives -1.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0) return 0xFFFD;
  // Keeps the payload bits of the lead byte. For E3 81 82 the mask is 0x0F, leaving 3; the two
  // following bytes make it 0xC1 and then 0x3042, a kana.
  uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so the next call reads it as a lead byte. The lead byte
    // was already passed, so a caller's loop still advances.
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

bool IsKana(uint32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF);
}
bool IsHangul(uint32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
         (c >= 0xAC00 && c <= 0xD7AF);
}
bool IsHanOrCjkPunctuation(uint32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0x3100 && c <= 0x312F) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

}  // namespace

// Kana or Hangul decides at once, while Han is only remembered, because Japanese mixes it with
// kana that may come later. Han followed by one kana gives Japanese; Han alone gives Chinese.
FontFace FaceFor(std::string_view utf8) {
  bool han = false;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t c = NextCodePoint(utf8, i);
    if (IsKana(c)) return FontFace::Japanese;
    if (IsHangul(c)) return FontFace::Korean;
    han = han || IsHanOrCjkPunctuation(c);
  }
  return han ? FontFace::Chinese : FontFace::Latin;
}

TextRenderer::TextRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) Log::Error(std::string("cannot start the text library: ") + TTF_GetError());
}

TextRenderer::~TextRenderer() {
  // Textures go while the renderer that made them must still exist, and fonts are closed before
  // TTF_Quit shuts their library down.
  for (auto& [key, e] : entries_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttfReady_) TTF_Quit();
}

TTF_Font* TextRenderer::Font(FontFace face, bool bold) {
  auto key = std::make_pair(face, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  // Faces inside the CJK collection: 0 Japanese, 1 Korean, 2 Simplified Chinese.
  int index = face == FontFace::Japanese ? 0 : face == FontFace::Korean ? 1 : 2;
  // Size 20 only serves to open the file, since Render sets the real size before drawing. The
  // collection index is not used for Latin.
  auto open = [&](bool boldFile) {
    if (face == FontFace::Latin) return TTF_OpenFont(boldFile ? kLatinBold : kLatinRegular, 20);
    return TTF_OpenFontIndex(boldFile ? kCjkBold : kCjkRegular, 20, index);
  };
  TTF_Font* f = open(bold);
  if (!f && bold) {
    f = open(false);  // no bold file: embolden the regular face
    if (f) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  }
  if (!f)
    Log::Error(std::string("cannot open a font: ") + TTF_GetError());
  else
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  // A failed open is stored as null too, so it is logged once per face and weight instead of on
  // every render.
  fonts_[key] = f;
  return f;
}

SDL_Surface* TextRenderer::Render(const std::string& text, const TextStyle& style) {
  if (!ttfReady_ || text.empty()) return nullptr;
  TTF_Font* f = Font(FaceFor(text), style.bold);
  if (!f) return nullptr;
  TTF_SetFontSize(f, std::clamp(style.pixelSize, 1, 400));
  TTF_SetFontWrappedAlign(f, style.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                             : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                               : TTF_WRAPPED_ALIGN_LEFT);
  SDL_Color white{255, 255, 255, 255};
  // A negative wrap width becomes 0, which breaks at newlines only; cast directly, it would turn
  // into a huge unsigned width.
  return TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white,
                                        static_cast<Uint32>(std::max(0, style.wrapWidth)));
}

const TextRenderer::Entry* TextRenderer::Get(const std::string& text, const TextStyle& style) {
  if (!renderer_ || text.empty()) return nullptr;
  std::string key = text;
  // A separator and the style fields make the key: "Hi" at size 20, regular, unwrapped and
  // left-aligned becomes "Hi", the separator, then "20,0,0,0".
  key += '\x1f';
  key += std::to_string(style.pixelSize) + ',' + std::to_string(style.bold) + ',' +
         std::to_string(style.wrapWidth) + ',' + std::to_string(static_cast<int>(style.align));
  // Map nodes do not move on insertion, so a returned pointer stays good until EndFrame erases
  // that entry.
  auto [it, fresh] = entries_.try_emplace(std::move(key));
  Entry& e = it->second;
  e.lastUsed = frame_;
  if (!fresh) return e.texture ? &e : nullptr;
  SDL_Surface* s = Render(text, style);
  if (!s) return nullptr;  // the empty entry remembers that it draws nothing
  e.texture = SDL_CreateTextureFromSurface(renderer_, s);
  e.w = s->w;
  e.h = s->h;
  SDL_FreeSurface(s);
  if (!e.texture) return nullptr;
  e.id = nextId_++;
  SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  return &e;
}

void TextRenderer::EndFrame() {
  ++frame_;
  if (frame_ % 60) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}
