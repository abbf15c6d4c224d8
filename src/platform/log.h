// Diagnostic log: info, error and exception lines to stderr, the log file and any capture.
#pragma once

#include <fstream>
#include <string>
#include <vector>

enum class LogLevel { Info, Error, Exception };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  Log(bool toStderr, const std::string& filePath);
  void Write(LogLevel level, const std::string& text);
  std::vector<LogLine> lines;  // everything written this run, for tests and run reports
  bool toStderr;

  static void Info(const std::string& text);
  static void Error(const std::string& text);
  static void Exception(const std::string& text);

 private:
  std::ofstream file_;
};
