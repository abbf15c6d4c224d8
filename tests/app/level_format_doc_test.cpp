// The component reference in docs/level-format.md is generated from the registry; these tests
// keep the file in step with the code and check what the generator writes.
#include <fstream>
#include <optional>
#include <sstream>

#include "app/docs_command.h"
#include "support/harness.h"

namespace {

std::string DocPath() {
  return std::string(SHELLWALK_SOURCE_DATA) + "/../docs/level-format.md";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines between the two marker lines, each with its newline; none unless each marker
// occurs once and in order.
std::optional<std::string> GeneratedPart(const std::string& doc) {
  std::vector<std::string> lines = Lines(doc);
  std::vector<size_t> begins, ends;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == kGeneratedBegin) begins.push_back(i);
    if (lines[i] == kGeneratedEnd) ends.push_back(i);
  }
  if (begins.size() != 1 || ends.size() != 1 || begins[0] > ends[0]) return std::nullopt;
  std::string part;
  for (size_t i = begins[0] + 1; i < ends[0]; ++i) part += lines[i] + "\n";
  return part;
}

// "line N: doc has ... / the registry gives ..." for the first line that differs.
std::string FirstDifference(const std::string& inDoc, const std::string& generated) {
  std::vector<std::string> a = Lines(inDoc), b = Lines(generated);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string x = i < a.size() ? a[i] : "(nothing)", y = i < b.size() ? b[i] : "(nothing)";
    if (x != y)
      return "line " + std::to_string(i + 1) + " of the generated part: the file has\n  " + x +
             "\nwhere the registry gives\n  " + y;
  }
  return "the line ends differ";
}

TEST(LevelFormatDoc, MatchesTheRegisteredComponentTypes) {
  std::ifstream in(DocPath());
  ASSERT_TRUE(in) << "cannot read " << DocPath();
  std::stringstream ss;
  ss << in.rdbuf();
  std::optional<std::string> part = GeneratedPart(ss.str());
  ASSERT_TRUE(part) << "docs/level-format.md needs one line \"" << kGeneratedBegin
                    << "\" followed by one line \"" << kGeneratedEnd << "\"";
  TestWorld w;
  std::string generated = LevelFormatReference(w.engine().registry);
  if (*part != generated)
    ADD_FAILURE() << "docs/level-format.md is out of date with the registered component types ("
                  << FirstDifference(*part, generated)
                  << ").\nRegenerate it with tools/update-docs, or paste the output of "
                     "`build/<dir>/shellwalk docs level-format` between its marker lines.";
}

TEST(LevelFormatDoc, ListsEveryTypeWithItsFieldsAndOperations) {
  TestWorld w;
  std::string text = LevelFormatReference(w.engine().registry);
  for (auto& [name, type] : w.engine().registry.all()) {
    size_t at = text.find("#### " + name + "\n");
    ASSERT_NE(at, std::string::npos) << name << " is missing";
    std::string section = text.substr(at, text.find("\n#### ", at + 1) - at);
    for (auto& f : type.fields)
      EXPECT_NE(section.find("| `" + f.name + "` |"), std::string::npos) << name << "." << f.name;
    for (auto& [m, info] : type.methods)
      EXPECT_NE(section.find("`" + m + "("), std::string::npos) << name << "." << m;
  }
}

// A game class as its registration describes it: doc, order, fields of several kinds.
class DocProbe : public Component {
 public:
  std::string label = "left|right";
  std::vector<bool> flags{true, false};
  float share = 0.1f;
  Color tint{1, 0.5f, 0.25f, 1};
  void Ping(int) {}
  void Reset() {}
};

TEST(LevelFormatDoc, WritesTypesDefaultsAndOperationsAsTheDataSpellsThem) {
  TestWorld w;
  w.engine()
      .registry.Add<DocProbe>("DocProbe", Order::Controller)
      .Field("label", &DocProbe::label)
      .Field("flags", &DocProbe::flags)
      .Field("share", &DocProbe::share)
      .Field("tint", &DocProbe::tint)
      .Method("Ping", &DocProbe::Ping)
      .Method("Reset", &DocProbe::Reset)
      .Doc("A probe for the generator.");
  std::string text = LevelFormatReference(w.engine().registry);
  const char* expected[] = {
      // enum fields list their names; the default is the name, not a number
      "| `bodyType` | one of `Dynamic`, `Kinematic`, `Static` | `\"Dynamic\"` |",
      // floats as written in data, not as their double expansion
      "| `friction` | float | `0.4` |",
      "| `backgroundColor` | [r, g, b, a] in 0..1 | `[0.2, 0.3, 0.45, 1]` |",
      "Operations: `Play(string)`, `SetTrigger(string)`.",
      "#### DocProbe\n\nA probe for the generator.\n\nExecution order: Controller (-100).\n",
      // a '|' in a value must not end the table cell
      "| `label` | string | `\"left\\|right\"` |",
      "| `flags` | list of bool | `[true, false]` |",
      "| `share` | float | `0.1` |",
      "| `tint` | [r, g, b, a] in 0..1 | `[1, 0.5, 0.25, 1]` |",
      "Operations: `Ping(int)`, `Reset()`.",
  };
  for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e;
  // Engine types are listed before the game's, and each group is sorted by name.
  EXPECT_LT(text.find("#### Rigidbody2D"), text.find("### Game components"));
  EXPECT_GT(text.find("#### DocProbe"), text.find("### Game components"));
}

TEST(LevelFormatDoc, CommandPrintsTheReferenceAndRejectsOtherTopics) {
  std::string expected;
  {
    TestWorld w;
    expected = LevelFormatReference(w.engine().registry);
  }
  testing::internal::CaptureStdout();
  int code = DocsCommand({"level-format"});
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(printed, expected);

  testing::internal::CaptureStderr();
  EXPECT_EQ(DocsCommand({"level-formats"}), 2);
  EXPECT_EQ(DocsCommand({}), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("usage: shellwalk docs"),
            std::string::npos);
}

}  // namespace
