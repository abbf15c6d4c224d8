/*
 * Holds settings in a map of int or float values, loaded from a JSON file with one object for each
 * type. Setters change the map and raise the dirty flag; Flush then writes the whole map to a
 * temporary file and renames it over the old one. A value's type on loading comes from the object
 * it sits in, not from how the number looks. PlayerPrefs forwards each call to the store of the
 * engine that is current at that moment.
 */
#include "platform/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine.h"
#include "platform/events.h"
#include "platform/log.h"

namespace fs = std::filesystem;

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) { Reload(); }

// Discards changes not yet flushed. A missing file is no error and leaves the store empty, so
// getters return their fallbacks.
void SettingsStore::Reload() {
  values_.clear();
  dirty_ = false;
  if (path_.empty() || !fs::exists(path_)) return;
  std::ifstream in(path_, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // Also drops entries read before the fault, so a damaged file is never half applied. Moving it
  // aside keeps the next Flush from overwriting it; an earlier .bad file is replaced.
  auto fail = [&](const std::string& why) {
    values_.clear();
    std::error_code ec;
    fs::rename(path_, path_ + ".bad", ec);
    Log::Error("settings file " + path_ + " is damaged (" + why + "); kept as " + path_ +
               ".bad, starting from defaults");
  };
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(ss.str());
  } catch (const std::exception& e) {
    fail(e.what());
    return;
  }
  // Both objects are required even when empty; Flush writes both every time.
  if (!j.is_object() || !j.contains("ints") || !j.contains("floats") || !j["ints"].is_object() ||
      !j["floats"].is_object()) {
    fail("expected {\"ints\": {...}, \"floats\": {...}}");
    return;
  }
  for (auto& [k, v] : j["ints"].items()) {
    // One wrong entry rejects the whole file: 3.0 under "ints" is a floating-point number and
    // fails here.
    if (!v.is_number_integer()) return fail("\"" + k + "\" is not a whole number");
    values_[k] = static_cast<int>(v.get<int64_t>());
  }
  for (auto& [k, v] : j["floats"].items()) {
    // Whole numbers are accepted, so 1 loads as 1.0f. A key present in both objects ends up as the
    // float, being read last.
    if (!v.is_number()) return fail("\"" + k + "\" is not a number");
    values_[k] = v.get<float>();
  }
}

int SettingsStore::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;  // stored as a float: reads as absent, as the store keeps one type per key
}

float SettingsStore::GetFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // No conversion from int: a key stored as int 1 returns the fallback.
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

// The store works without a current engine; the change is then marked but no event is recorded.
void SettingsStore::Changed(const std::string& key, double value) {
  dirty_ = true;
  if (auto* e = Engine::CurrentOrNull()) e->events->Record("settings", {{"key", key}, {"value", value}});
}

void SettingsStore::SetInt(const std::string& key, int value) {
  auto it = values_.find(key);
  // The type is tested first because std::get throws on the other type. Setting int 1 over float
  // 1.0 therefore counts as a change and switches the key's type.
  if (it != values_.end() && std::holds_alternative<int>(it->second) &&
      std::get<int>(it->second) == value)
    return;
  values_[key] = value;
  Changed(key, value);
}

void SettingsStore::SetFloat(const std::string& key, float value) {
  auto it = values_.find(key);
  if (it != values_.end() && std::holds_alternative<float>(it->second) &&
      std::get<float>(it->second) == value)
    return;
  values_[key] = value;
  Changed(key, value);
}

// Only a key that existed marks the store dirty. Unlike the setters, deletion records no event.
void SettingsStore::DeleteKey(const std::string& key) {
  if (values_.erase(key)) dirty_ = true;
}

void SettingsStore::DeleteAll() {
  values_.clear();
  dirty_ = true;
}

bool SettingsStore::Flush() {
  if (!dirty_) return true;
  dirty_ = false;
  // A store kept in memory has nothing to write and counts as flushed.
  if (path_.empty()) return true;
  nlohmann::json j = {{"ints", nlohmann::json::object()}, {"floats", nlohmann::json::object()}};
  for (auto& [k, v] : values_) {
    if (auto* i = std::get_if<int>(&v)) j["ints"][k] = *i;
    else j["floats"][k] = std::get<float>(v);
  }
  std::string text = j.dump(2) + "\n";
  std::string tmp = path_ + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    Log::Error("cannot write settings " + tmp);
    return false;
  }
  // A short write counts as a failure, as the file would end mid-text.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // fsync stands before ok so that it runs even after a failed write. The data must reach the disk
  // before the rename, or a power loss could leave the new name on an incomplete file.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  // When writing failed the rename is skipped, and the previous settings file stays as it was.
  if (!ok || std::rename(tmp.c_str(), path_.c_str()) != 0) {
    Log::Error("cannot write settings " + path_);
    return false;
  }
  return true;
}

int PlayerPrefs::GetInt(const std::string& k, int f) { return Engine::Current().settings->GetInt(k, f); }
float PlayerPrefs::GetFloat(const std::string& k, float f) {
  return Engine::Current().settings->GetFloat(k, f);
}
void PlayerPrefs::SetInt(const std::string& k, int v) { Engine::Current().settings->SetInt(k, v); }
void PlayerPrefs::SetFloat(const std::string& k, float v) {
  Engine::Current().settings->SetFloat(k, v);
}
bool PlayerPrefs::HasKey(const std::string& k) { return Engine::Current().settings->HasKey(k); }
void PlayerPrefs::DeleteKey(const std::string& k) { Engine::Current().settings->DeleteKey(k); }
void PlayerPrefs::Save() { Engine::Current().settings->Flush(); }
