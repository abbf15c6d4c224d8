/*
 * Checks that levels can be won by their recorded solutions and not without input, and that
 * achievement scripts pass. VerifyCommand parses the options, chooses the names and hands each to
 * VerifyLevel or VerifyAchievementScript. A check answers with an empty string for a pass or else
 * with the reason. Level checks play every attempt through RunOnce and judge the winning ones with
 * WinProblem. With a tolerance, ToleranceWindow replays the solution many times with one step
 * moved.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "app/achievement_scripts.h"
#include "app/commands.h"
#include "app/run_harness.h"
#include "platform/resources.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Must equal the frame length of the run harness, or a shift by one frame would not move a step by
// one frame.
constexpr double kFrame = 1.0 / 60.0;

constexpr const char* kUsage =
    "usage: shellwalk verify [--content DIR]... [--level World_W/L]... [--achievement ACH_NN]...\n"
    "                        [--tolerance K]\n"
    "Replays every level's recorded solution (it must win with 3 stars and the scroll), runs\n"
    "every level without input (it must not win) and runs the achievement scripts in\n"
    "solutions/achievements/ (each must unlock its achievement).\n"
    "  --level        check only these levels (no achievement scripts unless named too)\n"
    "  --achievement  run only these achievement scripts (no levels unless named too)\n"
    "  --tolerance K  also move each step of a solution, one at a time, by -K..+K frames;\n"
    "                 reports the widest window that still wins and fails below K\n";

struct VerifyOptions {
  CommonOptions common;
  std::vector<std::string> levels;
  std::vector<std::string> achievements;
  // Negative means the option was not given, and VerifyLevel then skips the tolerance runs.
  int tolerance = -1;
};

std::vector<std::string> LevelNames(const std::vector<std::string>& roots) {
  // The set sorts the names and drops duplicates, so a level found under several roots is checked
  // once.
  std::set<std::string> names;
  for (auto& r : roots) {
    fs::path levels = fs::path(r) / "levels";
    std::error_code ec;
    // A root without a levels folder is skipped, not an error.
    if (!fs::is_directory(levels, ec)) continue;
    for (auto& e : fs::recursive_directory_iterator(levels, ec)) {
      if (!e.is_regular_file() || e.path().extension() != ".json") continue;
      std::string rel = fs::relative(e.path(), levels).generic_string();
      // Cuts the five characters of ".json", so "World_3/7.json" becomes "World_3/7".
      // ParseLevelName then filters out other files.
      rel = rel.substr(0, rel.size() - 5);
      int w, l;
      if (ParseLevelName(rel, w, l)) names.insert(rel);
    }
  }
  return {names.begin(), names.end()};
}

// Why a report does not show a clean win, or "" when it does.
std::string WinProblem(const json& r) {
  // A script error fails the run even if the level was won, since a step did not act as recorded.
  // Other logged errors are not counted here.
  for (auto& e : r.value("errors", json::array()))
    if (e.is_string() && e.get<std::string>().rfind("script at", 0) == 0)
      return e.get<std::string>();
  std::string outcome = r.value("outcome", std::string("?"));
  if (outcome != "won") return "outcome " + outcome;
  if (r.value("stars", 0) != 3) return std::to_string(r.value("stars", 0)) + " stars";
  if (!r.value("scroll", false)) return "scroll not collected";
  return "";
}

// The target is empty for a step given by coordinates, so only its kind and time identify it.
std::string StepLabel(const ScriptStep& s) {
  char at[32];
  std::snprintf(at, sizeof at, "%.2f", s.at);
  return s.kind + " " + s.target + " at " + at + " s";
}

// The solution with one step moved by `frames`, kept in time order as the harness needs.
RunRequest Shifted(const RunRequest& req, size_t step, int frames) {
  RunRequest r = req;
  // Three frames back turn 1.00 s into 0.95 s. A step near the start is held at 0, as no step may
  // have a negative time.
  r.steps[step].at = std::max(0.0, r.steps[step].at + frames * kFrame);
  std::stable_sort(r.steps.begin(), r.steps.end(),
                   [](const ScriptStep& a, const ScriptStep& b) { return a.at < b.at; });
  return r;
}

// The widest window ±w (w ≤ k) within which every single step may move and still win.
int ToleranceWindow(const CommonOptions& o, const RunRequest& req, int k, std::string& worst) {
  int window = k;
  for (size_t i = 0; i < req.steps.size(); ++i) {
    for (int d = 1; d <= window; ++d) {
      std::string problem;
      // Both directions must win for a distance to count.
      for (int sign : {-1, 1}) {
        std::string error;
        json r = RunOnce(o, Shifted(req, i, sign * d), error);
        // A run that could not start has no report to judge, so its error text is the problem.
        problem = error.empty() ? WinProblem(r) : error;
        if (!problem.empty()) {
          worst = "step " + std::to_string(i + 1) + " (" + StepLabel(req.steps[i]) +
                  ") fails when moved by " + (sign < 0 ? "-" : "+") + std::to_string(d) +
                  " frames: " + problem;
          break;
        }
      }
      if (!problem.empty()) {
        window = d - 1;
        break;
      }
    }
  }
  return window;
}

// One level: "" when it passes, else why not.
std::string VerifyLevel(const VerifyOptions& vo, const Resources& res, const std::string& level,
                        std::string& detail) {
  // base stays without steps and serves for the run without input below. The script is loaded into
  // a copy.
  RunRequest base;
  base.level = level;
  ParseLevelName(level, base.world, base.levelNumber);
  std::string solution = res.FindFile("solutions/" + level + ".json");
  if (solution.empty()) return "no solution in solutions/" + level + ".json";
  RunRequest req = base;
  std::string problem;
  if (!LoadScriptFile(solution, req, problem)) return problem;
  std::string error;
  json r = RunOnce(vo.common, req, error);
  if (!error.empty()) return error;
  if (std::string p = WinProblem(r); !p.empty()) return "solution: " + p;
  // Runs the level with no steps. It ends when a result has shown or after the default 120 s of
  // game time.
  r = RunOnce(vo.common, base, error);
  if (!error.empty()) return error;
  if (r.value("outcome", std::string()) == "won") return "wins without any input";
  if (vo.tolerance < 0) return "";
  std::string worst;
  int window = ToleranceWindow(vo.common, req, vo.tolerance, worst);
  // Set before the comparison, so a level that passes also shows its window.
  detail = "±" + std::to_string(window) + " frames";
  if (window < vo.tolerance) return "tolerance " + detail + ": " + worst;
  return "";
}

bool ParseVerifyArgs(std::vector<std::string> args, VerifyOptions& vo, std::string& error) {
  // Whatever is left in args after this call must be pairs of an option and its value.
  if (!ParseCommon(args, vo.common, error)) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option in last place has no value, whether its name is known or not.
    if (i + 1 >= args.size()) {
      error = "unknown or incomplete option " + a;
      return false;
    }
    const std::string& v = args[++i];
    int w, l;
    if (a == "--level") {
      if (!ParseLevelName(v, w, l)) {
        error = "--level takes World_W/L with W 1..8 and L 1..9";
        return false;
      }
      vo.levels.push_back(v);
    } else if (a == "--achievement") {
      vo.achievements.push_back(v);
    } else if (a == "--tolerance") {
      char* end = nullptr;
      long k = std::strtol(v.c_str(), &end, 10);
      // *end is non-zero when text follows the digits, so "5x" is refused. A number too large for
      // long is clamped by strtol and then fails the upper limit.
      if (v.empty() || *end || k < 0 || k > 60) {
        error = "--tolerance takes a number of frames from 0 to 60";
        return false;
      }
      vo.tolerance = static_cast<int>(k);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

}  // namespace

int VerifyCommand(std::vector<std::string> args) {
  // Help is answered before parsing, so it works beside invalid options.
  for (auto& a : args)
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
  VerifyOptions vo;
  std::string error;
  if (!ParseVerifyArgs(args, vo, error)) {
    std::cerr << "shellwalk verify: " << error << "\n" << kUsage;
    return 2;
  }
  std::vector<std::string> roots = vo.common.contentDirs;
  roots.push_back(GameDataDir());
  Resources res(vo.common.contentDirs, GameDataDir());
  // Naming a level or an achievement limits the run to what was named. The other list is then
  // empty unless it was named too.
  bool all = vo.levels.empty() && vo.achievements.empty();
  std::vector<std::string> levels = all ? LevelNames(roots) : vo.levels;
  int passed = 0, failed = 0;
  auto report = [&](const std::string& name, const std::string& problem,
                    const std::string& detail) {
    if (problem.empty()) {
      ++passed;
      std::cout << name << ": ok" << (detail.empty() ? "" : " (" + detail + ")") << "\n";
    } else {
      ++failed;
      std::cout << name << ": FAILED (" << problem << ")\n";
    }
    // One check may play many runs, so each result is pushed out as soon as it is known.
    std::cout.flush();
  };
  for (auto& level : levels) {
    std::string detail;
    std::string problem = VerifyLevel(vo, res, level, detail);
    report(level, problem, detail);
  }
  std::vector<std::string> scripts = all ? AchievementScriptNames(roots) : vo.achievements;
  for (auto& name : scripts) report(name, VerifyAchievementScript(vo.common, res, name), "");
  std::cout << passed << " passed, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}
