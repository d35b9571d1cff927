/*
 * Formats into the inline storage and moves to an owned heap block when the text does not fit.
 * Whether m_data points at m_inline decides if there is a block to free, so release must reset it.
 */
#include "base/StringBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

StringBuffer::StringBuffer()
{
    m_inline[0] = '\0';
}

StringBuffer::~StringBuffer()
{
    release();
}

void StringBuffer::reserve(uint32_t n)
{
    if (m_capacity >= n)
        return;
    // Adds a sixteenth of the old capacity, then rounds to a multiple of 8: from 256, a request
    // for 300 gives 320.
    uint32_t newCapacity = (n + m_capacity / 16 + 7) & ~7u;
    char* block = static_cast<char*>(::operator new(newCapacity, std::align_val_t(16)));
    std::memcpy(block, m_data, m_size);
    if (onHeap())
        ::operator delete(m_data, std::align_val_t(16));
    m_data = block;
    m_capacity = newCapacity;
}

void StringBuffer::release()
{
    if (onHeap())
        ::operator delete(m_data, std::align_val_t(16));
    m_data = m_inline;
    m_capacity = kInlineSize;
    m_size = 1;
    m_inline[0] = '\0';
}

void StringBuffer::vformat(const char* format, va_list args)
{
    va_list retry;
    // The first vsnprintf uses up args, so a second pass needs this copy.
    va_copy(retry, args);
    m_size = m_capacity;
    int needed = std::vsnprintf(m_data, m_capacity, format, args);
    if (needed < 0)
    {
        m_data[0] = '\0';
        m_size = 1;
    }
    else if (static_cast<uint32_t>(needed) < m_capacity)
    {
        m_size = static_cast<uint32_t>(needed) + 1;
    }
    else
    {
        // The first pass's bytes are not worth keeping: the text is formatted again whole.
        m_size = 0;
        reserve(static_cast<uint32_t>(needed) + 1);
        m_size = static_cast<uint32_t>(needed) + 1;
        std::vsnprintf(m_data, m_size, format, retry);
    }
    va_end(retry);
}
