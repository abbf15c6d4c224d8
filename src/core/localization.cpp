/*
 * Parses a language file's JSON into a table of texts by key, holds that table for the chosen
 * language and hands the texts to labels. The first enabling of the manager picks the language
 * from the settings, loads its file and falls back to English when that fails. Labels look their
 * text up through the shared instance once, so a later language change does not reach a label
 * already filled.
 */
#include "core/localization.h"

#include <nlohmann/json.hpp>

#include "core/settings_keys.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace {

const std::string kNotFound = "string not found";
// Must match the enumerators of Languages and the entries in FileOf, as it bounds both the array
// and the stored setting.
constexpr int kLanguageCount = 12;

}  // namespace

bool ParseLanguageTable(const std::string& text, std::map<std::string, std::string>& table,
                        std::string& error) {
  // Cleared before parsing, so a rejected file leaves an empty table instead of another language's
  // texts.
  table.clear();
  // The last argument turns exceptions off; bad text gives a discarded value instead.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    error = "malformed JSON";
    return false;
  }
  if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array()) {
    error = "expected {\"items\": [{\"key\": ..., \"value\": ...}, ...]}";
    return false;
  }
  std::string problems;
  int index = 0;
  for (const auto& item : doc["items"]) {
    ++index;
    if (!item.is_object() || !item.contains("key") || !item["key"].is_string() ||
        !item.contains("value") || !item["value"].is_string()) {
      problems += (problems.empty() ? "" : "; ") +
                  ("item " + std::to_string(index) + " needs string \"key\" and \"value\"");
      continue;
    }
    // A key given twice keeps its first value.
    if (!table.emplace(item["key"].get<std::string>(), item["value"].get<std::string>()).second)
      problems += (problems.empty() ? "" : "; ") +
                  ("key \"" + item["key"].get<std::string>() + "\" is given twice");
  }
  error = problems;
  return true;
}

void LocalizationManager::Awake() {
  isReady = false;
  // The first screen was loaded again: the new manager replaces the old one, whose object
  // stays behind without a manager until the main menu clears it.
  if (instance && instance != this) gameObject->engine.Destroy(instance);
  instance = this;
  gameObject->engine.DontDestroyOnLoad(gameObject);
}

void LocalizationManager::OnEnable() {
  if (!firstEnable_) return;
  firstEnable_ = false;
  isReady = false;
  WhichLanguage();
}

void LocalizationManager::OnDestroy() {
  // The replaced manager may be destroyed after the new one has registered itself, and must not
  // clear that one's pointer.
  if (instance == this) instance = nullptr;
}

std::string LocalizationManager::GetLocalizedValue(const std::string& key) const {
  auto it = localizedText.find(key);
  return it == localizedText.end() ? kNotFound : it->second;
}

void LocalizationManager::WhichLanguage() {
  if (!PlayerPrefs::HasKey(LANGUAGE_ID)) {
    activeLang = Languages::English;
  } else {
    // The stored value is the language plus one; 0 and 1 both mean English, and a value past
    // the last language leaves the choice as it is.
    const int v = PlayerPrefs::GetInt(LANGUAGE_ID);
    // For example, 2 gives 1, French, and 12 gives 11, Danish; 13 changes nothing.
    if (v < 2)
      activeLang = Languages::English;
    else if (v <= kLanguageCount)
      activeLang = static_cast<Languages>(v - 1);
  }
  LocalizedText();
}

TextAsset& LocalizationManager::FileOf(Languages lang) {
  // The order must follow Languages, whose value is the index; a value outside the array gets the
  // English file.
  TextAsset* files[kLanguageCount] = {&englishData, &frenchData,     &italianData, &germanData,
                                      &spanishData, &japaneseData,   &chineseData, &koreanData,
                                      &polishData,  &portugueseData, &russianData, &danishData};
  const int i = static_cast<int>(lang);
  return *files[i >= 0 && i < kLanguageCount ? i : 0];
}

bool LocalizationManager::LoadTable(const TextAsset& file) {
  std::string error;
  const std::string name = file.name.empty() ? "(none)" : file.name;
  if (!file.loaded) {
    Log::Error("language file " + name + " is missing");
    return false;
  }
  if (!ParseLanguageTable(file.text, localizedText, error)) {
    Log::Error("language file " + name + ": " + error);
    return false;
  }
  if (!error.empty()) Log::Error("language file " + name + ": " + error);
  return true;
}

void LocalizationManager::LocalizedText() {
  whichshouldLoad = FileOf(activeLang);
  // LoadTable returns before parsing when a file is missing, so without this the previous
  // language's texts would remain.
  localizedText.clear();
  if (!LoadTable(whichshouldLoad) && activeLang != Languages::English) {
    Log::Error("showing the texts in English instead");
    // Only the active language changes; the stored choice stays, so the next WhichLanguage tries
    // that file again.
    activeLang = Languages::English;
    whichshouldLoad = englishData;
    LoadTable(whichshouldLoad);
  }
  if (localizedText.empty())
    Log::Error("no texts could be loaded; every text shows as \"" + kNotFound + "\"");
  // Ready in every case, so that the first screen moves on.
  isReady = true;
}

void LocalizedText::OnEnable() {
  // Without a manager the label is not marked done, so its next enabling tries again.
  if (done_ || !LocalizationManager::instance) return;
  done_ = true;
  const std::string value = LocalizationManager::instance->GetLocalizedValue(key);
  if (auto* text = GetComponent<Text>()) text->text = value;
  if (auto* mesh = GetComponent<TextMesh>()) mesh->text = value;
}
