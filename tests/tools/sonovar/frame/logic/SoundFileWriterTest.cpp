/*
 * Tests the function that puts one sound on disk, by reading the file back byte by byte. Raw
 * samples get a 44-byte header in front, while Ogg data and data that already starts with RIFF are
 * written unchanged. Bad input and unusable paths have to return false, log a reason and leave
 * existing files as they were.
 */
#include "sonovar/frame/logic/SoundFileWriter.h"
#include "support/CapturedLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Reads a little-endian number from its highest byte down, whatever the host's byte order. The
// cast to uint8_t keeps a char of 0x80 or more from being sign-extended into the upper bits. The
// caller makes sure four bytes are there.
uint32_t u32At(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

uint16_t u16At(const std::string& bytes, size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

// A ramp of n samples from -n to n - 2 in steps of 2.
std::vector<int16_t> ramp(int n)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < n; ++i)
        samples.push_back(static_cast<int16_t>(2 * i - n));
    return samples;
}
}

TEST(SoundFileWriterTest, RawSamplesGetAMonoPcmHeader)
{
    TempDir dir;
    const std::string path = dir.file("car_acc_ramp.wav");
    const std::vector<int16_t> samples = ramp(1000);
    ASSERT_TRUE(writeSoundFile(false, samples.data(), 1000, 2000, path));

    const std::string bytes = readFileBytes(path);
    ASSERT_EQ(bytes.size(), 2044u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 2044 - 8 = 2036.
    EXPECT_EQ(u32At(bytes, 4), 2036u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32At(bytes, 16), 16u);
    EXPECT_EQ(u16At(bytes, 20), 1u) << "PCM";
    EXPECT_EQ(u16At(bytes, 22), 1u) << "mono";
    EXPECT_EQ(u32At(bytes, 24), 44100u);
    // Bytes per second: 44100 samples * 1 channel * 2 bytes = 88200. The next two fields are the 2
    // bytes per frame and 16 bits per sample.
    EXPECT_EQ(u32At(bytes, 28), 88200u);
    EXPECT_EQ(u16At(bytes, 32), 2u);
    EXPECT_EQ(u16At(bytes, 34), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(u32At(bytes, 40), 2000u);
    EXPECT_EQ(std::memcmp(bytes.data() + 44, samples.data(), 2000), 0) << "the samples, little-endian";
}

TEST(SoundFileWriterTest, OggDataAndWholeWavImagesAreWrittenAsTheyAre)
{
    TempDir dir;
    // The tests need just the leading tag to be right; the rest is filler. The WAV image is 64
    // bytes for 30 samples, and a second header in front of it would make the comparison fail.
    const std::string ogg = "OggS" + std::string(200, '\x01');
    const std::string wav = "RIFF" + std::string(60, '\x02');
    const struct
    {
        const char* name;
        bool isOgg;
        const std::string& data;
        uint32_t samples;
    } cases[] = {{"car_start.ogg", true, ogg, 5000}, {"car_stop.wav", false, wav, 30}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // Replaces what was there, whole.
        writeFileBytes(path, std::string(1000, 'x'));
        // The old file's 1000 bytes are more than either sound has, 204 and 64, so a tail left
        // over from it would show.
        ASSERT_TRUE(writeSoundFile(c.isOgg, c.data.data(), c.samples, static_cast<uint32_t>(c.data.size()), path));
        EXPECT_EQ(readFileBytes(path), c.data);
    }
}

TEST(SoundFileWriterTest, AFileThatCannotBeWrittenIsReportedAndLeftAlone)
{
    TempDir dir;
    const std::vector<int16_t> samples = ramp(10);
    writeFileBytes(dir.file("notAFolder"), "in the way");
    writeFileBytes(dir.file("old.wav"), "old sound");
    // The last two cases aim at an existing file: data that is null or too short has to be refused
    // before old.wav is touched. Ten 16-bit samples need 20 bytes, so 19 is one short.
    const struct
    {
        const char* name;
        std::string path;
        const void* data;
        uint32_t samples;
        uint32_t bytes;
    } cases[] = {
        {"missing folder", dir.file("missing/car_start.wav"), samples.data(), 10, 20},
        {"a file for a folder", dir.file("notAFolder/car_start.wav"), samples.data(), 10, 20},
        {"no data", dir.file("old.wav"), nullptr, 10, 20},
        {"more samples than bytes", dir.file("old.wav"), samples.data(), 10, 19},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        EXPECT_FALSE(writeSoundFile(false, c.data, c.samples, c.bytes, c.path));
        EXPECT_NE(log.errors, "") << "the reason is logged";
    }
    // A missing folder is a failure; the writer does not create it.
    EXPECT_FALSE(pathExists(dir.file("missing")));
    EXPECT_EQ(readFileBytes(dir.file("notAFolder")), "in the way");
    EXPECT_EQ(readFileBytes(dir.file("old.wav")), "old sound");
}
