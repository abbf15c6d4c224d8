// The subcommands of the shellwalk program.
#pragma once

#include <string>
#include <vector>

int RunCommand(std::vector<std::string> args);
int CheckCommand(std::vector<std::string> args);
int VerifyCommand(std::vector<std::string> args);
int RenderCommand(std::vector<std::string> args);
int PlayCommand(std::vector<std::string> args);

// Validates one data file or every data file under a folder; prints problems to stderr.
// Returns the number of problems found.
int CheckPath(const std::string& path, const std::vector<std::string>& contentDirs, bool quiet);
