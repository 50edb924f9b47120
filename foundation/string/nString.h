#pragma once
// A small owned text: the names and paths of the package archive. The buffer grows on demand
// and is never shrunk by an assignment.
#include <cstddef>

class nString {
public:
    nString() = default;
    nString(const nString& other) { Assign(other.GetText()); }
    nString(nString&& other) noexcept;
    explicit nString(const char* text) { Assign(text); }
    virtual ~nString() { Free(); }

    nString& operator=(const nString& other);
    nString& operator=(nString&& other) noexcept;

    // Null when there is no text.
    const char* GetText() const { return m_text; }
    size_t GetLength() const;
    size_t GetCapacity() const { return m_capacity; }

    void Free();
    // Frees the text, then holds a zeroed buffer of that many bytes.
    void Alloc(size_t bytes);
    // A null text frees the buffer.
    void Assign(const char* text);
    void Append(char c);
    // Byte-wise comparison as unsigned bytes: -1, 0 or 1; no text compares as "".
    int Compare(const char* text) const;

private:
    char* m_text{};
    size_t m_capacity{};
};
