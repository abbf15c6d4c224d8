// Checks the twelve language files under data/lang and the voice-line list under tools/.
// These are data, not code: a missing key shows "string not found" on screen, so every
// file must carry the full key set, and no translation may silently fall back to English.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::json;

// Loads the language files once for the whole suite and checks them against English, the first
// entry, which is itself checked against the keys listed or generated here. Loading does not fail
// a test by itself: a problem is stored with the file, reported by the first test, and the others
// work on whatever items were read. Text equal to English is accepted through two exemptions, one
// by key and one by language and key. The last test ties the subtitle keys to the voice-line list.
const std::string kDataDir = SHELLWALK_SOURCE_DATA;

// File names in the order of the Languages enumeration (English = 0 ... Danish = 11).
const std::array<std::string, 12> kLanguages = {"English", "French",     "Italian", "German",
                                                "Spanish", "Japanese",   "Chinese", "Korean",
                                                "Polish",  "Portuguese", "Russian", "Danish"};

// Keys the game code looks up itself.
const std::vector<std::string> kCodeKeys = {
    // main menu
    "settings_on", "settings_off",
    // selection notices
    "conxn_internet", "stat_collscrl",
    // world tooltip
    "stat_name", "gp_world", "stat_locked", "stat_prog", "stat_comp", "stat_scrls", "stat_easy",
    "stat_med", "stat_hard",
    // achievements screen
    "ach_stat_got", "ach_stat_notgot",
    // gameplay
    "gp_datalose", "gp_datalosecat",
    // result panel
    "gp_lvlunlckd", "gp_msncomp", "gp_msnfail", "gp_scrlclctd", "gp_scrlmsd",
    // subtitles
    "sub_allscroll", "sub_amis", "sub_arrow", "sub_bigjump", "sub_blade", "sub_bone", "sub_brother",
    "sub_cactus", "sub_catch", "sub_fast", "sub_flies", "sub_fly", "sub_footstep", "sub_freeze",
    "sub_missed", "sub_notyou", "sub_omg", "sub_path", "sub_platform", "sub_portal", "sub_puzzle",
    "sub_quite", "sub_rain", "sub_rat", "sub_redeye", "sub_scary", "sub_set", "sub_shoot",
    "sub_smell", "sub_star", "sub_sun", "sub_trail", "sub_turn", "sub_wreck", "sub_wrngchice"};

// Keys that screen and level data refer to (labels, world names, story frames, instructions).
std::vector<std::string> DataKeys() {
  // Fixed names come first and the numbered families are appended below. The order has no meaning,
  // as the caller just looks each key up.
  std::vector<std::string> keys = {
      "mm_title",        "mm_play",       "mm_settings",      "mm_sound",         "mm_effects",
      "mm_interface",    "mm_music",      "mm_services",      "mm_language",      "mm_apply",
      "mm_cancel",       "mm_exit",       "mm_achievements",  "mm_rate",          "mm_more",
      "mm_privacy",      "lang_english",  "lang_french",      "lang_italian",     "lang_german",
      "lang_spanish",    "lang_japanese", "lang_chinese",     "lang_korean",      "lang_polish",
      "lang_portuguese", "lang_russian",  "lang_danish",      "gp_pause",         "gp_paused",
      "gp_resume",       "gp_restart",    "gp_next",          "gp_menu",          "gp_levels",
      "gp_hint",         "gp_usehint",    "gp_hintcount",     "gp_close",         "gp_confirm",
      "gp_yes",          "gp_no",         "gp_level",         "gp_worldend",      "gp_fastwalk",
      "gp_idle",         "story_skip",    "story_speed",      "ins_tap",          "ins_idle",
      "ins_fast",        "ins_stars",     "ins_scroll",       "ins_hint",         "ins_web",
      "ins_ok",          "cat_back",      "cat_select_world", "cat_select_level", "cat_scrolls",
      "note_title",      "note_ok"};
  // These bounds mirror the content: adding a world, achievement or story frame means raising the
  // matching limit, or its keys go unchecked.
  for (int w = 1; w <= 8; ++w) keys.push_back("world_" + std::to_string(w));
  for (int a = 1; a <= 17; ++a) {
    // Numbers are padded to two digits, so 5 gives "ach_05_name" and 17 gives "ach_17_name".
    const std::string id = (a < 10 ? "0" : "") + std::to_string(a);
    keys.push_back("ach_" + id + "_name");
    keys.push_back("ach_" + id + "_desc");
  }
  for (int f = 1; f <= 6; ++f) keys.push_back("story_open_" + std::to_string(f));
  // Seven worlds with four frames make 28 keys, from "story_w1_1" to "story_w7_4"; the eighth
  // world has a name key above but none here.
  for (int w = 1; w <= 7; ++w)
    for (int f = 1; f <= 4; ++f)
      keys.push_back("story_w" + std::to_string(w) + "_" + std::to_string(f));
  for (int f = 1; f <= 6; ++f) keys.push_back("story_end_" + std::to_string(f));
  return keys;
}

// Values that may equal the English text in every language: the game title and the language
// names, which each file writes in the language itself, plus "OK".
bool SharedEverywhere(const std::string& key) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  return key == "mm_title" || key == "note_ok" || key.rfind("lang_", 0) == 0;
}

// Words that happen to be spelled as in English in one language.
const std::set<std::pair<std::string, std::string>> kSameAsEnglish = {
    {"French", "gp_pause"},  {"German", "gp_pause"},  {"German", "gp_level"},
    {"German", "stat_name"}, {"Italian", "gp_no"},    {"Spanish", "gp_no"},
    {"Danish", "gp_pause"},  {"Danish", "note_title"}};

// Items stay in a list rather than a map because the tests need the file's order and any duplicate
// keys, both of which a map would lose.
struct LangFile {
  std::string name;
  std::string error;  // empty when the file was read and has the expected shape
  std::vector<std::pair<std::string, std::string>> items;
};

// The flag tells whether the file opened, not whether it held anything. An empty file therefore
// passes here and is turned down later by the parser.
std::string ReadText(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns a record even on failure, so the list of files keeps its length and order. The checks
// run from the outside in, each relying on the one before it.
LangFile LoadLangFile(const std::string& name) {
  LangFile file{name, "", {}};
  bool ok = false;
  const std::string text = ReadText(kDataDir + "/lang/" + name + ".json", ok);
  if (!ok) {
    file.error = "cannot open";
    return file;
  }
  // The parser rejects malformed UTF-8, so a parsed file is valid UTF-8.
  const Json doc = Json::parse(text, nullptr, false);
  // Parsing runs with exceptions turned off, so bad input arrives as a discarded value instead of
  // a throw.
  if (doc.is_discarded()) {
    file.error = "not valid JSON or not UTF-8";
    return file;
  }
  // The order protects the lookup: indexing a constant JSON object with an absent key is not
  // allowed, so the key's presence is tested first.
  if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array()) {
    file.error = "no \"items\" array";
    return file;
  }
  for (const Json& item : doc["items"]) {
    if (!item.is_object() || !item.contains("key") || !item["key"].is_string() ||
        !item.contains("value") || !item["value"].is_string()) {
      file.error = "an item without string \"key\" and \"value\": " + item.dump();
      // Gives up at the first bad item but keeps those read before it, so a file can have both an
      // error and items.
      return file;
    }
    file.items.emplace_back(item["key"].get<std::string>(), item["value"].get<std::string>());
  }
  return file;
}

class LangFilesTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. Files are added in the order of kLanguages,
  // which puts English at index 0, and the tests treat them as read-only afterwards.
  static void SetUpTestSuite() {
    files_ = new std::vector<LangFile>();
    for (const std::string& name : kLanguages) files_->push_back(LoadLangFile(name));
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }

  // Relies on English being loaded first. The entry exists even if its file could not be read,
  // though it then has no items.
  static const LangFile& English() { return files_->front(); }
  // Duplicate keys collapse into one entry here, so uniqueness and order have to be checked on the
  // item list instead.
  static std::map<std::string, std::string> AsMap(const LangFile& file) {
    return {file.items.begin(), file.items.end()};
  }

  static std::vector<LangFile>* files_;
};

std::vector<LangFile>* LangFilesTest::files_ = nullptr;

TEST_F(LangFilesTest, EveryFileParsesAsItemsOfStringKeyAndValue) {
  for (const LangFile& file : *files_) {
    EXPECT_EQ(file.error, "") << file.name;
    EXPECT_FALSE(file.items.empty()) << file.name;
  }
}

TEST_F(LangFilesTest, KeysAreUniqueAndValuesNotBlank) {
  for (const LangFile& file : *files_) {
    std::set<std::string> seen;
    for (const auto& [key, value] : file.items) {
      EXPECT_FALSE(key.empty()) << file.name << ": empty key";
      // Inserting reports false when the key was seen earlier in the same file; the set starts
      // empty for each file.
      EXPECT_TRUE(seen.insert(key).second) << file.name << ": duplicate key " << key;
      // A value passes once it has one character other than space, tab or line break, so " a" is
      // accepted and a lone tab is not.
      EXPECT_NE(value.find_first_not_of(" \t\r\n"), std::string::npos)
          << file.name << ": blank value for " << key;
    }
  }
}

TEST_F(LangFilesTest, EveryFileHasEnglishKeysInEnglishOrder) {
  const auto english = AsMap(English());
  for (const LangFile& file : *files_) {
    const auto map = AsMap(file);
    // The two loops compare in both directions: this one finds keys the file lacks, the next one
    // finds keys English does not have.
    for (const auto& [key, value] : english)
      EXPECT_TRUE(map.count(key)) << file.name << " lacks " << key;
    for (const auto& [key, value] : map)
      EXPECT_TRUE(english.count(key)) << file.name << " has extra " << key;
    // Equal lengths also keep the index below within both lists.
    if (file.items.size() != English().items.size()) continue;  // already reported above
    for (size_t i = 0; i < file.items.size(); ++i) {
      if (file.items[i].first == English().items[i].first) continue;
      ADD_FAILURE() << file.name << ": item " << i << " is " << file.items[i].first
                    << ", English has " << English().items[i].first;
      // One moved key shifts its neighbours: with the first item moved to the end, every position
      // differs. Reporting the first difference is enough to find it.
      break;
    }
  }
}

// Checks one direction: a listed key must exist in English, but English may hold keys that neither
// list names. Together with the key comparison above, this extends the requirement to the other
// languages.
TEST_F(LangFilesTest, EnglishHoldsEveryKeyTheCodeAndDataUse) {
  const auto english = AsMap(English());
  for (const std::string& key : kCodeKeys) EXPECT_TRUE(english.count(key)) << "code key " << key;
  for (const std::string& key : DataKeys()) EXPECT_TRUE(english.count(key)) << "data key " << key;
}

TEST_F(LangFilesTest, TranslationsAreNotCopiesOfEnglish) {
  const auto english = AsMap(English());
  // Starts at 1 because comparing English with itself would flag nearly every key.
  for (size_t i = 1; i < files_->size(); ++i) {
    const LangFile& file = (*files_)[i];
    for (const auto& [key, value] : file.items) {
      const auto found = english.find(key);
      // A key unknown to English is passed over, as the key comparison test reports it. Only an
      // exact match of the text counts as a copy.
      if (found == english.end() || found->second != value) continue;
      // The second exemption holds for one language at a time: "gp_no" may equal English in
      // Italian and Spanish, but would be reported in French.
      if (SharedEverywhere(key) || kSameAsEnglish.count({file.name, key})) continue;
      ADD_FAILURE() << file.name << ": " << key << " is still the English \"" << value << "\"";
    }
  }
}

TEST_F(LangFilesTest, SharedValuesAreTheSameInEveryFile) {
  // The title and the language names are shown on the language panel as they stand.
  const auto english = AsMap(English());
  for (const LangFile& file : *files_) {
    const auto map = AsMap(file);
    for (const auto& [key, value] : english) {
      // Narrower than SharedEverywhere: "note_ok" is allowed to equal English but is not required
      // to, so it is left out.
      if (key != "mm_title" && key.rfind("lang_", 0) != 0) continue;
      // The count check keeps the lookup from throwing on an absent key, which is compared as
      // empty text instead.
      EXPECT_EQ(map.count(key) ? map.at(key) : "", value) << file.name << ": " << key;
    }
  }
}

// tools/voice_lines.json tells the voice generator which English line each clip speaks.
TEST_F(LangFilesTest, VoiceLinesCoverEverySubtitleKeyOnce) {
  bool ok = false;
  const std::string text = ReadText(kDataDir + "/../tools/voice_lines.json", ok);
  ASSERT_TRUE(ok) << "tools/voice_lines.json missing";
  const Json rows = Json::parse(text, nullptr, false);
  // A discarded parse result is not an array either, so malformed JSON also stops the test here.
  ASSERT_TRUE(rows.is_array()) << "tools/voice_lines.json is not a JSON array";

  const auto english = AsMap(English());
  std::map<std::string, int> keyUses;
  std::set<std::string> keyedClips;
  for (const Json& row : rows) {
    // A malformed row ends the whole test, which lets the final loop read the clip name without
    // checking it again.
    ASSERT_TRUE(row.is_object() && row.contains("clip") && row["clip"].is_string()) << row.dump();
    const std::string clip = row["clip"];
    EXPECT_EQ(clip.rfind("World_", 0), 0u) << clip;
    const bool hasKey = row.contains("key") && row["key"].is_string();
    const bool hasText = row.contains("text") && row["text"].is_string();
    // Unequal flags mean exactly one is set, so a row with both fields and a row with neither both
    // fail.
    EXPECT_NE(hasKey, hasText) << "a row needs exactly one of key and text: " << row.dump();
    // Literal lines are left for the final loop, because such a row may stand before the keyed row
    // of its clip.
    if (!hasKey) continue;
    const std::string key = row["key"];
    EXPECT_TRUE(english.count(key)) << clip << " speaks unknown key " << key;
    // A clip may appear in several rows, but just one of them may carry a key.
    EXPECT_TRUE(keyedClips.insert(clip).second) << clip << " has two keyed lines";
    ++keyUses[key];
  }
  for (const auto& [key, value] : english) {
    if (key.rfind("sub_", 0) != 0) continue;
    // Looking up a key that no row used creates a zero count, so an unvoiced subtitle fails just
    // as one voiced twice does.
    EXPECT_EQ(keyUses[key], 1) << key << " should be voiced by exactly one clip";
  }
  // A literal line shares the recording of its clip's keyed line.
  for (const Json& row : rows) {
    if (!row.contains("text")) continue;
    EXPECT_TRUE(keyedClips.count(row["clip"])) << row.dump();
  }
}

}  // namespace
