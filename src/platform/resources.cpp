/*
 * Finds game files by relative name in a list of root folders and turns them into text, JSON
 * documents, audio clips, sprite sizes, animators and sorting layers. Each lookup checks the name
 * in FindFile before touching the disk. Results are cached by name and shared, so a file edited
 * after its first successful load is not read again. For documents, clips and animators a failure
 * is not cached, and the next call tries again.
 */
#include "platform/resources.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/animation.h"
#include "platform/audio.h"

namespace fs = std::filesystem;

Resources::Resources(std::vector<std::string> overlays, std::string dataDir) {
  roots = std::move(overlays);
  // The data folder goes last, so a file of the same name in an overlay wins.
  if (!dataDir.empty()) roots.push_back(std::move(dataDir));
}

// Accepts relative names of up to 200 bytes whose parts between slashes are not empty, "." or
// "..", so a name cannot climb out of its root by its text.
bool Resources::IsSafeName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name[0] == '/') return false;
  size_t start = 0;
  // The test includes the end of the string so that a trailing slash yields an empty last part:
  // "a/" is refused, as is "a//b".
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      // Bytes from 0x80 up let UTF-8 names through; a backslash or a colon is refused.
      bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
                c == ' ' || c == '(' || c == ')' || static_cast<unsigned char>(c) >= 0x80;
      if (!ok) return false;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

std::string Resources::FindFile(const std::string& relative) const {
  if (!IsSafeName(relative)) return "";
  for (auto& r : roots) {
    fs::path p = fs::path(r) / relative;
    std::error_code ec;
    // The error_code form reports a missing or unreadable path as false instead of throwing, and
    // the search goes on to the next root.
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return "";
}

std::optional<std::string> Resources::LoadText(const std::string& relative) const {
  std::string file = FindFile(relative);
  if (file.empty()) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Returns null on failure and, if error is given, says whether the file was missing or malformed.
// The document is const because all callers share the cached one.
std::shared_ptr<const nlohmann::json> Resources::LoadDocument(const std::string& relative,
                                                              std::string* error) {
  if (auto it = docs_.find(relative); it != docs_.end()) return it->second;
  auto text = LoadText(relative);
  if (!text) {
    if (error) *error = relative + ": no such resource";
    return nullptr;
  }
  try {
    auto doc = std::make_shared<const nlohmann::json>(nlohmann::json::parse(*text));
    docs_[relative] = doc;
    return doc;
  } catch (const nlohmann::json::parse_error& e) {
    if (error) *error = relative + ": malformed JSON: " + e.what();
    return nullptr;
  }
}

std::shared_ptr<const nlohmann::json> Resources::LoadLevel(const std::string& name,
                                                           std::string* error) {
  return LoadDocument("levels/" + name + ".json", error);
}
std::shared_ptr<const nlohmann::json> Resources::LoadTemplate(const std::string& name,
                                                              std::string* error) {
  return LoadDocument("templates/" + name + ".json", error);
}
std::shared_ptr<const nlohmann::json> Resources::LoadScreen(const std::string& name,
                                                            std::string* error) {
  return LoadDocument("screens/" + name + ".json", error);
}
// Tests only that the file exists; LoadTemplate can still fail on malformed JSON.
bool Resources::HasTemplate(const std::string& name) const {
  return !FindFile("templates/" + name + ".json").empty();
}

std::shared_ptr<AudioClip> Resources::LoadClip(const std::string& name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  std::string file;
  // If both formats exist, .ogg wins.
  for (const char* ext : {".ogg", ".wav"}) {
    file = FindFile("audio/" + name + ext);
    if (!file.empty()) break;
  }
  if (file.empty()) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->file = file;
  clip->length = AudioClip::ReadLength(file);
  clips_[name] = clip;
  return clip;
}

std::string Resources::SpriteFile(const std::string& name) const {
  // The folders do not change during a run: look each name up once.
  if (auto it = spriteFiles_.find(name); it != spriteFiles_.end()) return it->second;
  std::string found;
  for (const char* ext : {".svg", ".png"}) {
    found = FindFile("sprites/" + name + ext);
    if (!found.empty()) break;
  }
  // An empty result is stored too, so a missing sprite costs one search of the folders and then
  // stays missing.
  spriteFiles_[name] = found;
  return found;
}

bool Resources::HasSprite(const std::string& name) const { return !SpriteFile(name).empty(); }

// A PNG file starts with an 8-byte signature and the IHDR chunk, which puts the width at byte 16
// and the height at byte 20, both big-endian. A shorter file gives a zero size.
static Vec2 PngSize(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), 24);
  if (in.gcount() < 24) return {};
  auto be = [&](int o) { return (h[o] << 24) | (h[o + 1] << 16) | (h[o + 2] << 8) | h[o + 3]; };
  return {static_cast<float>(be(16)), static_cast<float>(be(20))};
}

static Vec2 SvgSize(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // Only the first 4096 bytes are searched, so the svg tag must begin within them.
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<long>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  size_t svg = head.find("<svg");
  if (svg == std::string::npos) return {};
  std::string tag = head.substr(svg, head.find('>', svg) - svg);
  auto attr = [&](const std::string& n) -> float {
    std::smatch m;
    // The leading whitespace keeps stroke-width from matching width. A unit after the number is
    // ignored, so "64px" gives 64.
    std::regex re("\\s" + n + "\\s*=\\s*\"([0-9.]+)");
    if (std::regex_search(tag, m, re)) return std::stof(m[1]);
    return 0;
  };
  Vec2 s{attr("width"), attr("height")};
  // Falls back to the view box when either side is missing or zero: viewBox="0 0 64 32" gives 64
  // by 32.
  if (s.x <= 0 || s.y <= 0) {
    std::smatch m;
    std::regex re("viewBox\\s*=\\s*\"\\s*[-0-9.]+[ ,]+[-0-9.]+[ ,]+([0-9.]+)[ ,]+([0-9.]+)");
    if (std::regex_search(tag, m, re)) s = {std::stof(m[1]), std::stof(m[2])};
  }
  return s;
}

Vec2 Resources::SpriteSize(const std::string& name) {
  if (auto it = spriteSizes_.find(name); it != spriteSizes_.end()) return it->second;
  std::string file = SpriteFile(name);
  Vec2 px{};
  if (!file.empty()) px = file.ends_with(".png") ? PngSize(file) : SvgSize(file);
  // One world unit is 100 pixels, so a 256 by 128 image measures 2.56 by 1.28. An unknown sprite
  // gets size zero, which is cached as well.
  Vec2 units = px / 100.0f;
  spriteSizes_[name] = units;
  return units;
}

std::shared_ptr<AnimatorController> Resources::LoadAnimator(const std::string& name,
                                                            std::string* error) {
  if (auto it = animators_.find(name); it != animators_.end()) return it->second;
  std::string err;
  auto doc = LoadDocument("animations/" + name + ".json", &err);
  if (!doc) {
    if (error) *error = err;
    return nullptr;
  }
  auto ctrl = AnimatorController::FromJson(*doc, "animations/" + name + ".json", error);
  // Only a controller that was built is cached and given its name; otherwise the caller gets null.
  if (ctrl) {
    ctrl->name = name;
    animators_[name] = ctrl;
  }
  return ctrl;
}

const std::vector<std::string>& Resources::sortingLayers() {
  if (sortingLoaded_) return sortingLayers_;
  // Set before loading, so the file is tried once even if it is missing or malformed.
  sortingLoaded_ = true;
  sortingLayers_ = {"Default"};
  std::string err;
  auto doc = LoadDocument("sorting_layers.json", &err);
  if (doc && doc->is_array()) {
    // A valid array replaces the built-in Default layer, so the file has to list Default itself to
    // keep it. Entries that are not strings are skipped, and the later ones move up.
    sortingLayers_.clear();
    for (auto& l : *doc)
      if (l.is_string()) sortingLayers_.push_back(l.get<std::string>());
  }
  return sortingLayers_;
}

int Resources::SortingLayerIndex(const std::string& layer) {
  auto& layers = sortingLayers();
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i] == layer) return static_cast<int>(i);
  // An unknown layer shares index 0 with the first layer, so the result cannot tell the two apart.
  return 0;
}
