#pragma once
// The player's repeat mode (0 off, 1 all, 2 one song) and shuffle flag as config.ini keeps them
// ("Info"/"Repeat" and "SFL"); the shell reads them at start and writes them at close, the player
// panel takes them when it is built.
extern int g_repeatMode;
extern int g_shuffle;
