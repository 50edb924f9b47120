#pragma once
// A hash table of synchronised lists, the base of the package reader and builder. Every table
// operation takes the table's lock; every bucket has its own.
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/pack/nSyncList.h"
#include "platform/sys/Event.h"

template <class Entry>
class nSyncHashTable {
public:
    nSyncHashTable() = default;
    nSyncHashTable(const nSyncHashTable&) = delete;
    nSyncHashTable& operator=(const nSyncHashTable&) = delete;
    virtual ~nSyncHashTable() = default;

    // -1 plus the sum of the name's bytes taken as unsigned values: "A" hashes to 64.
    virtual int Hash(const char* name) const {
        uint32_t sum = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) {
            sum += *p;
        }
        return static_cast<int>(sum - 1u);
    }

    // The bucket of a name: Hash modulo the bucket count as a signed remainder; -1 when that is
    // negative (the empty name) or there are no buckets. Such a name is neither stored nor found.
    int64_t BucketOf(const char* name) const {
        std::lock_guard guard(m_tableLock);
        if (m_bucketCount <= 0) return -1;
        const int64_t bucket = static_cast<int64_t>(Hash(name)) % m_bucketCount;
        return bucket < 0 ? -1 : bucket;
    }

    int64_t GetBucketCount() const { return m_bucketCount; }

protected:
    // Buckets for a declared count; at most storedBuckets lists are kept, and a declared bucket
    // maps onto them by remainder (the reader needs no more lists than it has entries).
    void CreateBuckets(int64_t bucketCount, int64_t storedBuckets) {
        std::lock_guard guard(m_tableLock);
        m_bucketCount = bucketCount > 0 ? bucketCount : 0;
        m_storedBuckets = m_bucketCount < storedBuckets ? m_bucketCount : storedBuckets;
        m_buckets.reset(m_storedBuckets > 0 ? new nSyncList<Entry>[m_storedBuckets] : nullptr);
    }

    // Null for a name without a bucket.
    nSyncList<Entry>* BucketListOf(const char* name) {
        std::lock_guard guard(m_tableLock);
        const int64_t bucket = BucketOf(name);
        if (bucket < 0 || !m_buckets) return nullptr;
        return &m_buckets[bucket % m_storedBuckets];
    }

    nSyncList<Entry>* BucketList(int64_t index) {
        return index >= 0 && index < m_storedBuckets ? &m_buckets[index] : nullptr;
    }
    int64_t GetStoredBucketCount() const { return m_storedBuckets; }

    void ClearBuckets() {
        std::lock_guard guard(m_tableLock);
        for (int64_t i = 0; i < m_storedBuckets; ++i) m_buckets[i].Clear();
    }

    mutable vtn::sys::CriticalSection m_tableLock;

private:
    std::unique_ptr<nSyncList<Entry>[]> m_buckets;
    int64_t m_bucketCount{};
    int64_t m_storedBuckets{};
};
