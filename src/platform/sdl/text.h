// Text with SDL2_ttf: DejaVu Sans for Latin and Cyrillic, Noto Sans CJK for Japanese,
// Chinese and Korean, picked per string. Rendered strings are kept as textures until they
// stop being drawn.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

// The face a string needs: Latin covers Latin and Cyrillic; the CJK faces differ in the
// regional forms of shared characters.
enum class FontFace { Latin, Japanese, Korean, Chinese };
FontFace FaceFor(std::string_view utf8);

enum class TextAlign { Left, Center, Right };

struct TextStyle {
  int pixelSize = 20;
  bool bold = false;
  int wrapWidth = 0;  // pixels; 0 breaks lines only at '\n'
  TextAlign align = TextAlign::Left;
};

class TextRenderer {
 public:
  struct Entry {
    SDL_Texture* texture = nullptr;
    uint64_t id = 0;  // new for every texture made
    int w = 0, h = 0;
    uint64_t lastUsed = 0;
  };

  explicit TextRenderer(SDL_Renderer* renderer);  // null: surfaces only
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // White text on transparent pixels; the caller frees it. Null for empty text or no font.
  SDL_Surface* Render(const std::string& text, const TextStyle& style);
  // The same as a texture, kept while it is drawn.
  const Entry* Get(const std::string& text, const TextStyle& style);
  void EndFrame();
  size_t cached() const { return entries_.size(); }

 private:
  TTF_Font* Font(FontFace face, bool bold);

  SDL_Renderer* renderer_;
  bool ttfReady_ = false;
  std::map<std::pair<FontFace, bool>, TTF_Font*> fonts_;
  std::map<std::string, Entry> entries_;
  uint64_t frame_ = 0;
  uint64_t nextId_ = uint64_t{1} << 62;  // apart from the sprite textures' ids
};
