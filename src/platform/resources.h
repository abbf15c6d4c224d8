// Resources by name, searched in the content overlays first and then in the game data.
// A missing name, or a name of another kind, gives nothing.
#pragma once

#include <map>
#include <unordered_map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

class AudioClip;
class AnimatorController;

class Resources {
 public:
  Resources(std::vector<std::string> overlays, std::string dataDir);

  // The file for a path relative to a data root ("levels/World_1/1.json"), or "".
  std::string FindFile(const std::string& relative) const;
  // Names are plain: letters, digits, '_', '-', '.', ' ', '(' ')' and '/' between parts.
  static bool IsSafeName(const std::string& name);

  // Parsed scene documents (levels, screens, templates); null with an error when missing
  // or broken. Cached for the run.
  std::shared_ptr<const nlohmann::json> LoadDocument(const std::string& relative,
                                                     std::string* error = nullptr);
  std::shared_ptr<const nlohmann::json> LoadLevel(const std::string& name,
                                                  std::string* error = nullptr);
  std::shared_ptr<const nlohmann::json> LoadTemplate(const std::string& name,
                                                     std::string* error = nullptr);
  std::shared_ptr<const nlohmann::json> LoadScreen(const std::string& name,
                                                   std::string* error = nullptr);
  bool HasTemplate(const std::string& name) const;
  std::shared_ptr<AudioClip> LoadClip(const std::string& name);
  bool HasSprite(const std::string& name) const;
  std::string SpriteFile(const std::string& name) const;
  Vec2 SpriteSize(const std::string& name);  // world units (100 px per unit)
  std::optional<std::string> LoadText(const std::string& relative) const;
  std::shared_ptr<AnimatorController> LoadAnimator(const std::string& name,
                                                   std::string* error = nullptr);
  const std::vector<std::string>& sortingLayers();
  int SortingLayerIndex(const std::string& layer);

  std::vector<std::string> roots;  // overlays then data

 private:
  std::map<std::string, std::shared_ptr<const nlohmann::json>> docs_;
  std::map<std::string, std::shared_ptr<AudioClip>> clips_;
  std::map<std::string, Vec2> spriteSizes_;
  mutable std::unordered_map<std::string, std::string> spriteFiles_;  // name -> file, "" = none
  std::map<std::string, std::shared_ptr<AnimatorController>> animators_;
  std::vector<std::string> sortingLayers_;
  bool sortingLoaded_ = false;
};
