/*
 * Converts a save file to JSON on standard output, or JSON back to a save file. RunSaveTool picks
 * Dump or Write from the arguments, and both take their input through ReadInput and report
 * problems through Fail. The exit code is 0 on success, 1 for a file that cannot be used and 2 for
 * wrong arguments.
 */
#include "app/save_tool.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/save_codec.h"

namespace {

// A save file is a few kilobytes; anything far larger is not one.
constexpr size_t kMaxInputBytes = 16u << 20;

constexpr const char* kUsage =
    "usage: shellwalk save dump FILE\n"
    "       shellwalk save write JSON OUT\n"
    "\n"
    "  dump   print the progress record in the save file FILE as JSON:\n"
    "         "
    "{\"names\":[...],\"scrollID\":[...],\"storyCount\":N,\"achievements\":[\"ACH_01\",...]}\n"
    "  write  write the save file OUT from the JSON record in the file JSON (\"-\" reads\n"
    "         standard input); the file it replaces is kept as OUT.bak\n";

// Replaces out with the whole input, read in 64 KiB pieces. The size is tested after each piece,
// so endless standard input is stopped soon after 16 MiB.
bool ReadInput(const std::string& path, std::string& out, std::string& error) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != "-") {
    file.open(path, std::ios::binary);
    if (!file) {
      error = "cannot open";
      return false;
    }
    in = &file;
  }
  std::vector<char> buffer(1 << 16);
  out.clear();
  while (*in) {
    in->read(buffer.data(), std::streamsize(buffer.size()));
    // The last read is usually short and sets the fail state, but gcount still tells how many
    // bytes arrived.
    out.append(buffer.data(), size_t(in->gcount()));
    if (out.size() > kMaxInputBytes) {
      error = "file is too large";
      return false;
    }
  }
  // Only bad() marks a real read error here, as reaching the end sets the fail state too.
  if (in->bad()) {
    error = "cannot read";
    return false;
  }
  return true;
}

int Fail(const std::string& path, const std::string& reason) {
  std::cerr << "shellwalk save: " << path << ": " << reason << "\n";
  return 1;
}

int Dump(const std::string& path) {
  std::string bytes;
  std::string error;
  if (!ReadInput(path, bytes, error)) return Fail(path, error);
  const DecodeResult result =
      DecodeSaveRecord(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!result.ok) return Fail(path, result.error);
  std::cout << SaveRecordToJson(result.record) << "\n";
  return 0;
}

// The output is not touched until the JSON has been read and converted, so bad input leaves the
// old save file as it was.
int Write(const std::string& jsonPath, const std::string& outPath) {
  std::string text;
  std::string error;
  if (!ReadInput(jsonPath, text, error)) return Fail(jsonPath, error);
  SaveRecord record;
  if (!SaveRecordFromJson(text, record, error)) return Fail(jsonPath, error);
  const std::vector<uint8_t> bytes = EncodeSaveRecord(record);
  // An empty string means the write succeeded.
  error = WriteFileAtomically(outPath, bytes, true);
  if (!error.empty()) return Fail(outPath, error);
  return 0;
}

bool IsHelp(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

}  // namespace

int RunSaveTool(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Help is looked for in every position first, so it wins even in an otherwise complete command.
  for (const std::string_view arg : args) {
    if (IsHelp(arg)) {
      std::cout << kUsage;
      return 0;
    }
  }
  if (args.size() == 2 && args[0] == "dump") return Dump(std::string(args[1]));
  if (args.size() == 3 && args[0] == "write") {
    return Write(std::string(args[1]), std::string(args[2]));
  }
  std::cerr << kUsage;
  return 2;
}
