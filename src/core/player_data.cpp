/*
 * Keeps the progress lists free of duplicates and moves them between memory and the save file.
 * Saving turns the record into a SaveRecord, then bytes, then a file; loading goes the other way.
 * Changes to levels, scrolls and the story counter stay in memory until SaveData runs, while
 * AddAchieve saves by itself.
 */
#include "core/player_data.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/save_codec.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/events.h"
#include "platform/log.h"

namespace {

// A save file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxSaveBytes = 16u << 20;

SaveRecord ToSaveRecord(const PlayerData& data) {
  SaveRecord r;
  r.names = data.names;
  r.scrollID = data.scrollID;
  r.storyCount = data.storyCount;
  for (auto id : data.achievements) r.achievements.push_back(static_cast<int32_t>(id));
  return r;
}

PlayerData FromSaveRecord(SaveRecord r) {
  PlayerData data;
  data.names = std::move(r.names);
  data.scrollID = std::move(r.scrollID);
  data.storyCount = r.storyCount;
  // The cast checks nothing; DecodeSaveRecord has already refused numbers outside the known
  // achievements.
  for (int32_t v : r.achievements) data.achievements.push_back(static_cast<PlayerData::AchIDs>(v));
  return data;
}

template <class T>
bool Contains(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::string PlayerData::SavePath() {
  return Engine::Current().device->persistentDataPath() + dataPath;
}

std::optional<PlayerData> PlayerData::LoadFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path, ec)) return PlayerData();
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) throw LoadError(path + ": cannot read: " + ec.message());
  if (size > kMaxSaveBytes) throw LoadError(path + ": too large to be a save file");
  std::vector<uint8_t> bytes;
  {
    // The inner block closes the file before decoding starts.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(path + ": cannot open");
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw LoadError(path + ": cannot read");
  }
  DecodeResult result = DecodeSaveRecord(bytes);
  // Tested before ok, which is false here too: a file of another class gives no record, while a
  // damaged one throws.
  if (result.notPlayerData) return std::nullopt;
  if (!result.ok) throw LoadError(path + ": " + result.error);
  return FromSaveRecord(std::move(result.record));
}

std::optional<PlayerData> PlayerData::LoadGame() {
  return LoadFile(SavePath());
}

void PlayerData::SaveData() const {
  const std::string path = SavePath();
  const std::vector<uint8_t> bytes = EncodeSaveRecord(ToSaveRecord(*this));
  // An empty string means success; the last argument asks for the backup.
  if (std::string error = WriteFileAtomically(path, bytes, true); !error.empty())
    throw SaveError("cannot write the save file: " + error);
  if (Engine* e = Engine::CurrentOrNull()) e->events->Record("save", {{"file", "GameData.dat"}});
}

std::string PlayerData::levelname(const std::string& path, int level) {
  // Path "Sea" and level 3 give "Sea:3", the form in which names stores a completed level.
  return path + ":" + std::to_string(level);
}

void PlayerData::CombName(const std::string& rPath, int cLevel) {
  std::string name = levelname(rPath, cLevel);
  if (!Contains(names, name)) names.push_back(std::move(name));
}

bool PlayerData::isLevelCompleted(const std::string& aPath, int aLevel) const {
  return Contains(names, levelname(aPath, aLevel));
}

bool PlayerData::isCombWorlds(const std::string& world) const {
  // Only the entry of level 9 is looked up, such as "Sea:9"; the earlier levels are not consulted.
  return Contains(names, levelname(world, lastLevel));
}

void PlayerData::SaveScroll(const std::string& id) {
  if (!Contains(scrollID, id)) scrollID.push_back(id);
}

bool PlayerData::isScrollExist(const std::string& scrl) const {
  return Contains(scrollID, scrl);
}

void PlayerData::AddAchieve(AchIDs achID) {
  // Returning here avoids both a second entry and a needless write.
  if (isAchieveClaimed(achID)) return;
  achievements.push_back(achID);
  // The claim stays in memory when the write fails; the next save carries it.
  try {
    SaveData();
  } catch (const SaveError& e) {
    Log::Error(e.what());
  }
  Log::Info("You claimed" + AchName(achID));
}

bool PlayerData::isAchieveClaimed(AchIDs achID) const {
  return Contains(achievements, achID);
}

std::string PlayerData::AchName(AchIDs id) {
  return AchievementName(static_cast<int32_t>(id));
}
