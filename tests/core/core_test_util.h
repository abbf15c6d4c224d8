// Small helpers shared by the application-core tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/events.h"

namespace core_test {

using Bytes = std::vector<uint8_t>;

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int CountEvents(Engine& e, const std::string& type) {
  int n = 0;
  for (auto& ev : e.events->events)
    if (ev["type"] == type) ++n;
  return n;
}

// The value of a key in one of the game's language files ("" when it has none).
inline std::string LangValue(const std::string& language, const std::string& key) {
  std::ifstream in(std::string(SHELLWALK_SOURCE_DATA) + "/lang/" + language + ".json");
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.contains("items")) return "";
  for (auto& item : doc["items"])
    if (item.value("key", "") == key) return item.value("value", "");
  return "";
}

// The application manager's object as the first screen holds it, with its music child.
inline nlohmann::json ManagerObject(nlohmann::json fields = nlohmann::json::object()) {
  nlohmann::json manager = {{"type", "AppManager"},
                            {"bgAudio", {{"ref", "music"}, {"component", "AudioSource"}}},
                            {"baseCursor", "cursor_base"},
                            {"onTurtleCursor", "cursor_turtle"},
                            {"thumbsUp", "cursor_thumbs_up"}};
  manager.update(fields);
  return {
      {"name", "AppManager"},
      {"components", {manager}},
      {"children",
       {{{"id", "music"},
         {"name", "BackgroundMusic"},
         {"components", {{{"type", "AudioSource"}, {"clip", "music_menu"}, {"loop", true}}}}}}}};
}

// The localization manager with the twelve language files; overrides by field name.
inline nlohmann::json LocalizationObject(nlohmann::json files = nlohmann::json::object()) {
  nlohmann::json manager = {{"type", "LocalizationManager"}};
  const char* langs[] = {"English", "French", "Italian", "German",     "Spanish", "Japanese",
                         "Chinese", "Korean", "Polish",  "Portuguese", "Russian", "Danish"};
  for (const char* l : langs) {
    std::string field = std::string(1, char(std::tolower(l[0]))) + (l + 1) + "Data";
    manager[field] = std::string("lang/") + l + ".json";
  }
  manager.update(files);
  return {{"name", "LocalizationManager"}, {"tag", "Local"}, {"components", {manager}}};
}

// Writes stand-in screens "MainMenu" and "Target" into a content folder, so that screen
// changes can be watched whatever the real screens do.
inline void WriteStubScreens(const std::string& dir) {
  for (const char* name : {"MainMenu", "Target"})
    WriteText(dir + "/screens/" + name + ".json", R"({"format": 1, "objects": []})");
}

}  // namespace core_test
