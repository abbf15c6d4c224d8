// libFuzzer target for the scene loader: any bytes must either fail to parse as JSON or build
// (and be torn down) with errors reported, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "app/game_register.h"
#include "platform/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  EngineConfig cfg;
  cfg.dataDir = SHELLWALK_SOURCE_DATA;  // templates, sounds and sprites the input may name
  cfg.recordingServices = true;
  cfg.logToStderr = false;
  Engine engine(cfg);
  RegisterCore(engine.registry);
  RegisterLevel(engine.registry);
  RegisterMenus(engine.registry);
  RegisterDevices(engine.registry);
  RegisterHazards(engine.registry);
  engine.CheckScene(doc, "fuzz input");
  return 0;
}
