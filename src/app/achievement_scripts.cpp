/*
 * Plays achievement scripts in a temporary player folder, or checks their form without playing
 * them. To verify, a script is read, its save and settings are written to the folder, and its runs
 * are parsed and played in order until one reports the achievement. The check puts the same
 * parsing helpers to work but gathers the errors instead of stopping at the first. Errors travel
 * as text that names the file and, where it applies, the run.
 */
#include "app/achievement_scripts.h"

#include <filesystem>
#include <fstream>
#include <set>

#include "app/run_harness.h"
#include "core/save_codec.h"
#include "platform/resources.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool ReadJson(const std::string& file, json& out, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file + ": cannot open";
    return false;
  }
  // Extraction throws on a syntax error, and on an empty file too; the parser's own message is
  // replaced by a short one with the file name.
  try {
    in >> out;
  } catch (const std::exception&) {
    error = file + ": malformed JSON";
    return false;
  }
  return true;
}

// Callers must first make sure that doc has "save", since operator[] on a const json may not be
// used with a missing key. The value is turned back into text because SaveRecordFromJson takes a
// string.
bool ReadSave(const json& doc, const std::string& file, SaveRecord& record, std::string& error) {
  if (SaveRecordFromJson(doc["save"].dump(), record, error)) return true;
  error = file + ": \"save\": " + error;
  return false;
}

bool SettingsWellFormed(const json& doc, const std::string& file, std::string& error) {
  const json& s = doc["settings"];
  // is_object comes first because value() throws on anything else. A missing "ints" or "floats"
  // counts as an empty object, so {} passes while {"ints": [1]} fails.
  if (s.is_object() && s.value("ints", json::object()).is_object() &&
      s.value("floats", json::object()).is_object())
    return true;
  error = file + ": \"settings\" must be {\"ints\": {...}, \"floats\": {...}}";
  return false;
}

// Writes the script's save record and settings into the fresh player folder.
bool PrepareFolder(const json& doc, const std::string& file, const std::string& dir,
                   std::string& error) {
  if (doc.contains("save")) {
    SaveRecord record;
    if (!ReadSave(doc, file, record, error)) return false;
    std::vector<uint8_t> bytes = EncodeSaveRecord(record);
    error = WriteFileAtomically(dir + "/GameData.dat", bytes, false);
    if (!error.empty()) return false;
  }
  if (doc.contains("settings")) {
    if (!SettingsWellFormed(doc, file, error)) return false;
    const json& s = doc["settings"];
    // Only these two groups are copied, and a missing one is written as {}, so the file has both
    // whatever the script left out.
    json out = {{"ints", s.value("ints", json::object())},
                {"floats", s.value("floats", json::object())}};
    std::ofstream(dir + "/settings.json") << out.dump(2);
  }
  return true;
}

// A script without "runs" is itself the only run, with "level" or "screen" at its top level. What
// "runs" holds is returned unchecked, so callers must test that it is a non-empty list.
json RunsOf(const json& doc) {
  return doc.contains("runs") ? doc["runs"] : json::array({doc});
}

bool ParseRun(const json& run, const std::string& where, const Resources& res, RunRequest& req,
              std::string& error) {
  if (!run.is_object()) {
    error = where + ": a run must be an object";
    return false;
  }
  // When a run has both keys, "level" wins and "screen" is not read.
  if (run.contains("level")) {
    req.level = run.value("level", std::string());
    if (!ParseLevelName(req.level, req.world, req.levelNumber)) {
      error = where + ": \"level\" takes World_W/L";
      return false;
    }
  } else {
    req.screen = run.value("screen", std::string());
    if (req.screen.empty()) {
      error = where + ": needs \"level\" or \"screen\"";
      return false;
    }
  }
  req.seconds = run.value("seconds", 120.0);
  json steps;
  // Names the origin of the steps in ParseScript's errors: the run for inline steps, the file
  // found for a "script".
  std::string source = where;
  if (run.contains("script")) {
    std::string name = run.value("script", std::string());
    source = res.FindFile(name);
    if (source.empty()) {
      error = where + ": no script " + name;
      return false;
    }
    if (!ReadJson(source, steps, error)) return false;
  } else {
    // Inline steps are wrapped in the shape of a solution file, so ParseScript serves both forms:
    // a run with "steps": [] and "end": 20 becomes {"steps": [], "end": 20}. "end" is copied only
    // if present, which keeps its absence visible.
    steps = {{"steps", run.value("steps", json::array())}};
    if (run.contains("end")) steps["end"] = run["end"];
  }
  return ParseScript(steps, source, req, error);
}

bool Unlocked(const json& report, const std::string& name) {
  for (auto& e : report.value("events", json::array()))
    if (e.value("type", std::string()) == "achievement" && e.value("id", std::string()) == name)
      return true;
  return false;
}

}  // namespace

std::vector<std::string> AchievementScriptNames(const std::vector<std::string>& roots) {
  // The set merges a name found in several roots into one entry and returns the names in text
  // order.
  std::set<std::string> names;
  for (auto& r : roots) {
    std::error_code ec;
    // With the error code, a root that lacks the folder yields no entries instead of an exception.
    for (auto& e : fs::directory_iterator(fs::path(r) / "solutions" / "achievements", ec))
      if (e.is_regular_file() && e.path().extension() == ".json")
        names.insert(e.path().stem().string());
  }
  return {names.begin(), names.end()};
}

std::string VerifyAchievementScript(const CommonOptions& options, const Resources& res,
                                    const std::string& name) {
  std::string file = res.FindFile("solutions/achievements/" + name + ".json");
  if (file.empty()) return "no script in solutions/achievements/" + name + ".json";
  json doc;
  std::string error;
  if (!ReadJson(file, doc, error)) return error;
  if (!doc.is_object()) return file + ": expected an object";
  json runs = RunsOf(doc);
  if (!runs.is_array() || runs.empty()) return file + ": \"runs\" must be a non-empty list";

  std::string dir = MakeTempDir();
  // Removes the folder on each way out from here, early returns included. The error code keeps
  // remove_all from throwing inside the destructor.
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{dir};
  if (!PrepareFolder(doc, file, dir, error)) return error;
  CommonOptions o = options;
  // Only this copy of the options is pointed at the temporary folder, and all runs share it, so
  // their order matters.
  o.dataDir = dir;
  for (size_t i = 0; i < runs.size(); ++i) {
    RunRequest req;
    // Runs are parsed one by one just before they are played; a malformed third run goes unnoticed
    // if the second unlocks the achievement.
    if (!ParseRun(runs[i], file + ": run " + std::to_string(i + 1), res, req, error)) return error;
    json report = RunOnce(o, req, error);
    if (!error.empty()) return error;
    std::string endsOn = runs[i].value("endsOn", std::string());
    std::string screen = report.value("screen", std::string());
    // Tested before the unlock, so a run that earns the achievement but ends on the wrong screen
    // still fails the script.
    if (!endsOn.empty() && screen != endsOn)
      return "run " + std::to_string(i + 1) + " ends on " + screen + ", not on " + endsOn;
    if (Unlocked(report, name)) return "";
  }
  return "no run unlocked " + name;
}

std::vector<std::string> CheckAchievementScript(const json& doc, const std::string& file,
                                                const Resources& res) {
  if (!doc.is_object()) return {file + ": expected an object"};
  std::vector<std::string> errors;
  std::string error;
  SaveRecord record;
  if (doc.contains("save") && !ReadSave(doc, file, record, error)) errors.push_back(error);
  if (doc.contains("settings") && !SettingsWellFormed(doc, file, error)) errors.push_back(error);
  json runs = RunsOf(doc);
  if (!runs.is_array() || runs.empty()) {
    errors.push_back(file + ": \"runs\" must be a non-empty list");
    // Without a usable list there is nothing to loop over; save and settings errors found above
    // are still returned.
    return errors;
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    RunRequest req;
    if (!ParseRun(runs[i], file + ": run " + std::to_string(i + 1), res, req, error))
      errors.push_back(error);
  }
  return errors;
}
