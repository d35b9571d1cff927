/*
 * Tests microphone recording through the mixer core on a virtual audio platform: listing the
 * endpoints, opening and closing them, and converting captured packets to the requested rate and
 * sample type. A fixture registers the endpoints, init() fills the core's array of device records,
 * and openRecordingDevice() turns an array index into the id that readRecording() takes. Because
 * the array is rebuilt when the endpoints change, an index can come to mean another device while
 * the id stays with its endpoint.
 */
#include "audio/core/BackendFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
VirtualEndpointConfig captureEndpoint(const std::string& id, AudioStreamFormat format)
{
    VirtualEndpointConfig config;
    config.id = id;
    config.name = "Microphone " + id;
    config.flow = AudioFlow::Capture;
    config.formFactor = kAudioFormFactorMicrophone;
    config.mixFormat = format;
    // Like a shared-mode device: only its own format, proposed for anything else.
    config.policy = VirtualFormatPolicy::ProposeClosest;
    return config;
}

VirtualEndpointConfig floatMic(const std::string& id, uint32_t rate = 48000)
{
    return captureEndpoint(id, makeAudioFormat(kAudioFormatIeeeFloat, 32, 1, rate));
}

// Recomputes the hash expected in a record: start at 5381, then multiply by 33 and add each byte,
// wrapping at 64 bits. "a" gives 5381 * 33 + 97 = 177670. Reading the bytes as unsigned keeps
// those above 127 from being subtracted.
uint64_t idHash(const std::string& id)
{
    uint64_t hash = 5381;
    for (unsigned char c : id)
        hash = hash * 33 + c;
    return hash;
}

// A fixture with one output and the given capture endpoints, started.
struct CaptureFixture : BackendFixture
{
    // This only registers the endpoints. The tests call init() themselves, so they can still
    // change the platform first, for instance its default endpoint.
    explicit CaptureFixture(const std::vector<VirtualEndpointConfig>& mics)
    {
        platform->addEndpoint(outputEndpoint("out"));
        for (const VirtualEndpointConfig& mic : mics)
            platform->addEndpoint(mic);
    }

    // The reference is to a place in the array and not to a device. After a new enumeration it may
    // show another endpoint, so values to compare later must be copied out.
    const SoLoud::CaptureDevice& record(unsigned int index) const { return core->mCaptureDevice[index]; }
    const SoLoud::WasapiCapture* capture(unsigned int index) const
    {
        return static_cast<const SoLoud::WasapiCapture*>(core->mCaptureDevice[index].mBackendData);
    }
    std::string name(unsigned int index) const { return core->mCaptureDevice[index].mName; }
};
}

TEST(WasapiCaptureTest, EnumerationKeepsOneRecordPerEndpointAndAtMostEight)
{
    VirtualEndpointConfig twice = floatMic("usb");
    twice.listings = 2;
    CaptureFixture fixture({twice, floatMic("line", 44100)});
    // The default is set to the second endpoint before init(), so index 1 can't be mistaken for a
    // fallback to the first.
    fixture.platform->setDefaultEndpoint(AudioFlow::Capture, "line");
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    ASSERT_EQ(fixture.core->mCaptureDeviceCount, 2u) << "an endpoint listed twice keeps one record";
    EXPECT_EQ(fixture.name(0), "Microphone usb");
    EXPECT_EQ(fixture.name(1), "Microphone line");
    EXPECT_EQ(fixture.record(0).mIdHash, idHash("usb"));
    EXPECT_EQ(fixture.record(1).mNativeSampleRate, 44100u);
    EXPECT_NE(fixture.record(0).mDeviceId, fixture.record(1).mDeviceId);
    EXPECT_EQ(fixture.core->mDefaultCaptureDevice, 1) << "the default is found by its id hash";
    EXPECT_EQ(fixture.capture(0)->mDeviceSampleFormat, 0u);

    std::vector<VirtualEndpointConfig> many;
    // One endpoint more than the array takes. The first eight stay in listing order, mic0 to mic7,
    // and without a chosen default the first becomes it.
    for (int i = 0; i < 9; ++i)
        many.push_back(floatMic("mic" + std::to_string(i)));
    CaptureFixture crowded(many);
    ASSERT_EQ(crowded.init(), SoLoud::SO_NO_ERROR);
    EXPECT_EQ(crowded.core->mCaptureDeviceCount, 8u) << "a ninth endpoint is ignored";
    EXPECT_EQ(crowded.name(7), "Microphone mic7");
    EXPECT_EQ(crowded.core->mDefaultCaptureDevice, 0);
}

// Enumerating again drops vanished endpoints, moves the others up and appends new ones. A device
// keeps its mDeviceId even when its index changes, as b does from 1 to 0.
TEST(WasapiCaptureTest, ReEnumerationFollowsTheListAndKeepsIdentities)
{
    CaptureFixture fixture({floatMic("a"), floatMic("b"), floatMic("c")});
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    const unsigned int idOfB = fixture.record(1).mDeviceId;
    const unsigned int idOfC = fixture.record(2).mDeviceId;
    fixture.platform->removeEndpoint("a");
    fixture.platform->addEndpoint(floatMic("d"));
    EXPECT_EQ(SoLoud::enumerateCaptureDevices(fixture.core.get()), SoLoud::SO_NO_ERROR);
    ASSERT_EQ(fixture.core->mCaptureDeviceCount, 3u);
    EXPECT_EQ(fixture.name(0), "Microphone b");
    EXPECT_EQ(fixture.record(0).mDeviceId, idOfB);
    EXPECT_EQ(fixture.name(1), "Microphone c");
    EXPECT_EQ(fixture.record(1).mDeviceId, idOfC);
    EXPECT_EQ(fixture.name(2), "Microphone d");
    EXPECT_EQ(fixture.core->mDefaultCaptureDevice, 0) << "the default gave way to the first endpoint";

    // The next stream activation would fail. Since the three endpoints all survive the
    // enumeration, it can't have depended on activating one of them again.
    fixture.platform->failOnce(VirtualAudioCall::Activate);
    SoLoud::enumerateCaptureDevices(fixture.core.get());
    EXPECT_EQ(fixture.core->mCaptureDeviceCount, 3u) << "known endpoints need no new stream";
    fixture.platform->removeEndpoint("b");
    fixture.platform->removeEndpoint("c");
    fixture.platform->removeEndpoint("d");
    SoLoud::enumerateCaptureDevices(fixture.core.get());
    EXPECT_EQ(fixture.core->mCaptureDeviceCount, 0u);
    // With no endpoint left there is no index to point to, so the default becomes -1.
    EXPECT_EQ(fixture.core->mDefaultCaptureDevice, -1);
    EXPECT_EQ(fixture.record(0).mBackendData, nullptr) << "records beyond the count are cleared";
}

// Opening a device that is already open is an error that also closes it, so the caller loses the
// first recording but a third attempt succeeds.
TEST(WasapiCaptureTest, OpeningAnOpenDeviceClosesItAndFails)
{
    CaptureFixture fixture({floatMic("mic")});
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    unsigned int id = 0;
    EXPECT_EQ(fixture.core->openRecordingDevice(0, 1, 16000, &id), SoLoud::SO_NO_ERROR);
    EXPECT_EQ(id, fixture.record(0).mDeviceId);
    EXPECT_EQ(fixture.record(0).mBackendSampleRate, 48000u) << "the endpoint proposed its own rate";
    // 480 frames are 10 ms at the endpoint's 48000 Hz. The requested 16000 Hz plays no part in the
    // backend's own rate or buffer.
    EXPECT_EQ(fixture.record(0).mBackendBufferLength, 480u);
    EXPECT_EQ(fixture.core->openRecordingDevice(0, 1, 16000, &id), SoLoud::UNKNOWN_ERROR);
    EXPECT_FALSE(fixture.capture(0)->mClient) << "closed";
    EXPECT_EQ(fixture.core->openRecordingDevice(0, 1, 16000, &id), SoLoud::SO_NO_ERROR);
    fixture.core->mBackendCloseRecordingFunc(fixture.core.get(), &fixture.core->mCaptureDevice[0]);
    EXPECT_FALSE(fixture.capture(0)->mClient);

    // The list isn't enumerated again, so the record at index 0 is still there and the failure
    // comes from the platform when the device is opened.
    fixture.platform->removeEndpoint("mic");
    EXPECT_EQ(fixture.core->openRecordingDevice(0, 1, 16000, &id), static_cast<SoLoud::result>(kAudioPlatformNotFound))
        << "an endpoint that is gone gives the platform's code";
}

TEST(WasapiCaptureTest, ReadsEachPacketFormatAtAnotherRate)
{
    struct Case
    {
        const char* name;
        AudioStreamFormat format;
    };
    const Case cases[] = {
        {"float mono", makeAudioFormat(kAudioFormatIeeeFloat, 32, 1, 48000)},
        {"16-bit stereo", makeAudioFormat(kAudioFormatPcm, 16, 2, 44100)},
        {"32-bit mono", makeExtensibleAudioFormat(AudioSubFormat::Pcm, 32, 1, 32000, 0x4)},
    };
    for (const Case& c : cases)
    {
        CaptureFixture fixture({captureEndpoint("mic", c.format)});
        ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR) << c.name;
        unsigned int id = 0;
        // Asking for half the endpoint's rate makes each output step exactly two input frames, so
        // the expected values need no interpolation. The flag 1 selects float output.
        ASSERT_EQ(fixture.core->openRecordingDevice(0, 1, c.format.samplesPerSec / 2, &id), SoLoud::SO_NO_ERROR)
            << c.name;

        // A ramp on the first channel (the second carries noise that must not leak in),
        // in packets of 300 frames with a silent one among them.
        const unsigned int frames = 1500;
        // Collects the first channel as the reader should see it, including the zeros of the
        // silent packet, to be compared by input frame index.
        std::vector<float> expectedInput;
        const AudioSampleType type = audioSampleType(c.format);
        for (unsigned int start = 0; start < frames; start += 300)
        {
            if (start == 600)
            {
                fixture.platform->feedCaptureSilence("mic", 300);
                expectedInput.insert(expectedInput.end(), 300, 0.0f);
                continue;
            }
            std::vector<uint8_t> packet(300u * c.format.blockAlign);
            for (unsigned int i = 0; i < 300; ++i)
            {
                // Climbs from -0.5 at frame 0 to 0.2495 at frame 1499, so each input frame has its
                // own value and a shift by one frame would show.
                const double value = (start + i) / 2000.0 - 0.5;
                for (unsigned int channel = 0; channel < c.format.channels; ++channel)
                {
                    // Samples are interleaved: frame offset plus channel offset in bytes. In
                    // 16-bit stereo, frame 3 of channel 1 is at 3 * 4 + 1 * 2 = 14.
                    uint8_t* at = packet.data() + i * c.format.blockAlign + channel * c.format.bitsPerSample / 8;
                    const double sample = channel == 0 ? value : 0.9;
                    if (type == AudioSampleType::Float32)
                    {
                        const float f = static_cast<float>(sample);
                        std::memcpy(at, &f, 4);
                    }
                    else if (type == AudioSampleType::Pcm16)
                    {
                        const int16_t s = static_cast<int16_t>(sample * 32767);
                        std::memcpy(at, &s, 2);
                    }
                    else
                    {
                        const int32_t s = static_cast<int32_t>(sample * 2147483647.0);
                        std::memcpy(at, &s, 4);
                    }
                }
                // Integer formats cut the value to a whole step, and the expectation must do the
                // same. In 16 bits -0.5 becomes -16383, which reads back as -0.499985; that
                // differs from -0.5 by 1.5e-5, more than the 1e-6 allowed below.
                double stored = value;
                if (type == AudioSampleType::Pcm16)
                    stored = static_cast<int16_t>(value * 32767) / 32767.0;
                else if (type == AudioSampleType::Pcm32)
                    stored = static_cast<int32_t>(value * 2147483647.0) / 2147483647.0;
                expectedInput.push_back(static_cast<float>(stored));
            }
            fixture.platform->feedCapture("mic", packet.data(), packet.size(), 300);
        }

        // Half the rate: output k is input 2k, drawn from the sample before it.
        std::vector<float> output(700, 99.0f);
        // The buffer was filled with 99, a value outside the signal, so a sample counted as read
        // but never written would be noticed.
        ASSERT_EQ(fixture.core->readRecording(id, output.data(), 700), 700) << c.name;
        EXPECT_EQ(output[0], 0.0f) << c.name;
        // Output 1 is input 1 and output 699 is input 1397. Output 0 has no input before it and is
        // therefore silent.
        for (unsigned int k = 1; k < 700; ++k)
            ASSERT_NEAR(output[k], expectedInput[2 * k - 1], 1e-6) << c.name << " at " << k;
        std::vector<float> rest(100);
        // 1500 input frames make 750 at half the rate, and 700 have been read. The read returns
        // the 50 that remain and doesn't wait for the full 100.
        EXPECT_EQ(fixture.core->readRecording(id, rest.data(), 100), 50) << c.name << ": what the packets still hold";
    }
}

TEST(WasapiCaptureTest, SixteenBitOutputClampsAndTheFirstReadStartsFromSilence)
{
    CaptureFixture fixture({captureEndpoint("mic", makeAudioFormat(kAudioFormatIeeeFloat, 32, 1, 16000))});
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    unsigned int id = 0;
    // The flag 0 selects 16-bit output. The rate equals the endpoint's, so the conversion only
    // delays the signal by one frame.
    ASSERT_EQ(fixture.core->openRecordingDevice(0, 0, 16000, &id), SoLoud::SO_NO_ERROR);
    int16_t output[8] = {};
    // An open device without data returns 0, which callers must tell apart from the -1 of a failed
    // one.
    EXPECT_EQ(fixture.core->readRecording(id, output, 4), 0) << "nothing captured yet";
    const float packet[] = {1.0f, 1.5f, -1.5f, 0.5f};
    fixture.platform->feedCapture("mic", packet, sizeof(packet), 4);
    // With the delay of one frame the four outputs are silence, 1.0, 1.5 and -1.5. The packet's
    // last sample, 0.5, would only come out in a later read.
    ASSERT_EQ(fixture.core->readRecording(id, output, 4), 4);
    EXPECT_EQ(output[0], 0) << "no sample before the first";
    EXPECT_EQ(output[1], 32767);
    EXPECT_EQ(output[2], 32767) << "above full scale clamps";
    EXPECT_EQ(output[3], -32768);
}

// A platform error while reading closes the device and marks it as not present, so later reads
// fail too, although the platform's error was injected only once.
TEST(WasapiCaptureTest, AFailedReadMarksTheDeviceAbsent)
{
    CaptureFixture fixture({floatMic("mic")});
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    unsigned int id = 0;
    ASSERT_EQ(fixture.core->openRecordingDevice(0, 1, 48000, &id), SoLoud::SO_NO_ERROR);
    float output[16];
    fixture.platform->failOnce(VirtualAudioCall::GetPacket);
    EXPECT_EQ(fixture.core->readRecording(id, output, 16), -1);
    EXPECT_FALSE(fixture.capture(0)->mPresent);
    EXPECT_FALSE(fixture.capture(0)->mClient);
    EXPECT_EQ(fixture.core->readRecording(id, output, 16), -1) << "a closed device reads nothing";

    CaptureFixture closed({floatMic("mic")});
    ASSERT_EQ(closed.init(), SoLoud::SO_NO_ERROR);
    float buffer[4];
    // The device was never opened, so there is no id to give readRecording(). The backend function
    // is called with the record itself, and it too returns -1 and clears mPresent.
    EXPECT_EQ(SoLoud::readCaptureDevice(closed.core.get(), &closed.core->mCaptureDevice[0], buffer, 4), -1)
        << "reading a device never opened";
    EXPECT_FALSE(closed.capture(0)->mPresent);
}
