/*
 * Validates the game's JSON data files and prints each problem to stderr. The data root is worked
 * out from the given path, an engine is built over it, and each file goes to a checker chosen by
 * its first folder below that root. Checkers return lists of messages, whose total becomes the
 * result of CheckPath and then the exit code of the command.
 */
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "app/achievement_scripts.h"
#include "app/commands.h"
#include "app/options.h"
#include "app/run_harness.h"
#include "platform/animation.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Visits o before its children, depth first. The loop runs over the live child list, so f must not
// add or remove objects.
void Walk(GameObject* o, const std::function<void(GameObject*)>& f) {
  f(o);
  for (auto* c : o->children) Walk(c, f);
}

// The names and tags every level layout must carry for the rules to find its pieces.
void CheckLevelContract(const std::string& file, const std::vector<GameObject*>& roots,
                        std::vector<std::string>& errors) {
  // The size test guards roots[0]. With no root the function stops after this one error; with
  // several roots, or a wrong tag, it goes on counting so that the other problems show up in the
  // same pass.
  if (roots.size() != 1 || roots[0]->tag != "Levels") {
    errors.push_back(file + ": a level layout has one root object tagged \"Levels\"");
    if (roots.empty()) return;
  }
  int respawn = 0, finish = 0, stars = 0, scroll = 0, outBox = 0;
  for (auto* r : roots)
    Walk(r, [&](GameObject* o) {
      // Each comparison adds 0 or 1. Names and tags are counted independently, so an object named
      // "GameFinish" and tagged "OutBox" counts towards both.
      respawn += o->tag == "Respawn";
      finish += o->name == "GameFinish";
      stars += o->tag == "Stars";
      scroll += o->tag == "Scroll";
      outBox += o->tag == "OutBox";
    });
  // Two stars give "needs exactly 3 objects tagged "Stars" (found 2)", while two "GameFinish"
  // objects pass, as that rule asks for at least one.
  auto need = [&](int have, int want, const std::string& what, bool atLeast) {
    if (atLeast ? have >= want : have == want) return;
    errors.push_back(file + ": needs " + (atLeast ? "at least " : "exactly ") +
                     std::to_string(want) + " " + what + " (found " + std::to_string(have) + ")");
  };
  need(respawn, 1, "object tagged \"Respawn\"", false);
  need(finish, 1, "object named \"GameFinish\"", true);
  need(stars, 3, "objects tagged \"Stars\"", false);
  need(scroll, 1, "object tagged \"Scroll\"", false);
  need(outBox, 1, "object tagged \"OutBox\"", true);
}

std::vector<std::string> CheckLanguage(const std::string& file, const std::string& text) {
  std::vector<std::string> errors;
  json j;
  try {
    j = json::parse(text);
  } catch (const std::exception& e) {
    // Bad syntax or a wrong outer shape ends the check with a single error; faults in single items
    // are collected below.
    return {file + ": malformed JSON: " + e.what()};
  }
  if (!j.is_object() || !j.contains("items") || !j["items"].is_array())
    return {file + ": expected {\"items\": [{\"key\", \"value\"}, ...]}"};
  std::set<std::string> keys;
  size_t n = 0;
  for (auto& it : j["items"]) {
    // Counted before any item is skipped, so the number in a message is the item's position in the
    // list, starting at 1.
    ++n;
    if (!it.is_object() || !it.contains("key") || !it["key"].is_string() || !it.contains("value") ||
        !it["value"].is_string()) {
      errors.push_back(file + ": item " + std::to_string(n) + ": needs string \"key\" and \"value\"");
      continue;
    }
    // insert reports false for a key already in the set, so the second and later uses are
    // reported, not the first.
    if (!keys.insert(it["key"].get<std::string>()).second)
      errors.push_back(file + ": item " + std::to_string(n) + ": duplicate key \"" +
                       it["key"].get<std::string>() + "\"");
  }
  return errors;
}

// A file that cannot be opened gives an empty string, which CheckPath then reports as malformed
// JSON.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The data root a file belongs to: the folder above screens/, levels/, templates/ ...
fs::path DataRootOf(const fs::path& p) {
  static const std::set<std::string> kinds = {"screens", "levels", "templates", "lang",
                                              "animations", "solutions", "sprites", "audio"};
  fs::path cur = fs::absolute(p);
  // Climbs from the path itself, and the nearest known folder name wins:
  // /game/data/levels/World_1/9.json gives /game/data. The file system root is its own parent, so
  // without the second test the loop would not end. If no name matches, the result is the folder
  // given, or the one that holds the file.
  for (fs::path a = cur; a.has_parent_path() && a != a.parent_path(); a = a.parent_path())
    if (kinds.count(a.filename().string())) return a.parent_path();
  return fs::is_directory(cur) ? cur : cur.parent_path();
}

// "levels/World_1/9.json" gives "levels"; a file directly in the root gives "". generic_string
// keeps the separator a '/' on every platform, as the search needs.
std::string KindOf(const fs::path& file, const fs::path& root) {
  std::string rel = fs::relative(file, root).generic_string();
  size_t slash = rel.find('/');
  return slash == std::string::npos ? "" : rel.substr(0, slash);
}

}  // namespace

int CheckPath(const std::string& path, const std::vector<std::string>& contentDirs, bool quiet) {
  fs::path target(path);
  std::error_code ec;
  if (!fs::exists(target, ec)) {
    std::cerr << path << ": no such file or folder\n";
    return 1;
  }
  fs::path root = DataRootOf(target);
  CommonOptions o;
  o.contentDirs = contentDirs;
  // The file's own root goes ahead of the content folders passed in.
  o.contentDirs.insert(o.contentDirs.begin(), root.string());
  EngineConfig cfg = MakeConfig(o, "", true);
  cfg.logToStderr = false;
  auto engine = MakeEngine(cfg);

  std::vector<fs::path> files;
  // A folder is searched at all depths for .json files, but a file named directly is checked
  // whatever its extension.
  if (fs::is_directory(target)) {
    for (auto& e : fs::recursive_directory_iterator(target))
      if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  } else {
    files.push_back(target);
  }
  // Directory iteration has no set order; sorting keeps the output the same from run to run.
  std::sort(files.begin(), files.end());
  int problems = 0;
  for (auto& f : files) {
    std::string rel = fs::relative(f, root).generic_string();
    std::string kind = KindOf(f, root);
    std::string text = ReadAll(f);
    std::vector<std::string> errors;
    // CheckLanguage parses the text itself, so this branch comes before the shared parse.
    if (kind == "lang") {
      errors = CheckLanguage(rel, text);
    } else {
      json doc;
      try {
        doc = json::parse(text);
      } catch (const std::exception& e) {
        errors.push_back(rel + ": malformed JSON: " + e.what());
      }
      // After a failed parse doc holds nothing to check. A file of a kind not listed below only
      // has to be valid JSON.
      if (errors.empty()) {
        if (kind == "screens" || kind == "templates") {
          errors = engine->CheckScene(doc, rel);
        } else if (kind == "levels") {
          errors = engine->CheckScene(doc, rel, [&](auto& roots, auto& errs) {
            CheckLevelContract(rel, roots, errs);
          });
        } else if (kind == "animations") {
          std::string error;
          // Only the success of the load matters here; the controller itself is dropped.
          if (!AnimatorController::FromJson(doc, rel, &error)) errors.push_back(error);
        } else if (kind == "solutions" && rel.rfind("solutions/achievements/", 0) == 0) {
          // rfind with position 0 matches only at the start of the path. This test must precede
          // the general "solutions" branch, because achievement scripts have a different layout
          // from step files.
          errors = CheckAchievementScript(doc, rel, *engine->resources);
        } else if (kind == "solutions") {
          RunRequest req;
          std::string error;
          if (!ParseScript(doc, rel, req, error)) errors.push_back(error);
        }
      }
    }
    for (auto& e : errors) std::cerr << e << "\n";
    problems += static_cast<int>(errors.size());
  }
  if (!quiet)
    std::cout << "checked " << files.size() << " files: " << problems
              << (problems == 1 ? " problem" : " problems") << "\n";
  return problems;
}

int CheckCommand(std::vector<std::string> args) {
  CommonOptions o;
  std::string error;
  // One argument must remain after the common options: the path, or --help.
  if (!ParseCommon(args, o, error) || args.size() != 1 || args[0] == "--help") {
    std::cerr << (error.empty() ? "" : "shellwalk check: " + error + "\n")
              << "usage: shellwalk check [--content DIR]... DIR-or-FILE\n"
                 "Validates screens, level layouts, templates, animations, language files and "
                 "solution scripts.\n";
    return args.size() == 1 && args[0] == "--help" ? 0 : 2;
  }
  // The count is reduced to 0 or 1 because POSIX systems keep only the low 8 bits of an exit
  // status, where 256 problems would read as success. Wrong usage gives 2.
  return CheckPath(args[0], o.contentDirs, false) == 0 ? 0 : 1;
}
