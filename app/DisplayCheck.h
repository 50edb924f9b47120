#pragma once
// Whether the program has a graphical display to open its windows on, asked before the
// toolkit is, since the toolkit ends the process when it finds none or cannot reach it.
#include <functional>
#include <string>

#include "platform/ui/PlatformChoice.h"

namespace vtn::app {

// The status the program ends with when it has no display, or none it can reach.
constexpr int kExitNoDisplay = 3;
// The status of an end (the close, a lost display) that could not write a settings file or the
// play list.
constexpr int kExitNotSaved = 4;

// What to tell the user when the environment names no display the windows could open on (empty
// when it does): DISPLAY and WAYLAND_DISPLAY, and QT_QPA_PLATFORM, which may name a platform that
// needs no display. `program` is the command that started us, for the example.
std::string NoDisplayMessage(const char* display, const char* waylandDisplay, const char* platform,
                             const std::string& program);

// Why a display does not answer (empty when it does).
using DisplayProbe = std::function<std::string(const ui::DisplayTarget&)>;

// What to tell the user when no display the toolkit would try answers (empty when one does, or
// when the windows need none): the environment read as NoDisplayMessage reads it, each display
// asked with `probe`.
std::string UnreachableDisplayMessage(const char* display, const char* waylandDisplay,
                                      const char* platform, const std::string& program,
                                      const DisplayProbe& probe);

// Either message for this process's environment, the displays asked for real; empty when the
// windows can open.
std::string DisplayProblem(const std::string& program);

}  // namespace vtn::app
