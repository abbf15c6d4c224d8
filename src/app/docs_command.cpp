#include "app/docs_command.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <sstream>

#include "app/options.h"
#include "platform/engine.h"

namespace {

// Floats as the shortest text that reads back to the same float ("0.4", not 0.4000000059604645).
std::string FloatText(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
  return std::string(buf, r.ptr);
}

// JSON on one line, spaced as the scene files are written.
std::string Compact(const json& j) {
  if (j.is_number_float()) return FloatText(j.get<double>());
  if (j.is_array()) {
    std::string s = "[";
    for (size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + Compact(j[i]);
    return s + "]";
  }
  if (j.is_object()) {
    std::string s = "{";
    bool first = true;
    for (auto& [k, v] : j.items()) {
      s += (first ? "" : ", ") + json(k).dump() + ": " + Compact(v);
      first = false;
    }
    return s + "}";
  }
  return j.dump();
}

// Text for a table cell: a '|' would end the cell.
std::string Cell(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

std::string Code(const std::string& s) {
  return "`" + Cell(s) + "`";
}

// The names an enum field accepts: each value read in as a number and written back as a name.
std::vector<std::string> EnumValues(const TypeInfo& type, const FieldInfo& field) {
  std::vector<std::string> names;
  auto probe = type.create();
  LoadContext load;
  SaveContext save;
  for (int i = 0; i < 64; ++i) {
    field.read(*probe, i, load);
    json back = field.write(*probe, save);
    if (!back.is_string()) break;
    names.push_back(back.get<std::string>());
  }
  return names;
}

std::string TypeText(const TypeInfo& type, const FieldInfo& field) {
  if (field.typeName != "enum") return Cell(field.typeName);
  std::vector<std::string> names = EnumValues(type, field);
  if (names.empty()) return "enum";
  std::string s = "one of ";
  for (size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + Code(names[i]);
  return s;
}

std::string OrderText(int order) {
  switch (order) {
    case Order::Manager:
      return "Manager";
    case Order::Controller:
      return "Controller";
    case Order::Default:
      return "Default";
    case Order::Late:
      return "Late";
  }
  return std::to_string(order);
}

std::string ArgText(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "";
    case ArgKind::Bool:
      return "bool";
    case ArgKind::Int:
      return "int";
    case ArgKind::Float:
      return "float";
    case ArgKind::String:
      return "string";
    case ArgKind::Object:
      return "object";
  }
  return "";
}

void WriteType(std::ostream& out, const TypeInfo& type) {
  out << "#### " << type.name << "\n\n";
  if (!type.doc.empty()) out << type.doc << "\n\n";
  if (!type.engineType)
    out << "Execution order: " << OrderText(type.order) << " (" << type.order << ").\n\n";
  if (type.fields.empty()) {
    out << "No fields.\n\n";
  } else {
    // Defaults are what a freshly made component holds.
    auto fresh = type.create();
    SaveContext save;
    out << "| Field | Type | Default |\n|---|---|---|\n";
    for (auto& f : type.fields)
      out << "| " << Code(f.name) << " | " << TypeText(type, f) << " | "
          << Code(Compact(f.write(*fresh, save))) << " |\n";
    out << "\n";
  }
  if (type.methods.empty()) return;
  std::vector<const MethodInfo*> methods;
  for (auto& [name, m] : type.methods) methods.push_back(&m);
  std::sort(methods.begin(), methods.end(),
            [](const MethodInfo* a, const MethodInfo* b) { return a->name < b->name; });
  out << "Operations:";
  for (size_t i = 0; i < methods.size(); ++i)
    out << (i ? ", " : " ") << Code(methods[i]->name + "(" + ArgText(methods[i]->arg) + ")");
  out << ".\n\n";
}

void WriteGroup(std::ostream& out, const Registry& registry, bool engineTypes) {
  int n = 0;
  for (auto& [name, type] : registry.all())
    if (type.engineType == engineTypes) {
      WriteType(out, type);
      ++n;
    }
  if (n == 0) out << "None registered yet.\n\n";
}

int Usage(std::ostream& out, int code) {
  out << "usage: shellwalk docs level-format\n"
         "Prints the component reference of docs/level-format.md (the part between its\n"
         "marker lines), generated from the registered component types.\n"
         "tools/update-docs puts it into the file.\n";
  return code;
}

}  // namespace

std::string LevelFormatReference(const Registry& registry) {
  int engineCount = 0, gameCount = 0;
  for (auto& [name, type] : registry.all()) (type.engineType ? engineCount : gameCount)++;
  std::ostringstream out;
  out << "This part is generated from the component registry by `shellwalk docs level-format`;\n"
         "do not edit it by hand, run `tools/update-docs` instead.\n\n"
      << engineCount + gameCount << " component types: " << engineCount << " of the engine, "
      << gameCount
      << " of the game.\n"
         "A default is the value a field keeps when the data leaves it out. An operation can\n"
         "be the `method` of a call, the `function` of an animation event, a message or a\n"
         "timed call; its argument type is in brackets.\n\n";
  out << "### Engine components\n\n";
  WriteGroup(out, registry, true);
  out << "### Game components\n\n";
  WriteGroup(out, registry, false);
  std::string text = out.str();
  // One newline at the end, none doubled.
  while (text.size() > 1 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
    text.pop_back();
  return text;
}

int DocsCommand(std::vector<std::string> args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return Usage(std::cout, 0);
  if (args.size() != 1 || args[0] != "level-format") return Usage(std::cerr, 2);
  // A quiet engine with no player folder: only its registry is used.
  EngineConfig config;
  config.dataDir = GameDataDir();
  config.recordingServices = true;
  config.logToStderr = false;
  auto engine = MakeEngine(config);
  std::cout << LevelFormatReference(engine->registry);
  return 0;
}
