#pragma once
// Commands of the context menus that the main window and the panels both offer. The shell
// includes the panels, never the other way round, so the ids live here.

// "Environment Setting": the Environment dialog.
constexpr unsigned kCmdEnvironmentSetting = 40088;
// "Ch1" to "Ch16" of "Midi Channel Setting": mute or hear one MIDI input channel.
constexpr unsigned kCmdMidiChannel1 = 40092;
