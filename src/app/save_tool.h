// `shellwalk save`: view and repair save files.
//   shellwalk save dump FILE        prints the progress record in FILE as JSON
//   shellwalk save write JSON OUT   writes the save file OUT from a JSON record
#pragma once

// argv[0] is "save"; returns the process exit code (0 ok, 1 bad file, 2 bad arguments).
int RunSaveTool(int argc, char** argv);
