// The progress record in memory and in the save file, and the manager's start with a save
// file that cannot be read.
#include <filesystem>

#include "core/app_manager.h"
#include "core/player_data.h"
#include "core/save_codec.h"
#include "core_test_util.h"
#include "support/harness.h"

using namespace core_test;
namespace fs = std::filesystem;
using Ach = PlayerData::AchIDs;

namespace {

// ---- A hand-made save stream with spare list capacity ----------------------------------------

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes U8(uint8_t v) {
  return {v};
}
// Low byte first, as the stream format wants it. Going through unsigned makes the shifts well
// defined for negative numbers: -1 becomes four 0xff bytes.
Bytes I32(int32_t v) {
  auto b = uint32_t(v);
  return {uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), uint8_t(b >> 24)};
}
Bytes Str(std::string_view s) {
  Bytes out{uint8_t(s.size())};  // every text here is shorter than 128 bytes
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

constexpr const char* kLib = "Shellwalk, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr const char* kStrings = "System.Collections.Generic.List`1[[System.String, mscorlib]]";
constexpr const char* kAchs = "System.Collections.Generic.List`1[[PlayerData+AchIDs, Shellwalk]]";

// The values of one list object: a reference to its entry array, the count, and the list's
// version. The version is 7 here to show that it has no effect on the loaded record.
Bytes ListFields(int32_t items, int32_t size) {
  return Cat({U8(0x09), I32(items), I32(size), I32(7)});
}

// names: four levels in an array of 8 (four trailing nulls as one run); scrollID: "11";
// achievements: ACH_08 counted, in an array of 4 whose spare slots hold 0 (ACH_01).
Bytes SpareCapacityStream() {
  Bytes names;
  for (int i = 1; i <= 4; ++i)
    names = Cat({names, U8(0x06), I32(20 + i), Str("World_1:" + std::to_string(i))});
  // The first enum object, id 30, carries the full class description and the value 7. The three
  // after it, ids 31 to 33, only point back to id 30 for their description and hold 0.
  Bytes enums = Cat({U8(0x05), I32(30), Str("PlayerData+AchIDs"), I32(1), Str("value__"), U8(0),
                     U8(8), I32(2), I32(7)});
  for (int i = 0; i < 3; ++i) enums = Cat({enums, U8(0x01), I32(31 + i), I32(30), I32(0)});
  // The numbers tie the records together: root 1, library 2, lists 3 to 5, entry arrays 6 to 8.
  // List 4 borrows its description from list 3. The counts 4, 1 and 1 are smaller than the array
  // lengths 8, 2 and 4, which is the point of this stream.
  return Cat({
      Cat({U8(0x00), I32(1), I32(-1), I32(1), I32(0)}),
      Cat({U8(0x0C), I32(2), Str(kLib)}),
      Cat({U8(0x05),
           I32(1),
           Str("PlayerData"),
           I32(4),
           Str("names"),
           Str("scrollID"),
           Str("storyCount"),
           Str("achievements"),
           Bytes{3, 3, 0, 3},
           Str(kStrings),
           Str(kStrings),
           U8(8),
           Str(kAchs),
           I32(2),
           U8(0x09),
           I32(3),
           U8(0x09),
           I32(4),
           I32(5),
           U8(0x09),
           I32(5)}),
      Cat({U8(0x04), I32(3), Str(kStrings), I32(3), Str("_items"), Str("_size"), Str("_version"),
           Bytes{6, 0, 0, 8, 8}, ListFields(6, 4)}),
      Cat({U8(0x01), I32(4), I32(3), ListFields(7, 1)}),
      Cat({U8(0x04), I32(5), Str(kAchs), I32(3), Str("_items"), Str("_size"), Str("_version"),
           Bytes{4, 0, 0}, Str("PlayerData+AchIDs[]"), I32(2), Bytes{8, 8}, ListFields(8, 1)}),
      Cat({U8(0x11), I32(6), I32(8), names, U8(0x0E), I32(4)}),
      Cat({U8(0x11), I32(7), I32(2), U8(0x06), I32(40), Str("11"), U8(0x0A)}),
      Cat({U8(0x07), I32(8), U8(0), I32(1), I32(4), U8(4), Str("PlayerData+AchIDs"), I32(2),
           enums}),
      U8(0x0B),
  });
}

// A sound stream whose root is a plain string, not a progress record.
Bytes OtherRootStream() {
  return Cat({U8(0x00), I32(1), I32(-1), I32(1), I32(0), U8(0x06), I32(1), Str("hello"), U8(0x0B)});
}

Bytes Encoded(const SaveRecord& r) {
  return EncodeSaveRecord(r);
}

// Drops the decoder's verdict. A failed decode gives an empty record, so a comparison with a
// filled one still fails as it should.
SaveRecord ReadRecord(const std::string& path) {
  return DecodeSaveRecord(ReadBytes(path)).record;
}

}  // namespace

TEST(ProgressRecord, KeepsEachLevelAndScrollOnce) {
  PlayerData data;
  EXPECT_EQ(PlayerData::levelname("World_1", 9), "World_1:9");
  EXPECT_FALSE(data.isCombWorlds("World_1"));
  data.CombName("World_1", 9);
  data.CombName("World_1", 9);
  data.CombName("World_3", 7);
  data.SaveScroll("37");
  data.SaveScroll("37");
  EXPECT_EQ(data.names, (std::vector<std::string>{"World_1:9", "World_3:7"}));
  EXPECT_EQ(data.scrollID, std::vector<std::string>{"37"});
  // Level 9 alone marks the world as finished; levels 1 to 8 are not in the record. Level 7 of
  // World_3 does not.
  EXPECT_TRUE(data.isCombWorlds("World_1"));
  EXPECT_FALSE(data.isCombWorlds("World_3"));
  EXPECT_TRUE(data.isLevelCompleted("World_3", 7));
  EXPECT_FALSE(data.isLevelCompleted("world_3", 7));  // exact, case-sensitive
  EXPECT_TRUE(data.isScrollExist("37"));
  EXPECT_FALSE(data.isScrollExist("73"));
}

TEST(ProgressRecord, ClaimingTwiceSavesAndLogsOnce) {
  TestWorld w;
  PlayerData data;
  data.AddAchieve(Ach::ACH_05);
  data.AddAchieve(Ach::ACH_05);
  EXPECT_EQ(data.achievements, std::vector<Ach>{Ach::ACH_05});
  EXPECT_EQ(CountEvents(w.engine(), "save"), 1);
  EXPECT_EQ(w.CountLog("You claimedACH_05"), 1);
  // Nothing here calls SaveData, so finding the claim in the file proves that AddAchieve wrote it.
  // The second claim must neither save nor log again.
  auto saved = PlayerData::LoadGame();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->isAchieveClaimed(Ach::ACH_05));
}

TEST(ProgressRecord, OnlyTheCountedEntriesOfAListCount) {
  TestWorld w;
  WriteBytes(w.userDir() + "/GameData.dat", SpareCapacityStream());
  auto data = PlayerData::LoadGame();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->names,
            (std::vector<std::string>{"World_1:1", "World_1:2", "World_1:3", "World_1:4"}));
  EXPECT_EQ(data->scrollID, std::vector<std::string>{"11"});
  EXPECT_EQ(data->storyCount, 5);
  EXPECT_EQ(data->achievements, std::vector<Ach>{Ach::ACH_08});
  // ACH_01 has the value 0, the same as the spare slots. Reading the whole array instead of the
  // counted part would grant it by mistake.
  EXPECT_FALSE(data->isAchieveClaimed(Ach::ACH_01));
}

// Callers can tell three results apart: a missing file gives a new empty record, a readable stream
// with another root gives an empty optional, and damage throws LoadError.
TEST(ProgressRecord, LoadGameTellsMissingBrokenAndForeignFilesApart) {
  TestWorld w;
  const std::string path = w.userDir() + "/GameData.dat";
  auto fresh = PlayerData::LoadGame();
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->names.empty() && fresh->scrollID.empty() && fresh->achievements.empty());
  EXPECT_EQ(fresh->storyCount, 0);

  WriteBytes(path, OtherRootStream());
  EXPECT_FALSE(PlayerData::LoadGame());

  WriteBytes(path, {0x00, 0x01, 0x02});
  EXPECT_THROW(PlayerData::LoadGame(), PlayerData::LoadError);
}

TEST(ProgressRecord, SavesKeepThePreviousGoodFileAsBackup) {
  TestWorld w;
  const std::string path = w.userDir() + "/GameData.dat";
  PlayerData data;
  data.CombName("World_1", 1);
  data.SaveData();
  // The first save has no earlier file to keep. The second one moves the state with only level 1
  // to the backup, and no temporary file may remain.
  EXPECT_FALSE(fs::exists(path + ".bak"));
  data.CombName("World_1", 2);
  data.SaveData();
  EXPECT_EQ(ReadRecord(path).names, (std::vector<std::string>{"World_1:1", "World_1:2"}));
  EXPECT_EQ(ReadRecord(path + ".bak").names, std::vector<std::string>{"World_1:1"});
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// ---- The manager's start with the save file in each state ------------------------------------

class StartWithSave : public ::testing::Test {
 protected:
  // Outlives the worlds, so the files stay in place between two calls of Start. It is declared
  // before the world and is thus destroyed after it.
  TempDir dir;
  std::string Path(const std::string& suffix = "") const {
    return dir.path() + "/GameData.dat" + suffix;
  }
  // Starts the game on the player folder; the world lives until the next call.
  AppManager& Start() {
    // The old world must be gone before the new one is built, since the manager is reached through
    // a static pointer. The assignment below would otherwise build the new world first.
    world.reset();
    TestWorld::Options o;
    o.userDir = dir.path();
    world = std::make_unique<TestWorld>(o);
    world->BuildOne(ManagerObject());
    world->Step();
    return *AppManager::manager;
  }
  std::unique_ptr<TestWorld> world;
};

// The 3 is ACH_04, as the values count from 0. kOlder is the same progress before level 2, and
// kBroken starts like a stream header but stops in its second number.
const SaveRecord kGood{{"World_1:1", "World_1:2"}, {"11"}, 1, {3}};
const SaveRecord kOlder{{"World_1:1"}, {}, 0, {}};
const Bytes kBroken{0x00, 0x01, 0x00, 0x00, 0x00, 0xff};

TEST_F(StartWithSave, NoFileStartsEmptyWithoutComplaint) {
  AppManager& m = Start();
  EXPECT_TRUE(m.gameData.names.empty());
  EXPECT_EQ(m.gameData.storyCount, 0);
  EXPECT_TRUE(world->Errors().empty());
}

TEST_F(StartWithSave, AGoodFileIsLoaded) {
  WriteBytes(Path(), Encoded(kGood));
  AppManager& m = Start();
  EXPECT_EQ(m.gameData.names, kGood.names);
  EXPECT_EQ(m.gameData.storyCount, 1);
  EXPECT_TRUE(m.gameData.isAchieveClaimed(Ach::ACH_04));
  EXPECT_TRUE(world->Errors().empty());
}

TEST_F(StartWithSave, AnUnreadableFileFallsBackToTheBackup) {
  for (const Bytes& bad : {kBroken, OtherRootStream()}) {
    // A file already kept aside is not replaced, so the one from the first round has to go before
    // the second round can check its own.
    fs::remove(Path(".unreadable"));
    WriteBytes(Path(), bad);
    WriteBytes(Path(".bak"), Encoded(kOlder));
    AppManager& m = Start();
    EXPECT_EQ(m.gameData.names, kOlder.names);
    EXPECT_EQ(world->CountLog("cannot read the save file"), 1);
    EXPECT_EQ(world->CountLog("restored from the backup"), 1);
    // The unreadable file is kept aside, so the next save cannot turn it into the backup.
    EXPECT_EQ(ReadBytes(Path(".unreadable")), bad);
    // Completing level 2 adds "World_1:2" to the restored names, which makes them equal to those
    // of kGood. The backup must still hold kOlder after this save.
    m.resourcePath = "World_1";
    m.levelneedtoLoad = 2;
    m.SaveGameInfo();
    EXPECT_EQ(ReadRecord(Path(".bak")), kOlder);
    EXPECT_EQ(ReadRecord(Path()).names, kGood.names);
  }
}

TEST_F(StartWithSave, NothingReadableStartsEmptyAndKeepsTheFirstUnreadableFile) {
  WriteBytes(Path(), kBroken);
  WriteBytes(Path(".bak"), {0x42});
  AppManager& first = Start();
  EXPECT_TRUE(first.gameData.names.empty());
  EXPECT_EQ(world->CountLog("cannot read the save file"), 1);
  EXPECT_EQ(world->CountLog("cannot read the backup"), 1);
  // The broken file is moved aside rather than copied, so its old place is empty until the next
  // save.
  EXPECT_FALSE(fs::exists(Path()));
  EXPECT_EQ(ReadBytes(Path(".unreadable")), kBroken);
  first.StoryIndex(1);  // play goes on and saves

  // A later file that cannot be read leaves the first one aside untouched.
  const Bytes laterBroken{0x00, 0x07};
  WriteBytes(Path(), laterBroken);
  // Without a backup the second start again finds nothing readable. It must report the file
  // already kept aside and leave it as it is.
  fs::remove(Path(".bak"));
  Start();
  EXPECT_EQ(ReadBytes(Path(".unreadable")), kBroken);
  EXPECT_EQ(world->CountLog("an earlier unreadable save file is kept"), 1);
}

TEST_F(StartWithSave, AFailedSaveIsLoggedAndPlayGoesOn) {
  AppManager& m = Start();
  // The folder is made only after the start, so the manager begins in the ordinary state without a
  // file and just the writing fails.
  fs::create_directory(Path());  // a folder where the file belongs: every write fails
  m.resourcePath = "World_2";
  m.levelneedtoLoad = 4;
  m.SaveGameInfo();
  m.SaveAchievement(Ach::ACH_10);
  // Progress made in this session stays in memory although neither save reached the disk. Each of
  // the two saves logs its own failure.
  EXPECT_TRUE(m.gameData.isLevelCompleted("World_2", 4));
  EXPECT_TRUE(m.gameData.isAchieveClaimed(Ach::ACH_10));
  EXPECT_EQ(world->CountLog("cannot write the save file"), 2);
  world->Step();
}
