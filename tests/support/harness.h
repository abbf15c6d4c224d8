// Test harness: a fresh engine with the headless backend, a temporary player folder and
// recording services; build objects from inline layouts, step frames, inject pointer input.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/options.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"

class TestWorld {
 public:
  struct Options {
    bool gameTypes = true;           // register the game's component types
    bool useGameData = true;         // search the repository's data/ folder
    std::vector<std::string> content;  // extra overlay folders
    uint32_t seed = 1;
    std::string userDir;             // reuse a player folder (e.g. to test a restart)
  };
  TestWorld();
  explicit TestWorld(const Options& o);
  ~TestWorld();

  Engine& engine() { return *engine_; }
  const std::string& userDir() const { return userDir_; }

  // Builds the objects of {"format": 1, "objects": [...]} (the format key may be left out).
  std::vector<GameObject*> Build(const nlohmann::json& objects);
  GameObject* BuildOne(const nlohmann::json& object);
  std::vector<std::string> BuildErrors(const nlohmann::json& doc);
  GameObject* Find(const std::string& name) { return engine_->Find(name); }

  // Frames of 1/60 s (or dt).
  void Step(int frames = 1, double dt = 1.0 / 60.0);
  void StepSeconds(double seconds, double dt = 1.0 / 60.0);

  // Pointer input at a world point or on an object's collider centre, delivered next frame.
  void PointerAt(Vec2 world);
  void Press(Vec2 world);
  void Release(Vec2 world);
  void Tap(Vec2 world);        // press, one frame, release, one frame
  void Tap(const std::string& objectName);
  void Key(const std::string& key);  // press and release over two frames

  // Log lines of the run so far, with the given text inside.
  int CountLog(const std::string& text) const;
  std::vector<std::string> Errors() const;

 private:
  std::string userDir_;
  bool ownDir_ = false;
  std::unique_ptr<Engine> engine_;
};

// A temporary folder removed at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
