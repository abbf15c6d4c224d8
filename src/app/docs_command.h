// `shellwalk docs`: documents generated from the code, so that they cannot drift from it.
#pragma once

#include <string>
#include <vector>

class Registry;

// The marker lines around the generated part of docs/level-format.md.
inline constexpr const char* kGeneratedBegin = "<!-- BEGIN GENERATED -->";
inline constexpr const char* kGeneratedEnd = "<!-- END GENERATED -->";

// The component reference of docs/level-format.md (Markdown): every registered type with its
// fields (JSON name, type, default value) and operations. Needs a current engine.
std::string LevelFormatReference(const Registry& registry);

// `shellwalk docs level-format` prints the generated part of docs/level-format.md.
int DocsCommand(std::vector<std::string> args);
