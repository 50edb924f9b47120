#pragma once
// YUIListEditHistory: unlimited undo and redo of a YUIListWnd's insertions, removals and
// reorders, and the list's internal clipboard. It works on the list's index map only (index ->
// storage position): items live as long as the list, so undoing a removal maps them again.
// UI thread only.
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class YUIListWnd;

// (index, storage position)
using YUIListPair = std::pair<std::int32_t, std::int32_t>;

struct YUIListEditRecord {
    enum Type : std::int32_t {
        kInserted = 0,  // undo removes the pairs
        kRemoved = 1,   // undo maps the pairs again
        kOrder = 2,     // the pairs are a complete earlier order
    };
    std::int32_t type{};
    std::vector<YUIListPair> pairs;
};

class YUIListEditHistory {
public:
    static constexpr int kDiscard = 3;  // Commit type that only drops the pending pairs
    static constexpr int kNothing = 3;  // Undo / Redo result with an empty stack

    explicit YUIListEditHistory(YUIListWnd* owner) : m_owner(owner) {}
    virtual ~YUIListEditHistory() = default;

    void Clear();
    void AddPending(std::int32_t index, std::int32_t position);
    // False when nothing is pending; type 3 stores nothing.
    bool Commit(int type);
    // Storing a new record drops what could be redone: those records assume the list as it
    // was before this edit.
    void PushRecord(int type, std::vector<YUIListPair>&& pairs);
    // flag 1: copy, 2: cut, 0: empty.
    void SetClipboard(int flag, std::vector<YUIListPair>&& pairs);
    const std::vector<YUIListPair>& Clipboard() const { return m_clipboard; }
    int ClipboardFlag() const { return m_clipboardFlag; }

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    bool CanPaste() const { return m_clipboardFlag > 0; }
    // The type of the inverse record stored, or 3 when there was nothing to apply.
    int Undo();
    int Redo();
    int LastIndex() const { return m_lastIndex; }

private:
    int Apply(std::deque<YUIListEditRecord>& source, std::deque<YUIListEditRecord>& target);
    void SetLastIndex(const std::vector<YUIListPair>& pairs);

    std::deque<YUIListEditRecord> m_undo;
    std::deque<YUIListEditRecord> m_redo;
    std::vector<YUIListPair> m_clipboard;
    std::vector<YUIListPair> m_pending;
    int m_clipboardFlag{};
    YUIListWnd* m_owner;
    int m_lastIndex{-1};
};
