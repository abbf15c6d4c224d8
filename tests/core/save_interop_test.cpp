// The save codec against the real .NET BinaryFormatter (Mono): Mono writes, we read; we write,
// Mono reads. The C# side is tests/interop/PlayerDataInterop.cs, compiled once per run.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/save_codec.h"

// Failure messages show records as their JSON dump.
static void PrintTo(const SaveRecord& record, std::ostream* out) {
  *out << SaveRecordToJson(record);
}

namespace {

namespace fs = std::filesystem;

fs::path InteropSource() {
#ifdef SHELLWALK_TEST_FIXTURES
  return fs::path(SHELLWALK_TEST_FIXTURES) / ".." / "interop" / "PlayerDataInterop.cs";
#else
  // Without the macro the path starts from this source file: the first parent_path() drops the
  // file name and the second drops core, which leaves tests. If the compiler was given a relative
  // path, the result is relative too and depends on the working directory.
  return fs::path(__FILE__).parent_path().parent_path() / "interop" / "PlayerDataInterop.cs";
#endif
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  // Walks the colon-separated entries. A missing colon gives npos, which min clamps to the
  // string's end, so the last entry needs no special case. For "/bin:/usr/bin" the entries span 0
  // to 4 and 5 to 13; start then becomes 14, past the size of 13, and the loop ends. Empty entries
  // are passed over.
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Runs a program without a shell; returns its exit code (-1 if it could not run) and its
// combined output for failure messages.
int RunProgram(const std::vector<std::string>& args, std::string& output) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // The pointers borrow from args, which stays alive in the child's copy of memory until exec
    // replaces it. The null entry marks the end of the list for execvp.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // Output is drained to end of file before waiting, because a child that fills the pipe would
  // block and never exit. End of file arrives only once the parent's own write end is closed as
  // well.
  output.clear();
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(got));
  ::close(pipeFds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal gives -1; one whose exec failed arrives here as exit code 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binary mode keeps the save bytes unchanged. A file that cannot be opened yields an empty string,
// so callers notice it only when they parse the result.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Uses EXPECT because gtest's ASSERT macros need a void function. After a parse failure the test
// goes on with whatever the parser left in the record.
SaveRecord ReadJson(const fs::path& path) {
  SaveRecord record;
  std::string error;
  EXPECT_TRUE(SaveRecordFromJson(ReadFile(path), record, error)) << path << ": " << error;
  return record;
}

// Compiles the C# program once for the suite and shares it through static members. An empty dir_
// means there was nothing to compile with or nowhere to put it, and each test skips; a compiler
// error instead fails each test with the log.
class SaveInterop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!OnPath("mcs") || !OnPath("mono")) return;
    // mkdtemp replaces the X characters in place, so the string must be writable, and dir_ is
    // taken from it only after success.
    std::string pattern = (fs::temp_directory_path() / "shellwalk-interop-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    dir_ = pattern;
    program_ = (dir_ / "Shellwalk.exe").string();  // the assembly is named after the file
    compileCode_ = RunProgram({"mcs", "-out:" + program_, InteropSource().string()}, compileLog_);
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void SetUp() override {
    if (dir_.empty()) {
      GTEST_SKIP() << "mcs and mono are not installed (Debian packages mono-mcs and "
                      "mono-runtime); skipping the BinaryFormatter interop tests";
    }
    ASSERT_EQ(compileCode_, 0) << "mcs failed on " << InteropSource() << ":\n" << compileLog_;
  }

  static fs::path Path(const std::string& name) { return dir_ / name; }

  static int Mono(std::vector<std::string> args, std::string& output) {
    // args is a by-value copy, so it can be extended here: {"read", a, b} becomes {"mono",
    // program_, "read", a, b}.
    args.insert(args.begin(), {"mono", program_});
    return RunProgram(args, output);
  }

  static inline fs::path dir_;
  static inline std::string program_;
  static inline std::string compileLog_;
  static inline int compileCode_ = -1;
};

// Builds 72 names, "World_1:1" to "World_8:9", with scroll IDs "11" to "89", and the achievements
// in descending order. It has to match the record the C# side writes for the kind "full".
SaveRecord Full() {
  SaveRecord record;
  for (int world = 1; world <= 8; ++world) {
    for (int level = 1; level <= 9; ++level) {
      record.names.push_back("World_" + std::to_string(world) + ":" + std::to_string(level));
      record.scrollID.push_back(std::to_string(world) + std::to_string(level));
    }
  }
  record.storyCount = 8;
  for (int32_t ach = kAchievementCount - 1; ach >= 0; --ach) record.achievements.push_back(ach);
  return record;
}

TEST_F(SaveInterop, WeReadWhatTheFormatterWrites) {
  for (const std::string kind : {"empty", "typical", "full", "shared"}) {
    const fs::path save = Path(kind + ".dat");
    const fs::path json = Path(kind + ".json");
    std::string output;
    ASSERT_EQ(Mono({"write", kind, save.string(), json.string()}, output), 0) << output;
    const std::string bytes = ReadFile(save);
    const DecodeResult result =
        DecodeSaveRecord(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(result.ok) << kind << ": " << result.error;
    // Mono writes the JSON beside the save, so it serves as the expected value for the decoded
    // bytes.
    EXPECT_EQ(result.record, ReadJson(json)) << kind;
    if (kind == "full") {
      // Compares with values built in C++, independent of the JSON file.
      EXPECT_EQ(result.record, Full());
    }
  }
}

TEST_F(SaveInterop, TheFormatterReadsWhatWeWrite) {
  // The last record gathers the edge cases: multi-byte UTF-8, an empty string, the lowest int32
  // and lists of unequal length. Its 300-character string needs a two-byte length prefix, since
  // the format stores 7 bits of the length per byte: 300 is 2 * 128 + 44.
  const SaveRecord records[] = {
      {},
      {{"World_1:1", "World_1:2", "World_2:1"}, {"11", "21"}, 2, {9, 0, 4}},
      Full(),
      {{"W\xC3\xB6rld_\xC3\xBC:1", std::string(300, 'a'), ""}, {"\xE2\x9C\x93"}, INT32_MIN, {16}},
  };
  int index = 0;
  for (const SaveRecord& record : records) {
    const fs::path save = Path("ours" + std::to_string(index) + ".dat");
    const fs::path json = Path("ours" + std::to_string(index) + ".json");
    ++index;
    ASSERT_EQ(WriteFileAtomically(save.string(), EncodeSaveRecord(record), true), "");
    std::string output;
    ASSERT_EQ(Mono({"read", save.string(), json.string()}, output), 0) << output;
    EXPECT_EQ(ReadJson(json), record) << SaveRecordToJson(record);
  }
}

// The formatter itself produced this stream, so the decoder must refuse it because of its root
// class and report that through notPlayerData, not merely fail.
TEST_F(SaveInterop, AnotherRootClassIsNoRecord) {
  const fs::path save = Path("other.dat");
  std::string output;
  ASSERT_EQ(Mono({"write", "other", save.string(), Path("other.json").string()}, output), 0)
      << output;
  const std::string bytes = ReadFile(save);
  const DecodeResult result =
      DecodeSaveRecord(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.notPlayerData) << result.error;
}

}  // namespace
