#pragma once

#include <cstdarg>
#include <cstdint>

// Formatting buffer with 256 bytes of inline storage; longer texts move to a
// 16-byte aligned heap block.
class StringBuffer
{
public:
    StringBuffer();
    ~StringBuffer();
    StringBuffer(const StringBuffer&) = delete;
    StringBuffer& operator=(const StringBuffer&) = delete;

    // Formats printf-style; the text is never cut.
    void vformat(const char* format, va_list args);
    void reserve(uint32_t n);
    // Frees a heap block and returns to the inline storage with an empty text.
    void release();

    const char* text() const { return m_data; }
    // Bytes in use including the terminating NUL.
    uint32_t size() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }
    bool onHeap() const { return m_data != m_inline; }

private:
    static constexpr uint32_t kInlineSize = 256;

    alignas(16) char m_inline[kInlineSize];
    uint32_t m_size = 0;
    uint32_t m_capacity = kInlineSize;
    char* m_data = m_inline;
};
