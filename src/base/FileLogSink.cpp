#include "base/FileLogSink.h"

#include "base/io/NativeFile.h"

namespace
{
// A failed write is dropped; NativeFile::write already tells the file
// system's error listeners when the disk is full.
void writeRun(NativeFile& file, const char* bytes, uint32_t length)
{
    if (length > 0)
        file.write(bytes, length);
}
}

FileLogSink::FileLogSink(const std::string& path) : m_path(path)
{
}

void FileLogSink::log(const char* text, uint32_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int mode = FileOpenAppendNoLink;
    if (m_firstOpen)
    {
        m_firstOpen = false;
        mode = FileOpenWriteNoLink;
    }
    NativeFile file;
    if (!file.open(m_path.c_str(), mode, false))
        return;

    // Every line end ("\n", "\r" or "\r\n") becomes "\r\n"; a text without a
    // final line end leaves the line open for the next message.
    uint32_t segmentStart = 0;
    for (uint32_t i = 0; i < length; ++i)
    {
        char c = text[i];
        if (c == '\n' || c == '\r')
        {
            writeRun(file, text + segmentStart, i - segmentStart);
            writeRun(file, "\r\n", 2);
            if (c == '\r' && i + 1 < length && text[i + 1] == '\n')
                ++i;
            segmentStart = i + 1;
        }
        else if (i + 1 == length)
        {
            writeRun(file, text + segmentStart, length - segmentStart);
        }
    }
}

bool FileLogSink::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    NativeFile file;
    return file.open(m_path.c_str(), FileOpenWriteNoLink, false);
}
