#pragma once
// The synthesizer and port libraries start threads and keep process-wide state (glib, JACK);
// unloading them together with a module that used them is unsafe and leaks what they set up.
// A module calls this once when it is loaded, so they stay for the life of the process.

namespace vtn::midi {

// True when every backend library is pinned.
bool KeepBackendLibrariesLoaded();

}  // namespace vtn::midi
