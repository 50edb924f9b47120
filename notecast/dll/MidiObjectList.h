#pragma once
// Every player the library created, in creation order; what is left is deleted when the
// library is unloaded.
#include <cstddef>
#include <list>

namespace notecast {

class MidiPlayer;

// Thread: one thread at a time creates and releases players.
class MidiObjectList {
public:
    MidiObjectList() = default;
    MidiObjectList(const MidiObjectList&) = delete;
    MidiObjectList& operator=(const MidiObjectList&) = delete;
    virtual ~MidiObjectList();

    // A new player appended to the list; null when it cannot be allocated.
    MidiPlayer* Create();
    // Deletes a player of the list; anything else is ignored.
    void Release(void* handle);
    bool Contains(const void* handle) const;
    size_t Count() const { return m_players.size(); }

    static MidiObjectList& Instance();

private:
    std::list<MidiPlayer*> m_players;
};

}  // namespace notecast
