#pragma once
// The readers' queue of decoded bytes that did not fit into the last read. It starts with a
// capacity of 10240 bytes; storing more regrows it to exactly what is stored.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tolva {

class pendingBuffer {
public:
    static constexpr size_t kInitialCapacity = 10240;

    pendingBuffer() { m_store.reserve(kInitialCapacity); }

    size_t size() const { return m_count; }
    size_t capacity() const { return m_store.capacity(); }

    void store(const uint8_t* data, size_t bytes) {
        // A decoder that produced nothing may hand over no buffer at all.
        if (bytes == 0) return;
        if (m_count + bytes > m_store.capacity()) m_store.reserve(m_count + bytes);
        m_store.resize(m_count + bytes);
        std::memcpy(m_store.data() + m_count, data, bytes);
        m_count += bytes;
    }

    // Moves up to bytes from the front into destination; the rest moves to the front.
    size_t take(uint8_t* destination, size_t bytes) {
        size_t n = std::min(bytes, m_count);
        if (n == 0) return 0;
        std::memcpy(destination, m_store.data(), n);
        m_store.erase(m_store.begin(), m_store.begin() + static_cast<std::ptrdiff_t>(n));
        m_count -= n;
        return n;
    }

    void clear() {
        m_count = 0;
        std::vector<uint8_t>().swap(m_store);
    }

private:
    std::vector<uint8_t> m_store;
    size_t m_count{};
};

}  // namespace tolva
