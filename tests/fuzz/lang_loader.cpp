// Fuzz target: the language-file reader must turn any text into a table or an error, never a
// crash.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "core/localization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> table;
  std::string error;
  ParseLanguageTable(text, table, error);
  return 0;
}
