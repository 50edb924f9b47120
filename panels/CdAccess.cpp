/*
 * Binds the CD library's 43 entry points as one all-or-nothing set and calls four of them through
 * typed casts. Bind must succeed before a call reaches the library; until then the queries answer
 * -1 and LockCD does nothing.
 */
#include "panels/CdAccess.h"

#include "platform/cdrip/CDRip.h"

namespace {
int IndexOf(const char* name) {
    for (int i = 0; i < 43; ++i)
        if (std::string(vtn::cdrip::kEntryPointNames[i]) == name) return i;
    return -1;
}
// These indexes are found by exact name, so each spelling must match the entry table; a miss gives
// -1, which is no valid slot.
const int kReadToc = IndexOf("CR_ReadToc");
const int kNumTocEntries = IndexOf("CR_GetNumTocEntries");
const int kIsMediaLoaded = IndexOf("CR_IsMediaLoaded");
const int kLockCD = IndexOf("CR_LockCD");
}  // namespace

bool CdAccess::Bind(const std::string& libraryPath) {
    Free();
    if (!m_library.Load(libraryPath)) return false;
    for (int i = 0; i < 43; ++i) {
        m_entries[static_cast<size_t>(i)] = m_library.Resolve(vtn::cdrip::kEntryPointNames[i]);
        if (m_entries[static_cast<size_t>(i)] == nullptr) {
            // Drops the entries already resolved too, so a partial library never counts as bound.
            Free();
            return false;
        }
    }
    m_bound = true;
    return true;
}

void CdAccess::Free() {
    // The pointers go before the library they point into is unloaded.
    m_entries = {};
    m_bound = false;
    m_library.Free();
}

int32_t CdAccess::ReadToc() const {
    if (!m_bound) return -1;
    return reinterpret_cast<int32_t (*)()>(m_entries[kReadToc])();
}

int32_t CdAccess::GetNumTocEntries() const {
    if (!m_bound) return -1;
    return reinterpret_cast<int32_t (*)()>(m_entries[kNumTocEntries])();
}

int32_t CdAccess::IsMediaLoaded(int32_t* status) const {
    if (!m_bound) return -1;
    return reinterpret_cast<int32_t (*)(int32_t*)>(m_entries[kIsMediaLoaded])(status);
}

void CdAccess::LockCD(int32_t lock) const {
    if (m_bound) reinterpret_cast<int32_t (*)(int32_t)>(m_entries[kLockCD])(lock);
}
