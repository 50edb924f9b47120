/*
 * Keeps two stacks of edit records and replays them on the owner's index map. Apply pops a record
 * from one stack, performs it, and pushes its inverse on the other, so Undo and Redo are the same
 * code with the stacks swapped. Insertions gather in m_pending until Commit turns them into a
 * single record.
 */
#include "foundation/yui/YUIListEditHistory.h"

#include "foundation/yui/YUIListWnd.h"

void YUIListEditHistory::Clear() {
    m_undo.clear();
    m_redo.clear();
    m_clipboard.clear();
    m_pending.clear();
    m_clipboardFlag = 0;
    m_lastIndex = -1;
}

void YUIListEditHistory::AddPending(std::int32_t index, std::int32_t position) {
    m_pending.emplace_back(index, position);
}

// An empty list of pairs leaves the earlier index in place.
void YUIListEditHistory::SetLastIndex(const std::vector<YUIListPair>& pairs) {
    if (!pairs.empty()) m_lastIndex = pairs.back().first;
}

bool YUIListEditHistory::Commit(int type) {
    if (m_pending.empty()) return false;
    if (type != kDiscard) PushRecord(type, std::move(m_pending));
    // Needed for kDiscard, and it also brings the moved-from vector back to a known empty state.
    m_pending.clear();
    return true;
}

void YUIListEditHistory::PushRecord(int type, std::vector<YUIListPair>&& pairs) {
    // Has to run before the pairs are moved into the record.
    SetLastIndex(pairs);
    m_undo.push_back({type, std::move(pairs)});
    m_redo.clear();
}

void YUIListEditHistory::SetClipboard(int flag, std::vector<YUIListPair>&& pairs) {
    m_clipboard = std::move(pairs);
    m_clipboardFlag = flag;
}

int YUIListEditHistory::Undo() {
    return Apply(m_undo, m_redo);
}

int YUIListEditHistory::Redo() {
    return Apply(m_redo, m_undo);
}

int YUIListEditHistory::Apply(std::deque<YUIListEditRecord>& source,
                              std::deque<YUIListEditRecord>& target) {
    if (source.empty() || !m_owner) return kNothing;
    YUIListEditRecord record = std::move(source.back());
    source.pop_back();
    YUIListEditRecord inverse;
    switch (record.type) {
        case YUIListEditRecord::kInserted: {
            // From the highest index down, so that each index still names its own item.
            std::vector<YUIListPair> taken;
            // Inserting at the front turns the backward walk round again, so taken keeps the
            // record's order. Pairs whose index is no longer mapped are left out of the inverse.
            for (auto it = record.pairs.rbegin(); it != record.pairs.rend(); ++it)
                if (m_owner->TakeIndex(it->first)) taken.insert(taken.begin(), *it);
            inverse = {YUIListEditRecord::kRemoved, std::move(taken)};
            break;
        }
        case YUIListEditRecord::kRemoved:
            // Lowest index first: with 1 and 3 removed from five items, putting 1 back makes room
            // so that 3 is again the right place.
            for (const YUIListPair& p : record.pairs) {
                m_owner->PutIndex(p.first, p.second);
                m_owner->DeselectItem(p.first, true);
            }
            inverse = {YUIListEditRecord::kInserted, std::move(record.pairs)};
            break;
        case YUIListEditRecord::kOrder:
            // The present order must be read before MapIndex overwrites it.
            inverse = {YUIListEditRecord::kOrder, m_owner->Order()};
            for (const YUIListPair& p : record.pairs) m_owner->MapIndex(p.first, p.second);
            break;
        default:
            return kNothing;
    }
    SetLastIndex(inverse.pairs);
    const int result = inverse.type;
    target.push_back(std::move(inverse));
    return result;
}
