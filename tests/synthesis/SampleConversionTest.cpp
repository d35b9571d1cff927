/*
 * Checks the conversion of 8-bit and 16-bit PCM to float against the plain per-sample formula,
 * with exact equality and over the whole input range. Output buffers are longer than the input and
 * prefilled with 9.0, a value no conversion yields, so a write past the count shows up.
 */
#include "synthesis/SampleConversion.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SampleConversionTest, Pcm16EqualsTheScalarFormulaForEveryValue)
{
    // Every int16 value once, at every offset of a vector block and in the tail.
    std::vector<int16_t> in(65536);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<int16_t>(static_cast<int>(i) - 32768);
    std::vector<float> out(in.size() + 3, 9.0f);
    convertPcm16ToFloat(out.data(), in.data(), static_cast<uint32_t>(in.size()));
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], static_cast<float>(in[i]) / 32768.0f) << "input " << in[i];
    EXPECT_EQ(out[in.size()], 9.0f) << "wrote past count";
}

TEST(SampleConversionTest, Pcm8EqualsTheScalarFormulaForEveryValue)
{
    // The 773 inputs wrap at 256, so the full byte range passes three times and values 0 to 4
    // follow as a remainder.
    std::vector<uint8_t> in(256 * 3 + 5);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i);
    std::vector<float> out(in.size() + 1, 9.0f);
    convertPcm8ToFloat(out.data(), in.data(), static_cast<uint32_t>(in.size()));
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], (static_cast<float>(in[i]) - 128.0f) / 128.0f) << "input " << int(in[i]);
    EXPECT_EQ(out[in.size()], 9.0f) << "wrote past count";
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[128], 0.0f);
}

TEST(SampleConversionTest, ShortRunsUseOnlyTheTail)
{
    // -16384 / 32768 is exactly -0.5. With a count of 0 the output must be the lone 9.0.
    for (uint32_t count : {0u, 1u, 15u, 17u})
    {
        std::vector<int16_t> in(count, -16384);
        std::vector<float> out(count + 1, 9.0f);
        convertPcm16ToFloat(out.data(), in.data(), count);
        EXPECT_EQ(out, [&] {
            std::vector<float> expected(count, -0.5f);
            expected.push_back(9.0f);
            return expected;
        }()) << count;
    }
}
