// The hazard fixture stages (tests/fixtures/NAME/stage.json): ground, the turtle and the
// gameplay pieces a hazard needs around it.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/turtle.h"

// The level's shared flags as a new level starts them: turtle alive, level going, not paused.
inline void ResetLevelFlags() {
  TurtleController::isTurtleDead = false;
  LevelFinishHandler::levelFinished = false;
  InitGamePlay::isPaused = false;
}

inline nlohmann::json ReadHazardStage(const std::string& fixture) {
  std::ifstream in(std::string(SHELLWALK_TEST_FIXTURES) + "/" + fixture + "/stage.json");
  return nlohmann::json::parse(in);
}

// The stage with its turtle moved to (x, y) and the extra objects added.
inline nlohmann::json HazardStage(const std::string& fixture, float x, float y,
                                  const nlohmann::json& extra = nlohmann::json::array()) {
  nlohmann::json doc = ReadHazardStage(fixture);
  for (auto& obj : doc["objects"])
    if (obj.value("template", "") == "Turtle") obj["position"] = {x, y};
  for (auto& e : extra) doc["objects"].push_back(e);
  return doc;
}
