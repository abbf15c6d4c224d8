/*
 * Appends timestamped events to a recorder's in-memory list and gives out one process-wide set of
 * run hooks.
 */
#include "platform/events.h"

#include <cmath>

#include "platform/engine.h"

void EventRecorder::Record(const std::string& type, nlohmann::json fields) {
  if (!enabled) return;
  nlohmann::json e;
  double t = 0;
  if (auto* eng = Engine::CurrentOrNull()) t = eng->time.time;
  e["t"] = std::round(t * 1000.0) / 1000.0;
  e["type"] = type;
  // Copied last, so a field named t or type replaces the standard value.
  for (auto& [k, v] : fields.items()) e[k] = v;
  events.push_back(std::move(e));
}

#include "platform/run_hooks.h"

RunHooks& GetRunHooks() {
  static RunHooks hooks;
  return hooks;
}
