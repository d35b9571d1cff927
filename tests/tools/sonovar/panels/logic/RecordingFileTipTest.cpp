#include "sonovar/panels/logic/RecordingFileTip.h"
#include "synthesis/RecordingLoader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The tooltip names the limit the loader applies, in seconds and in samples.
TEST(RecordingFileTipTest, NamesTheLoadersLongestRecording)
{
    char limit[64];
    std::snprintf(limit, sizeof limit, "maximum duration of %.2f s (%u samples).",
                  static_cast<double>(kMaxRecordingFrames) / kRecordingSampleRate,
                  static_cast<unsigned>(kMaxRecordingFrames));
    const std::string tip = kRecordingFileTooltip;
    EXPECT_EQ(tip, std::string("Sound file format supported: WAV 16bit mono, OGG mono @44.1kHz, ") + limit);
}
