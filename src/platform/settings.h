// Key-value settings store: 32-bit ints and floats by key, one type per key, kept in
// settings.json and written atomically at the end of any frame that changed it.
#pragma once

#include <map>
#include <string>
#include <variant>

class SettingsStore {
 public:
  explicit SettingsStore(std::string path);  // path "" keeps everything in memory
  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0) const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  void DeleteKey(const std::string& key);
  void DeleteAll();
  bool dirty() const { return dirty_; }
  bool Flush();  // writes when changed; false on a write error (logged)
  void Reload();
  const std::map<std::string, std::variant<int, float>>& values() const { return values_; }

 private:
  void Changed(const std::string& key, double value);
  std::string path_;
  std::map<std::string, std::variant<int, float>> values_;
  bool dirty_ = false;
};

// Facade over the current engine's store, named as the rules name it.
class PlayerPrefs {
 public:
  static int GetInt(const std::string& key, int fallback = 0);
  static float GetFloat(const std::string& key, float fallback = 0);
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void Save();
};
