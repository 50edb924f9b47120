/*
 * Keeps the one pointer through which panels reach their host, without owning it.
 */
#include "panels/PanelHost.h"

namespace {
PanelHost* s_host = nullptr;
}

void SetPanelHost(PanelHost* host) {
    s_host = host;
}

PanelHost* GetPanelHost() {
    return s_host;
}
