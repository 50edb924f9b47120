// The walk of the list's rows for their measures, a pass at a time.
#include "panels/MeasureWalk.h"

#include "panels/UIPlayList.h"

namespace vtn::panels {

void MeasureWalk::Start(const UIPlayList& list) {
    m_next = 0;
    m_changes = list.Changes();
}

bool MeasureWalk::Pass(UIPlayList& list, const Known& known, std::vector<std::string>* dropped,
                       std::chrono::steady_clock::time_point until) {
    if (m_next < 0) return true;
    // Rows the user took out or moved meanwhile: the walk starts again, so none is missed.
    if (list.Changes() != m_changes) m_next = 0;
    m_next = list.TakeMeasured(known, dropped, m_next, until);
    m_changes = list.Changes();
    if (m_next < list.Count()) return false;
    m_next = -1;
    return true;
}

}  // namespace vtn::panels
