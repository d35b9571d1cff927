/*
 * Exercises a file held in a memory array through seeking, reading, writing and its size queries.
 * Reads and writes share one position, so the preceding seek or transfer decides where the next
 * one starts. The tests with data pass an array from makeArray together with its length and do not
 * delete it themselves.
 */
#include "base/io/MemoryBufferedFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The array has no terminating zero, so its length must be passed on separately.
uint8_t* makeArray(const std::string& bytes)
{
    uint8_t* array = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), array);
    return array;
}

// Reads from the start for getSize bytes, whatever the current position is.
std::string contents(const MemoryBufferedFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.getData()), static_cast<size_t>(file.getSize()));
}
}

TEST(MemoryBufferedFileTest, WritePastTheEndGrowsToExactlyTheNeededSize)
{
    MemoryBufferedFile file(makeArray("abcd"), 4);
    ASSERT_TRUE(file.seek(2));
    // Writing 10 bytes at position 2 needs 2 + 10 = 12. The capacity becomes exactly that, with no
    // reserve, and "cd" is overwritten on the way.
    EXPECT_EQ(file.write("0123456789", 10), 10);
    EXPECT_EQ(file.getCapacity(), 12u);
    EXPECT_EQ(file.getSize(), 12u);
    EXPECT_EQ(file.tell(), 12);
    EXPECT_EQ(contents(file), "ab0123456789");
}

TEST(MemoryBufferedFileTest, WriteInsideTheDataOverwritesWithoutGrowing)
{
    MemoryBufferedFile file(makeArray("abcdef"), 6);
    file.seek(1);
    EXPECT_EQ(file.write("XY", 2), 2);
    EXPECT_EQ(file.getCapacity(), 6u);
    EXPECT_EQ(file.getSize(), 6u);
    EXPECT_EQ(contents(file), "aXYdef");
}

TEST(MemoryBufferedFileTest, SeekNeverPassesTheEndSoWritesLeaveNoGap)
{
    MemoryBufferedFile file(makeArray("abcd"), 4);
    // The seek succeeds but stops at 4, the end of the data, so "ef" lands directly behind "abcd".
    EXPECT_TRUE(file.seek(100));
    EXPECT_EQ(file.tell(), 4);
    EXPECT_TRUE(file.isEof());
    file.write("ef", 2);
    EXPECT_EQ(contents(file), "abcdef");
}

TEST(MemoryBufferedFileTest, ReadsUpToTheEnd)
{
    MemoryBufferedFile file(makeArray("abcdef"), 6);
    char buffer[8] = {};
    file.seek(2);
    EXPECT_EQ(file.read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "cde");
    EXPECT_FALSE(file.isEof());
    // After the first read the position is 5 of 6, so a request for 8 yields the one byte left.
    // The next read gives 0, not an error.
    EXPECT_EQ(file.read(buffer, 8), 1);
    EXPECT_EQ(buffer[0], 'f');
    EXPECT_TRUE(file.isEof());
    EXPECT_EQ(file.read(buffer, 8), 0);
}

TEST(MemoryBufferedFileTest, WithoutDataNothingWorks)
{
    MemoryBufferedFile file(nullptr, 0);
    char byte = 0;
    EXPECT_FALSE(file.isOpen());
    // Without an array the answer is -1, which differs from the 0 given at the end of existing
    // data.
    EXPECT_EQ(file.read(&byte, 1), -1);
    EXPECT_EQ(file.write(&byte, 1), -1);
    EXPECT_EQ(file.tell(), 0);
    EXPECT_TRUE(file.isMemoryFile());
    EXPECT_FALSE(file.isDiskFile());
}

// 0x80000000 is 2147483648, one above the largest int. A refused call leaves size and position as
// they were.
TEST(MemoryBufferedFileTest, CountsTheResultCannotHoldAreRefused)
{
    MemoryBufferedFile file(makeArray("abcd"), 4);
    char buffer[4];
    // Refused before anything is copied: the answer could not say how much was moved.
    EXPECT_EQ(file.write(buffer, 0x80000000u), -1);
    EXPECT_EQ(file.read(buffer, 0x80000000u), -1);
    EXPECT_EQ(file.getSize(), 4u);
    EXPECT_EQ(file.tell(), 0);
}
