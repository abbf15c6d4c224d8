// The progress record: completed levels, collected scrolls, the story counter and claimed
// achievements, kept in the save file GameData.dat of the player data folder.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class PlayerData {
 public:
  enum class AchIDs : int32_t {
    ACH_01, ACH_02, ACH_03, ACH_04, ACH_05, ACH_06, ACH_07, ACH_08, ACH_09,
    ACH_10, ACH_11, ACH_12, ACH_13, ACH_14, ACH_15, ACH_16, ACH_17
  };
  static constexpr int lastLevel = 9;
  static constexpr const char* dataPath = "/GameData.dat";

  std::vector<std::string> names;
  std::vector<std::string> scrollID;
  int32_t storyCount = 0;
  std::vector<AchIDs> achievements;

  // The save file's path: the player data folder followed by dataPath.
  static std::string SavePath();
  // No file: a new record. A file that cannot be read or decoded: throws LoadError.
  // A sound file whose root object is another class: no record.
  static std::optional<PlayerData> LoadGame();
  // The same for a file at any path (the application manager's start reads the backup).
  static std::optional<PlayerData> LoadFile(const std::string& path);
  // Writes the whole record atomically (the previous file is kept as GameData.dat.bak).
  // Throws SaveError when the file cannot be written.
  void SaveData() const;

  static std::string levelname(const std::string& path, int level);
  void CombName(const std::string& rPath, int cLevel);
  bool isLevelCompleted(const std::string& aPath, int aLevel) const;
  bool isCombWorlds(const std::string& world) const;
  void SaveScroll(const std::string& id);
  bool isScrollExist(const std::string& scrl) const;
  // Adds a new achievement, saves and logs "You claimed" + its name; a held one is a no-op.
  // A failed write is logged, not thrown: the claim stays in memory for the next save.
  void AddAchieve(AchIDs achID);
  bool isAchieveClaimed(AchIDs achID) const;

  static std::string AchName(AchIDs id);  // "ACH_01" ...

  struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  struct SaveError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
};
