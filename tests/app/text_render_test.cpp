// Text of the desktop frontend: the face each language needs, and real glyphs for CJK.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/text.h"

namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Pixels with any coverage in a white-on-transparent text surface.
int Ink(const SDL_Surface* s) {
  int n = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      Uint32 p = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                  y * s->pitch + x * 4);
      Uint8 r, g, b, a;
      SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
      if (a > 64) ++n;
    }
  return n;
}

bool SamePixels(const SDL_Surface* a, const SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return false;
  for (int y = 0; y < a->h; ++y)
    if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                    static_cast<const Uint8*>(b->pixels) + y * b->pitch,
                    static_cast<size_t>(a->w) * 4))
      return false;
  return true;
}

}  // namespace

TEST(TextFace, PicksTheFaceByTheScriptOfTheString) {
  struct Case {
    const char* text;
    FontFace face;
  } cases[] = {
      {"Play", FontFace::Latin},
      {"Réglages", FontFace::Latin},
      {"Настройки", FontFace::Latin},  // Cyrillic is in DejaVu Sans
      {"", FontFace::Latin},
      {"設定", FontFace::Chinese},  // Han only
      {"开始游戏", FontFace::Chinese},
      {"はじめる", FontFace::Japanese},
      {"日本語のテキスト", FontFace::Japanese},  // kana makes Han text Japanese
      {"설정", FontFace::Korean},
      {"Level 3 – 레벨", FontFace::Korean},
      {"\xE3\x81", FontFace::Latin},  // a cut-off sequence is not a kana
  };
  for (const Case& c : cases) EXPECT_EQ(FaceFor(c.text), c.face) << c.text;
}

TEST(TextRender, JapaneseDrawsRealGlyphsNotBoxes) {
  TextRenderer text(nullptr);
  TextStyle style;
  style.pixelSize = 48;
  SurfacePtr hello(text.Render("こんにちは", style));
  ASSERT_TRUE(hello) << "no CJK font: install fonts-noto-cjk";
  // A code point no face has comes out as the same missing-glyph box each time.
  SurfacePtr tofu(text.Render("\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD", style));
  ASSERT_TRUE(tofu);
  EXPECT_GT(Ink(hello.get()), 400);
  EXPECT_FALSE(SamePixels(hello.get(), tofu.get()));
  // Boxes look alike; glyphs do not.
  SurfacePtr ko(text.Render("こ", style)), n(text.Render("ん", style));
  ASSERT_TRUE(ko && n);
  EXPECT_GT(Ink(ko.get()), 50);
  EXPECT_FALSE(SamePixels(ko.get(), n.get()));
}

TEST(TextRender, WrapsAtTheGivenWidthAndDrawsNothingForEmptyText) {
  TextRenderer text(nullptr);
  TextStyle style;
  style.pixelSize = 24;
  SurfacePtr line(text.Render("one two three four five", style));
  style.wrapWidth = 80;
  SurfacePtr wrapped(text.Render("one two three four five", style));
  ASSERT_TRUE(line && wrapped);
  EXPECT_LE(wrapped->w, 80);
  EXPECT_GT(wrapped->h, line->h * 2);
  EXPECT_EQ(text.Render("", style), nullptr);
}
