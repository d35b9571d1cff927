#pragma once

#include <cstdint>

// Open modes of a file.
enum FileOpenMode : int
{
    FileOpenRead = 0,       // read an existing file
    FileOpenWrite = 1,      // create, or truncate an existing file
    FileOpenAppend = 2,     // open or create, positioned at the end
    FileOpenCreateNew = 3,  // as write, but fails at once when a file exists
    FileOpenWriteNoLink = 4,   // as write, refused when the path is a link
    FileOpenAppendNoLink = 5,  // as append, refused when the path is a link
};

// An open byte stream with a position. Deleting it closes it.
class File
{
public:
    virtual ~File() = default;
    virtual bool isOpen() const = 0;
    virtual bool isDiskFile() const = 0;
    // Bytes read, or -1.
    virtual int read(void* buffer, uint32_t bytes) = 0;
    // Bytes written, or -1.
    virtual int write(const void* buffer, uint32_t bytes) = 0;
    virtual bool seek(uint64_t position) = 0;
    virtual int64_t tell() const = 0;
    virtual uint64_t getSize() const = 0;
    virtual bool isEof() const = 0;
    // Seconds (as mktime gives them) of the last write; 0 when unknown.
    virtual int64_t getModificationTime() const = 0;
    virtual bool isMemoryFile() const = 0;
    virtual bool isBufferedFile() const = 0;
    virtual bool isAsync() const = 0;
};
