// libFuzzer target for the save-file reader: any input must decode or fail without a crash,
// and whatever decodes must come back unchanged through the writer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/save_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DecodeResult result = DecodeSaveRecord(std::span(data, size));
  if (!result.ok) return 0;
  const DecodeResult again = DecodeSaveRecord(EncodeSaveRecord(result.record));
  if (!again.ok || !(again.record == result.record)) __builtin_trap();
  SaveRecordToJson(result.record);
  return 0;
}
