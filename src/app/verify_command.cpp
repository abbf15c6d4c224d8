#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "app/commands.h"
#include "app/run_harness.h"
#include "platform/resources.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::vector<std::string> LevelNames(const std::vector<std::string>& roots) {
  std::set<std::string> names;
  for (auto& r : roots) {
    fs::path levels = fs::path(r) / "levels";
    std::error_code ec;
    if (!fs::is_directory(levels, ec)) continue;
    for (auto& e : fs::recursive_directory_iterator(levels, ec)) {
      if (!e.is_regular_file() || e.path().extension() != ".json") continue;
      std::string rel = fs::relative(e.path(), levels).generic_string();
      rel = rel.substr(0, rel.size() - 5);
      int w, l;
      if (ParseLevelName(rel, w, l)) names.insert(rel);
    }
  }
  return {names.begin(), names.end()};
}

// Why a report does not show a clean win, or "" when it does.
std::string WinProblem(const json& r) {
  std::string outcome = r.value("outcome", std::string("?"));
  if (outcome != "won") return "outcome " + outcome;
  if (r.value("stars", 0) != 3) return std::to_string(r.value("stars", 0)) + " stars";
  if (!r.value("scroll", false)) return "scroll not collected";
  return "";
}

}  // namespace

int VerifyCommand(std::vector<std::string> args) {
  CommonOptions o;
  std::string error;
  if (!ParseCommon(args, o, error) || !args.empty()) {
    std::cerr << (error.empty() ? "" : "shellwalk verify: " + error + "\n")
              << "usage: shellwalk verify [--content DIR]...\n"
                 "Replays every level's recorded solution (it must win with 3 stars and the "
                 "scroll) and runs every level without input (it must not win).\n";
    return 2;
  }
  std::vector<std::string> roots = o.contentDirs;
  roots.push_back(GameDataDir());
  Resources res(o.contentDirs, GameDataDir());
  int passed = 0, failed = 0;
  for (auto& level : LevelNames(roots)) {
    RunRequest base;
    base.level = level;
    ParseLevelName(level, base.world, base.levelNumber);
    std::string problem;
    std::string solution = res.FindFile("solutions/" + level + ".json");
    if (solution.empty()) {
      problem = "no solution in solutions/" + level + ".json";
    } else {
      RunRequest req = base;
      std::ifstream in(solution);
      json doc;
      try {
        in >> doc;
      } catch (const std::exception& e) {
        problem = "solution is malformed JSON";
      }
      if (problem.empty() && !ParseScript(doc, solution, req, error)) problem = error;
      if (problem.empty()) {
        json r = RunOnce(o, req, error);
        if (!error.empty()) problem = error;
        else if (std::string p = WinProblem(r); !p.empty()) problem = "solution: " + p;
      }
    }
    if (problem.empty()) {
      json r = RunOnce(o, base, error);
      if (!error.empty()) problem = error;
      else if (r.value("outcome", std::string()) == "won") problem = "wins without any input";
    }
    if (problem.empty()) {
      ++passed;
      std::cout << level << ": ok\n";
    } else {
      ++failed;
      std::cout << level << ": FAILED (" << problem << ")\n";
    }
  }
  std::cout << passed << " passed, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}
