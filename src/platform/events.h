// What happened during a run, in order, for the headless run report.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class EventRecorder {
 public:
  // Adds {"t": game time, "type": type, ...fields}.
  void Record(const std::string& type, nlohmann::json fields = nlohmann::json::object());
  std::vector<nlohmann::json> events;
  bool enabled = true;
};
