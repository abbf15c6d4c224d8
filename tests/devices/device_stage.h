// The camera and the application manager that every device stage builds around its devices.
#pragma once

#include <nlohmann/json.hpp>

// The main camera; 4.909091 fits the 16:9 level screen, the web and glove stages use 5.
inline nlohmann::json StageCamera(double orthographicSize = 4.909091) {
  return {{"name", "Main Camera"},
          {"tag", "MainCamera"},
          {"components", {{{"type", "Camera"}, {"orthographicSize", orthographicSize}}}}};
}

// The application manager with the cursors the devices switch and no tap ripple.
inline nlohmann::json StageManager() {
  return {{"name", "AppManager"},
          {"components",
           {{{"type", "AppManager"},
             {"baseCursor", "cursor_base"},
             {"thumbsUp", "cursor_thumbs_up"},
             {"cursorRipple", false}}}}};
}
