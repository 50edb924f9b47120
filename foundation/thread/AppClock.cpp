/*
 * Defines the process-wide stopwatch, which starts counting when static objects are constructed.
 */
#include "foundation/thread/nTimer.h"

nTimer g_appClock;
