// The keys of the settings store that the game reads and writes, spelled as stored. The five
// sound and services keys live in AppManager (ALL_AUDIO, FX_SOUND, UI_SOUND, BG_MUSIC,
// PLAYSERVICE); these are the rest. I = 32-bit int, F = 32-bit float.
#pragma once

#include <string>

// I: chosen language as 1..12 (Languages value plus one); absent, 0 or 1 mean English.
inline const std::string LANGUAGE_ID = "LanguageID";
// I: highest world opened on the selection screen; 0 when absent.
inline const std::string WORLD_VALUE = "WorldValue";
// I: attempts at the current level (sent with the analytics Fail event).
inline const std::string RETRY_COUNT = "RetryCount";
// I: 1 after a world-end story was started from gameplay (the selection screen then asks for
// a store review), else 0.
inline const std::string LAST_LEVEL_PLAY = "LastLevelPlay";
// I: hint balance; every start adds 2, every hint used takes 1.
inline const std::string HINT_COUNT = "HintCount";
// I: collectible stars lost to a contact; the 20th unlocks ACH_08.
inline const std::string STAR_LOSS = "StarLoss";
// I: flipper cells collected; the first unlocks ACH_04, ten or more ACH_05.
inline const std::string FLIPPERS = "Flippers";
// I: deaths in acid water, counted up to 3; the third unlocks ACH_09.
inline const std::string ACID_DEAD = "AcidDead";
// I: deaths by thirst; three or more unlock ACH_15.
inline const std::string DEADBY_DEHYITE = "DeadbyDehyite";
// I: 1 after the level-eight cemetery skeleton was destroyed, 2 after the level-nine one.
inline const std::string SKELTON_DESTROY = "SkeltonDestroy";
