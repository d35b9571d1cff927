/*
 * Checks how the backend derives the stream format, the core's settings and the pass size from an
 * endpoint's mix format, its form factor and the requested speaker mode. Each case builds a fresh
 * fixture and sets up its virtual platform before init(), because the negotiation happens during
 * that call. The fields of core and backend are compared afterwards; where the platform's own
 * record is read, idle() comes first so that the output thread has settled. Failing starts are
 * checked together with the deinit() that follows them.
 */
#include "audio/core/BackendFixture.h"

#include <gtest/gtest.h>

using SoLoud::Core;

TEST(WasapiNegotiationTest, LayoutAndEncodingFollowTheEndpointAndTheRequest)
{
    const AudioStreamFormat pcm16Stereo = makeExtensibleAudioFormat(AudioSubFormat::Pcm, 16, 2, 48000, 0x3);
    const AudioStreamFormat float51 = makeExtensibleAudioFormat(AudioSubFormat::IeeeFloat, 32, 6, 48000, 0x3F);
    struct Case
    {
        const char* name;
        VirtualEndpointConfig endpoint;
        // Zero leaves the choice to the endpoint: the same headphones give SPEAKERS_HEADPHONES for
        // 0 but SPEAKERS_STEREO when stereo is requested.
        unsigned int speakerMode;   // requested
        unsigned int expectedMode;
        uint16_t expectedChannels;
        uint32_t expectedMask;
        // 0 means 32-bit float and 1 means 16-bit PCM, as the check with audioSampleType() below
        // spells out.
        unsigned int expectedSampleType;
    };
    VirtualEndpointConfig headphones = outputEndpoint("out");
    headphones.formFactor = kAudioFormFactorHeadphones;
    VirtualEndpointConfig plainPcm = acceptingEndpoint("out");
    plainPcm.mixFormat = makeAudioFormat(kAudioFormatPcm, 16, 2, 44100);
    VirtualEndpointConfig closest16 = outputEndpoint("out");
    closest16.policy = VirtualFormatPolicy::ProposeClosest;
    closest16.closest = pcm16Stereo;
    // A proposal outranks the request: the row using this endpoint asks for stereo and still
    // expects six channels.
    VirtualEndpointConfig closest51 = outputEndpoint("out");
    closest51.policy = VirtualFormatPolicy::ProposeClosest;
    closest51.closest = float51;
    VirtualEndpointConfig closestPlain = outputEndpoint("out");
    closestPlain.policy = VirtualFormatPolicy::ProposeClosest;
    closestPlain.closest = makeAudioFormat(kAudioFormatPcm, 16, 1, 48000);
    // The 5.1 and 7.1 rows expect side speakers although the endpoint reports none. 0x3F holds
    // back left and right (0x10, 0x20), while 0x60F is the front group 0xF plus side left and
    // right (0x200, 0x400). Eight channels keep the back pair too: 0x3F + 0x600 = 0x63F. Three
    // channels fall back to stereo with mask 0x3.
    const Case cases[] = {
        {"mono endpoint", outputEndpoint("out", 48000, 1, 0x4), 0, Core::SPEAKERS_MONO, 1, 0x4, 0},
        {"stereo on headphones", headphones, 0, Core::SPEAKERS_HEADPHONES, 2, 0x3, 0},
        {"stereo on headphones asked as stereo", headphones, Core::SPEAKERS_STEREO, Core::SPEAKERS_STEREO, 2, 0x3, 0},
        {"quadraphonic", outputEndpoint("out", 48000, 4, 0x33), 0, Core::SPEAKERS_QUAD, 4, 0x33, 0},
        {"5.1 reported with back speakers", outputEndpoint("out", 48000, 6, 0x3F), 0, Core::SPEAKERS_5_1, 6, 0x60F, 0},
        {"7.1 reported as eight fronts", outputEndpoint("out", 48000, 8, 0xFF), 0, Core::SPEAKERS_7_1, 8, 0x63F, 0},
        {"three channels", acceptingEndpoint("out", 48000, 3, 0x7), 0, Core::SPEAKERS_STEREO, 2, 0x3, 0},
        {"plain PCM mix format", plainPcm, 0, Core::SPEAKERS_STEREO, 2, 0x3, 0},
        {"5.1 asked of a stereo endpoint", acceptingEndpoint("out"), Core::SPEAKERS_5_1, Core::SPEAKERS_5_1, 6, 0x60F, 0},
        {"16-bit closest match", closest16, 0, Core::SPEAKERS_STEREO, 2, 0x3, 1},
        {"5.1 closest match", closest51, Core::SPEAKERS_STEREO, Core::SPEAKERS_5_1, 6, 0x60F, 0},
        {"plain mono closest match", closestPlain, 0, Core::SPEAKERS_MONO, 1, 0x4, 1},
    };
    for (const Case& c : cases)
    {
        BackendFixture fixture;
        fixture.platform->addEndpoint(c.endpoint);
        ASSERT_EQ(fixture.init(0, c.speakerMode), SoLoud::SO_NO_ERROR) << c.name;
        const SoLoud::WasapiBackend& backend = fixture.backend();
        EXPECT_EQ(fixture.core->mSpeakerMode, c.expectedMode) << c.name;
        EXPECT_EQ(fixture.core->mChannels, c.expectedChannels) << c.name;
        // Even a plain mix format or a plain proposal has to end up extensible, because only that
        // form carries a channel mask.
        EXPECT_EQ(backend.mStreamFormat.formatTag, kAudioFormatExtensible) << c.name;
        EXPECT_EQ(backend.mStreamFormat.channels, c.expectedChannels) << c.name;
        EXPECT_EQ(backend.mStreamFormat.channelMask, c.expectedMask) << c.name;
        EXPECT_EQ(backend.mOutputSampleType, c.expectedSampleType) << c.name;
        EXPECT_EQ(audioSampleType(backend.mStreamFormat),
                  c.expectedSampleType == 0 ? AudioSampleType::Float32 : AudioSampleType::Pcm16)
            << c.name;
        EXPECT_STREQ(fixture.core->mBackendString, "virtual") << c.name;
        ASSERT_TRUE(fixture.idle()) << c.name;
        EXPECT_EQ(fixture.platform->renderedFormat("out").channels, c.expectedChannels)
            << c.name << ": the stream carries the negotiated layout";
    }
}

TEST(WasapiNegotiationTest, EndpointsItCannotUseFailTheStart)
{
    VirtualEndpointConfig refusing = acceptingEndpoint("out");
    refusing.policy = VirtualFormatPolicy::Refuse;
    VirtualEndpointConfig otherTag = outputEndpoint("out");
    otherTag.mixFormat = makeAudioFormat(2, 4, 2, 44100);
    struct Case
    {
        const char* name;
        bool addEndpoint;
        VirtualEndpointConfig endpoint;
        // Count is no real call: it marks the rows where the endpoint itself, or its absence,
        // makes the start fail.
        VirtualAudioCall failing;
    };
    const Case cases[] = {
        {"refused format", true, refusing, VirtualAudioCall::Count},
        {"mix format of another encoding", true, otherTag, VirtualAudioCall::Count},
        {"no endpoint", false, outputEndpoint("out"), VirtualAudioCall::Count},
        {"endpoint that cannot be opened", true, outputEndpoint("out"), VirtualAudioCall::Activate},
        {"mix format unreadable", true, outputEndpoint("out"), VirtualAudioCall::MixFormat},
        {"initialisation refused", true, outputEndpoint("out"), VirtualAudioCall::Initialize},
        {"no buffer size", true, outputEndpoint("out"), VirtualAudioCall::BufferSize},
        {"no device period", true, outputEndpoint("out"), VirtualAudioCall::DevicePeriod},
        {"event not taken", true, outputEndpoint("out"), VirtualAudioCall::SetEventHandle},
    };
    for (const Case& c : cases)
    {
        BackendFixture fixture;
        if (c.addEndpoint)
            fixture.platform->addEndpoint(c.endpoint);
        // Armed before init(), so that the single failure hits the start.
        if (c.failing != VirtualAudioCall::Count)
            fixture.platform->failOnce(c.failing);
        EXPECT_EQ(fixture.init(), SoLoud::UNKNOWN_ERROR) << c.name;
        // deinit() has to cope with whatever the failing step left behind, which differs from row
        // to row.
        fixture.core->deinit();
        EXPECT_EQ(fixture.core->mBackendData, nullptr) << c.name << ": the core's deinit cleans up";
    }
}

TEST(WasapiNegotiationTest, PassSizeAndBufferDurationFollowTheRate)
{
    struct Case
    {
        uint32_t rate;
        unsigned int framesPerPass;
        int64_t bufferDuration;
    };
    // A pass lasts 20 ms: 44100 / 50 = 882 and 48000 / 50 = 960 frames. The durations equal 4096
    // frames in units of 100 ns, rounded up: 4096 / 48000 s is 853333.3 units, hence 853334.
    // Rounding down would ask for slightly less than 4096 frames. Four whole passes fit, since
    // 4096 / 960 is about 4.27.
    for (const Case& c : {Case{44100, 882, 928799}, Case{48000, 960, 853334}})
    {
        BackendFixture fixture;
        fixture.platform->addEndpoint(outputEndpoint("out", c.rate));
        ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
        EXPECT_EQ(fixture.backend().mFramesPerPass, c.framesPerPass) << c.rate;
        EXPECT_EQ(fixture.backend().mBufferDuration, c.bufferDuration) << c.rate;
        EXPECT_EQ(fixture.backend().mPassesPerBuffer, 4u) << c.rate;
        EXPECT_EQ(fixture.core->mSamplerate, c.rate);
        EXPECT_EQ(fixture.core->mBufferSize, c.framesPerPass) << "the core mixes one pass at a time";
        ASSERT_TRUE(fixture.idle());
        EXPECT_EQ(fixture.platform->queuedFrames("out"), c.framesPerPass) << "the first pass fills one pass";
    }

    // A buffer too small for two passes is cut in halves.
    BackendFixture fixture;
    VirtualEndpointConfig small = outputEndpoint("out");
    // Two passes of 960 frames would need 1920, so the pass shrinks to 1500 / 2 = 750.
    small.bufferFrames = 1500;
    fixture.platform->addEndpoint(small);
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    EXPECT_EQ(fixture.backend().mFramesPerPass, 750u);
    EXPECT_EQ(fixture.backend().mPassesPerBuffer, 2u);
}
