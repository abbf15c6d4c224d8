// The save file "GameData.dat": the progress record as one .NET Remoting Binary Format
// (NRBF) stream, the same bytes the .NET BinaryFormatter reads and writes for the game's
// PlayerData class. Plain functions over standard types, so that the save tool, the tests and
// the fuzz target use the codec without an engine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The stored fields of the progress record, in file order.
struct SaveRecord {
  std::vector<std::string> names;
  std::vector<std::string> scrollID;
  int32_t storyCount = 0;
  std::vector<int32_t> achievements;  // AchIDs values 0..16 (ACH_01..ACH_17)

  bool operator==(const SaveRecord&) const = default;
};

struct DecodeResult {
  bool ok = false;
  SaveRecord record;
  std::string error;           // one line, set when !ok
  bool notPlayerData = false;  // a sound stream whose root object is not a PlayerData
};

inline constexpr int32_t kAchievementCount = 17;

std::vector<uint8_t> EncodeSaveRecord(const SaveRecord& record);

// Strict reader of this one record: lengths, counts and ids in the file are never trusted,
// and any stream that is not a well-formed PlayerData graph gives an error, never a crash.
DecodeResult DecodeSaveRecord(std::span<const uint8_t> bytes);

// Writes bytes atomically: temp file in the same folder, fsync, keep old file as <path>.bak,
// rename over; fsync the folder. Returns an error text or "" on success.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                bool keepBackup);

// "ACH_01" for 0 ... "ACH_17" for 16; "" for any other value.
std::string AchievementName(int32_t value);

// {"names":[…],"scrollID":[…],"storyCount":N,"achievements":["ACH_01",…]}
std::string SaveRecordToJson(const SaveRecord& record);
bool SaveRecordFromJson(const std::string& text, SaveRecord& out, std::string& error);
