#pragma once
// Powering the machine off through the login manager. With VTN_POWER=record nothing is asked of
// the system: each request appends one line to the file named by VTN_POWER_RECORD (or to
// stderr), so tests see the request without ever powering anything off.
#include <string>

namespace vtn::power {

// Asks the system to power off; true when the request was accepted.
bool PowerOff();

// Where a recording run writes its lines; empty outside recording runs.
bool IsRecording();

// The reason of the last refused request (empty after a success).
const std::string& LastError();

}  // namespace vtn::power
