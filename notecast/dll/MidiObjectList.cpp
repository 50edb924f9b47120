/*
 * Owns the players through raw pointers: Create lists each one before handing it out, Release and
 * Contains look a handle up in that list, and the destructor deletes whatever is left.
 */
#include "notecast/dll/MidiObjectList.h"

#include <algorithm>
#include <new>

#include "notecast/dll/MidiPlayer.h"

namespace notecast {

MidiObjectList::~MidiObjectList() {
    for (MidiPlayer* player : m_players) delete player;
    m_players.clear();
}

MidiPlayer* MidiObjectList::Create() {
    MidiPlayer* player = new (std::nothrow) MidiPlayer;
    if (!player) return nullptr;
    try {
        m_players.push_back(player);
    } catch (const std::bad_alloc&) {
        delete player;
        return nullptr;
    }
    return player;
}

void MidiObjectList::Release(void* handle) {
    if (!handle) return;
    // Compared as an address and not dereferenced, so a handle already released is ignored unless
    // a newer player took its address.
    auto it = std::find(m_players.begin(), m_players.end(), static_cast<MidiPlayer*>(handle));
    if (it == m_players.end()) return;
    delete *it;
    m_players.erase(it);
}

bool MidiObjectList::Contains(const void* handle) const {
    return std::find(m_players.begin(), m_players.end(), handle) != m_players.end();
}

MidiObjectList& MidiObjectList::Instance() {
    // Built on first use and destroyed when the library is unloaded.
    static MidiObjectList list;
    return list;
}

}  // namespace notecast
