#pragma once
// The repeat mode (0 off, 1 all, 2 one song) and shuffle flag the player starts each run with:
// config.ini's "Info"/"Repeat" and "SFL" (both 0 in new settings), read at start and taken by the
// player panel when it is built. The close does not write them back, so what the player's Repeat
// and Shuffle buttons choose lasts for the run only.
extern int g_repeatMode;
extern int g_shuffle;
