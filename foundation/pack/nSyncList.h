#pragma once
// A list in insertion order guarded by its own recursive lock. Nodes taken out are kept in a
// pool that later inserts reuse. Walks run under the lock, so one list is walked by one walker
// at a time.
#include <cstddef>
#include <list>
#include <mutex>
#include <utility>

#include "platform/sys/Event.h"

template <class T>
class nSyncList {
public:
    nSyncList() = default;
    nSyncList(const nSyncList&) = delete;
    nSyncList& operator=(const nSyncList&) = delete;

    // Keeps that many free nodes ready for later inserts.
    void Reserve(size_t count) {
        std::lock_guard guard(m_lock);
        while (m_free.size() < count) m_free.emplace_back();
    }

    T& AddTail(T value) {
        std::lock_guard guard(m_lock);
        if (m_free.empty()) {
            m_items.push_back(std::move(value));
        } else {
            m_free.front() = std::move(value);
            m_items.splice(m_items.end(), m_free, m_free.begin());
        }
        return m_items.back();
    }

    // Takes out the first item the test accepts, moving it into out; false when none does.
    template <class Pred>
    bool RemoveFirst(Pred accept, T& out) {
        std::lock_guard guard(m_lock);
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (accept(*it)) {
                out = std::move(*it);
                *it = T{};
                m_free.splice(m_free.end(), m_items, it);
                return true;
            }
        }
        return false;
    }

    // The first item the test accepts, or null. The pointer stays valid until that item is
    // taken out or the list is cleared.
    template <class Pred>
    T* FindFirst(Pred accept) {
        std::lock_guard guard(m_lock);
        for (T& item : m_items) {
            if (accept(item)) return &item;
        }
        return nullptr;
    }

    template <class Fn>
    void ForEach(Fn visit) {
        std::lock_guard guard(m_lock);
        for (T& item : m_items) visit(item);
    }

    size_t GetCount() {
        std::lock_guard guard(m_lock);
        return m_items.size();
    }

    // Frees every item and every pooled node.
    void Clear() {
        std::lock_guard guard(m_lock);
        m_items.clear();
        m_free.clear();
    }

private:
    vtn::sys::CriticalSection m_lock;
    std::list<T> m_items;
    std::list<T> m_free;
};
