/*
 * Keeps a text in a heap buffer that belongs to one object, with the capacity counting the
 * terminating zero. Copies go through Assign, while moves hand over the buffer and leave the
 * source null with capacity 0.
 */
#include "foundation/string/nString.h"

#include <cstring>
#include <utility>

nString::nString(nString&& other) noexcept
    : m_text(std::exchange(other.m_text, nullptr)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

nString& nString::operator=(const nString& other) {
    if (this != &other) Assign(other.GetText());
    return *this;
}

nString& nString::operator=(nString&& other) noexcept {
    if (this != &other) {
        Free();
        m_text = std::exchange(other.m_text, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

size_t nString::GetLength() const {
    return m_text ? std::strlen(m_text) : 0;
}

void nString::Free() {
    delete[] m_text;
    m_text = nullptr;
    m_capacity = 0;
}

void nString::Alloc(size_t bytes) {
    Free();
    // Zero bytes leaves the text null, unlike Assign(""), which holds a one-byte buffer.
    if (bytes == 0) return;
    m_text = new char[bytes]();
    m_capacity = bytes;
}

void nString::Assign(const char* text) {
    if (!text) {
        Free();
        return;
    }
    const size_t length = std::strlen(text);
    // Equality must also reallocate, because the terminator needs a byte: "four" with capacity 4
    // gets a buffer of 5.
    if (length >= m_capacity) {
        // The source may be our own text: copy it before the old buffer goes.
        char* buffer = new char[length + 1];
        std::memcpy(buffer, text, length + 1);
        Free();
        m_text = buffer;
        m_capacity = length + 1;
        return;
    }
    // The text may be a part of this same buffer, so the ranges can overlap.
    std::memmove(m_text, text, length + 1);
}

void nString::Append(char c) {
    const size_t length = GetLength();
    // The new character and the terminator need length + 2 bytes: with length 1 and capacity 2 the
    // buffer grows to 3.
    if (length + 1 >= m_capacity) {
        char* buffer = new char[length + 2]();
        if (length) std::memcpy(buffer, m_text, length);
        delete[] m_text;
        m_text = buffer;
        m_capacity = length + 2;
    }
    m_text[length] = c;
    m_text[length + 1] = '\0';
}

int nString::Compare(const char* text) const {
    const int result = std::strcmp(m_text ? m_text : "", text ? text : "");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}
