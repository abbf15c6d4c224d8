// Texts in the chosen language: the language setting, lookups, labels, and language files that
// are missing or broken.
#include "core/localization.h"

#include <nlohmann/json.hpp>

#include "core/settings_keys.h"
#include "core/startup.h"
#include "core_test_util.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "support/harness.h"

using namespace core_test;
using nlohmann::json;

// Each row is a stored number with the language it must select. 2 and 12 pick French and Danish,
// while 1, no value at all, 0 and 13 give English, so a number outside the list is no error.
TEST(Localization, TheStoredLanguageValueChoosesTheTable) {
  struct Case {
    int stored;  // -1: no value stored
    Languages lang;
    const char* file;
  };
  for (Case c : {Case{-1, Languages::English, "English"}, Case{0, Languages::English, "English"},
                 Case{1, Languages::English, "English"}, Case{2, Languages::French, "French"},
                 Case{12, Languages::Danish, "Danish"}, Case{13, Languages::English, "English"}}) {
    TestWorld w;
    // The number has to be stored before the manager is built: the checks below run without a
    // single step, so the choice and the loading are over when BuildOne returns.
    if (c.stored >= 0) PlayerPrefs::SetInt(LANGUAGE_ID, c.stored);
    w.BuildOne(LocalizationObject());
    LocalizationManager* m = LocalizationManager::instance;
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->GetIsReady());
    EXPECT_EQ(m->activeLang, c.lang) << c.stored;
    EXPECT_EQ(m->GetLocalizedValue("mm_play"), LangValue(c.file, "mm_play")) << c.stored;
    EXPECT_TRUE(w.Errors().empty());
  }
}

TEST(Localization, AKeyThatIsNotThereGivesStringNotFound) {
  TestWorld w;
  w.BuildOne(LocalizationObject());
  // "MM_PLAY" differs from the existing key "mm_play" only in case, so this row shows that lookups
  // are case-sensitive. A failed lookup gives a fixed text and logs no error.
  for (const char* key : {"", "no_such_key", "MM_PLAY"})
    EXPECT_EQ(LocalizationManager::instance->GetLocalizedValue(key), "string not found") << key;
  EXPECT_TRUE(w.Errors().empty());
}

// Covers three ways to fail: no file, JSON that stops in the middle of an item, and valid JSON
// without the "items" list. In each case activeLang must change to English too, so that it names
// the table really in use.
TEST(Localization, AnUnusableLanguageFileFallsBackToEnglish) {
  TempDir content;
  WriteText(content.path() + "/lang/Broken.json", "{ \"items\": [ { \"key\": ");
  WriteText(content.path() + "/lang/Shapeless.json", R"({"entries": []})");
  for (const char* file : {"lang/Missing.json", "lang/Broken.json", "lang/Shapeless.json"}) {
    TestWorld::Options o;
    o.content = {content.path()};
    TestWorld w(o);
    PlayerPrefs::SetInt(LANGUAGE_ID, 2);
    // Stored value 2 selects French, and the override points the French entry at the bad file, so
    // the load has to go through it before English is tried.
    w.BuildOne(LocalizationObject({{"frenchData", file}}));
    LocalizationManager* m = LocalizationManager::instance;
    EXPECT_TRUE(m->GetIsReady()) << file;
    EXPECT_EQ(m->activeLang, Languages::English) << file;
    EXPECT_EQ(m->GetLocalizedValue("mm_play"), LangValue("English", "mm_play")) << file;
    // Exactly one log line may name the file: the failure is reported, but not repeated by the
    // fallback.
    EXPECT_EQ(w.CountLog(file), 1) << file;
  }
}

TEST(Localization, WithoutAnyUsableFileTheGameStillStarts) {
  TempDir content;
  WriteStubScreens(content.path());
  WriteText(content.path() + "/lang/Broken.json", "not json");
  TestWorld::Options o;
  o.content = {content.path()};
  TestWorld w(o);
  PlayerPrefs::SetInt(LANGUAGE_ID, 2);
  // French fails first and then the English fallback fails as well, which is why at least two
  // errors are expected below. The manager still reports ready with an empty table, so ready means
  // that loading is over, not that it worked.
  w.BuildOne(LocalizationObject(
      {{"englishData", "lang/Broken.json"}, {"frenchData", "lang/Missing.json"}}));
  w.BuildOne({{"name", "StartupManager"}, {"components", {{{"type", "StartupManager"}}}}});
  LocalizationManager* m = LocalizationManager::instance;
  EXPECT_TRUE(m->GetIsReady());
  EXPECT_EQ(m->GetLocalizedValue("mm_play"), "string not found");
  EXPECT_GE(w.Errors().size(), 2u);
  // The stub screens written above give the startup code a MainMenu to open; it must get there
  // within 1.6 seconds of stepped time.
  w.StepSeconds(1.6);
  EXPECT_EQ(w.engine().activeScreen(), "MainMenu");
}

TEST(Localization, TheReaderSkipsBadItemsAndKeepsTheFirstOfADoubledKey) {
  std::map<std::string, std::string> table;
  std::string error;
  // Items are counted from 1 in the messages: "b" without a value is item 2 and the bare 7 is item
  // 4. The call still succeeds, so a filled error string alone does not mean failure.
  ASSERT_TRUE(ParseLanguageTable(R"({"items": [{"key": "a", "value": "first"}, {"key": "b"},
      {"key": "a", "value": "second"}, 7, {"key": "c", "value": "C"}]})",
                                 table, error));
  EXPECT_EQ(table, (std::map<std::string, std::string>{{"a", "first"}, {"c", "C"}}));
  EXPECT_NE(error.find("item 2"), std::string::npos) << error;
  EXPECT_NE(error.find("\"a\" is given twice"), std::string::npos) << error;
  EXPECT_NE(error.find("item 4"), std::string::npos) << error;
  for (const char* bad : {"", "[]", R"({"items": {}})", "{\"items\": ["})
    EXPECT_FALSE(ParseLanguageTable(bad, table, error)) << bad;
}

TEST(Localization, ALabelSetsItsScreenAndWorldTexts) {
  TestWorld w;
  PlayerPrefs::SetInt(LANGUAGE_ID, 4);  // German
  w.BuildOne(LocalizationObject());
  // One LocalizedText fills both text components beside it. The "?" start values prove that the
  // texts were replaced, and the manager must exist before the label is built.
  GameObject* label = w.BuildOne({{"name", "Label"},
                                  {"components",
                                   {{{"type", "Text"}, {"text", "?"}},
                                    {{"type", "TextMesh"}, {"text", "?"}},
                                    {{"type", "LocalizedText"}, {"key", "settings_off"}}}}});
  const std::string expected = LangValue("German", "settings_off");
  EXPECT_EQ(label->GetComponent<Text>()->text, expected);
  EXPECT_EQ(label->GetComponent<TextMesh>()->text, expected);
}
