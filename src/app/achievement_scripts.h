// Achievement scripts: solutions/achievements/ACH_NN.json proves that an achievement can be
// earned. A script may prepare the player folder (a save record and settings) and then plays
// one or more runs in it, one after another; it passes when a run unlocks the achievement.
//
//   {"save": {"names": [...], "scrollID": [...], "storyCount": 2, "achievements": []},
//    "settings": {"ints": {"FireCount": 9}, "floats": {}},
//    "runs": [{"level": "World_1/9", "script": "solutions/World_1/9.json"},
//             {"screen": "StoryBoard", "steps": [], "end": 20}]}
//
// A run is a level or a screen, with its steps inline ("steps", optional "end") or taken from
// a solution file ("script", a data path); "seconds" limits it (default 120); "endsOn" names
// the screen it must end on.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/options.h"

class Resources;

// The names ("ACH_01" …) of the scripts found under solutions/achievements/ in the roots.
std::vector<std::string> AchievementScriptNames(const std::vector<std::string>& roots);
// "" when the script unlocks its achievement, else why not.
std::string VerifyAchievementScript(const CommonOptions& options, const Resources& res,
                                    const std::string& name);
// The problems `shellwalk check` finds in a script, each naming the file and the run.
std::vector<std::string> CheckAchievementScript(const nlohmann::json& doc, const std::string& file,
                                                const Resources& res);
