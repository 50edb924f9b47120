#pragma once
// What the player panel's list files share: the measuring timer's pace, the box that names files
// the list did not take, and a song's measure (any thread; the rest the window's).
#include <cstddef>
#include <optional>
#include <string>

#include "panels/PanelHost.h"
#include "platform/ui/Shell.h"

namespace vtn::panels::detail {

// How often measured durations are filled into the list while songs are measured.
inline constexpr unsigned kMeasuredMs = 40;
// Rows a tick of the measuring timer appends of a list read off the window's thread.
inline constexpr std::size_t kRowsATick = 2500;

// Whether the CD access layer is there: tested once a process.
inline int g_cdLayerPresent = -1;

// The duration text of a song file, nullopt when nothing takes it as a song.
std::optional<std::string> MeasureSong(const std::string& path);

// The box that names files the list did not take.
inline void NotAddedBox(const std::string& text) {
    PanelHost* host = GetPanelHost();
    ui::MessageBox(host != nullptr ? host->MainWindowHandle() : nullptr, text, "Play list",
                   ui::MB_OK);
}

}  // namespace vtn::panels::detail
