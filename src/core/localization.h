// Texts by key in the chosen one of twelve languages.
#pragma once

#include <map>
#include <string>

#include "platform/engine.h"

enum class Languages : int32_t {
  English, French, Italian, German, Spanish, Japanese, Chinese, Korean, Polish, Portuguese,
  Russian, Danish
};

class LocalizationManager : public Component {
 public:
  static inline LocalizationManager* instance = nullptr;

  std::map<std::string, std::string> localizedText;
  Languages activeLang = Languages::English;
  TextAsset whichshouldLoad;
  TextAsset englishData, frenchData, italianData, germanData, spanishData, japaneseData,
      chineseData, koreanData, polishData, portugueseData, russianData, danishData;
  bool isReady = false;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  std::string GetLocalizedValue(const std::string& key) const;
  bool GetIsReady() const { return isReady; }
  void WhichLanguage();
  void LocalizedText();

 private:
  TextAsset& FileOf(Languages lang);
  bool LoadTable(const TextAsset& file);  // false when the file is missing or malformed
  bool firstEnable_ = true;
};

// Reads a language file ({"items": [{"key", "value"}, ...]}) into table. False with a reason
// when the text is not such a file; true otherwise, with error naming any item that was left
// out (not a string pair, or a key given twice: the first value stays).
bool ParseLanguageTable(const std::string& text, std::map<std::string, std::string>& table,
                        std::string& error);

// Gives a fixed label its text when it is first shown.
class LocalizedText : public Component {
 public:
  std::string key;
  void OnEnable() override;

 private:
  bool done_ = false;
};
