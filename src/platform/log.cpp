/*
 * Keeps log lines in memory and echoes them, prefixed by level, to stderr and a file. The static
 * calls use the current engine's log; without an engine, errors and exceptions still reach stderr,
 * while info lines are dropped.
 */
#include "platform/log.h"

#include <iostream>

#include "platform/engine.h"

Log::Log(bool err, const std::string& filePath) : toStderr(err) {
  if (!filePath.empty()) file_.open(filePath, std::ios::app);
}

void Log::Write(LogLevel level, const std::string& text) {
  lines.push_back({level, text});
  const char* prefix = level == LogLevel::Info ? "" : (level == LogLevel::Error ? "error: " : "exception: ");
  if (toStderr) std::cerr << prefix << text << "\n";
  // Flushed per line so a crash does not lose buffered text.
  if (file_) file_ << prefix << text << "\n" << std::flush;
}

void Log::Info(const std::string& text) {
  if (auto* e = Engine::CurrentOrNull()) e->log->Write(LogLevel::Info, text);
}
void Log::Error(const std::string& text) {
  if (auto* e = Engine::CurrentOrNull()) e->log->Write(LogLevel::Error, text);
  else std::cerr << "error: " << text << "\n";
}
void Log::Exception(const std::string& text) {
  if (auto* e = Engine::CurrentOrNull()) e->log->Write(LogLevel::Exception, text);
  else std::cerr << "exception: " << text << "\n";
}
