// Every tag, object name and sorting layer that level rules compare or search for. Level
// data must carry exactly these strings; comparisons are whole-string and case-sensitive.
#pragma once

#include <string_view>

namespace Tags {
inline constexpr std::string_view Player = "Player";        // the turtle's root object
inline constexpr std::string_view PlayerCol = "PlayerCol";  // the turtle's child collider
inline constexpr std::string_view Stars = "Stars";
inline constexpr std::string_view Obstacle = "Obstacle";
inline constexpr std::string_view OutBox = "OutBox";
inline constexpr std::string_view FireObject = "FireObject";
inline constexpr std::string_view AcidWater = "AcidWater";
inline constexpr std::string_view HealthDebit = "HealthDebit";
inline constexpr std::string_view MovingPlatform = "MovingPlatform";
inline constexpr std::string_view Platform = "Platform";
inline constexpr std::string_view Scroll = "Scroll";
inline constexpr std::string_view Respawn = "Respawn";
inline constexpr std::string_view Levels = "Levels";  // root of each level layout
inline constexpr std::string_view Canvas = "Canvas";
inline constexpr std::string_view Untagged = "Untagged";
inline constexpr std::string_view Local = "Local";  // main menu labels that localise themselves
}  // namespace Tags

namespace Names {
inline constexpr std::string_view GameFinish = "GameFinish";
inline constexpr std::string_view NoFlipper = "NoFlipper";
inline constexpr std::string_view Flipper = "Flipper";
inline constexpr std::string_view FlipperCell = "FlipperCell";
inline constexpr std::string_view Thorn = "Thorn";
inline constexpr std::string_view Cemetery = "Cemetery";
inline constexpr std::string_view AdvancedTrickedCollider = "AdvancedTrickedCollider";
inline constexpr std::string_view SpiderWebCatcher = "SpiderWebCatcher";
inline constexpr std::string_view WoodenBridgeBridge = "WoodenBridge_Bridge";
inline constexpr std::string_view CemeteryWrenchBall = "Cemetery_WrenchBall";
inline constexpr std::string_view SpriteMask = "SpriteMask";
inline constexpr std::string_view Scrollex = "Scrollex";
inline constexpr std::string_view Collision = "Collision";
inline constexpr std::string_view Tongue = "Tongue";
inline constexpr std::string_view ThunderMushRoomHead = "ThunderMushRoom_Head";
inline constexpr std::string_view LightningEffectClone = "LightningEffect(Clone)";
inline constexpr std::string_view PortalEntry = "Portal_Entry";
inline constexpr std::string_view PortalExit = "Portal_Exit";
inline constexpr std::string_view PortalFlip = "Portal_Flip";
inline constexpr std::string_view OuterWave = "OuterWave";
inline constexpr std::string_view Impression = "Impression";
inline constexpr std::string_view Portal = "Portal";
inline constexpr std::string_view AppManager = "AppManager";
inline constexpr std::string_view Initializer = "Initializer";
inline constexpr std::string_view Background = "Background";
inline constexpr std::string_view HighlightCircle = "HighlightCircle";
// Suffix the engine gives a copy made from a template or object.
inline constexpr std::string_view CloneSuffix = "(Clone)";
}  // namespace Names

namespace Messages {
inline constexpr std::string_view TurtleOnPlatform = "TurtleOnPlatform";
inline constexpr std::string_view DisableScrollButton = "DisableScrollButton";
inline constexpr std::string_view LastScrollCollected = "LastScrollCollected";
}  // namespace Messages

namespace SortingLayers {
inline constexpr std::string_view Platforms = "Platforms";
inline constexpr std::string_view Player = "Player";
}  // namespace SortingLayers
