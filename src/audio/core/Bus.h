#pragma once

#include "audio/core/AlignedFloatBuffer.h"
#include "audio/core/AudioSource.h"
#include "audio/core/CoreTypes.h"

namespace SoLoud
{
class Bus;

// A bus's voice: mixes every voice whose bus handle is its own handle. It never ends,
// is never stolen and keeps ticking while inaudible.
class BusInstance : public AudioSourceInstance
{
public:
    explicit BusInstance(Bus* aParent);
    ~BusInstance() override;
    unsigned int getAudio(float* aBuffer, unsigned int aSamplesToRead, unsigned int aBufferSize) override;
    bool hasEnded() override;

    Bus* mParent;
    AlignedFloatBuffer mScratch;  // the mixed voices' working area
};

// A sub-mix: sources played through it are mixed into its voice, which plays on the core.
class Bus : public AudioSource
{
public:
    Bus();
    ~Bus() override;
    // Replaces a playing bus's voice filter too.
    void setFilter(unsigned int aFilterId, Filter* aFilter) override;
    // A second instance stops the bus's previous voice first.
    AudioSourceInstance* createInstance() override;
    // Makes aInstance the bus's voice, stopping a previous one; for buses whose voice
    // mixes in a way of its own.
    BusInstance* replaceInstance(BusInstance* aInstance);

    // Starts aSound on this bus (pan 0): its handle, or 0 while the bus is not playing.
    handle play(AudioSource& aSound, float aVolume = -1.0f, float aRelativeSpeed = -1.0f, bool aPaused = false);
    handle play3d(AudioSource& aSound, float aPosX, float aPosY, float aPosZ, float aVelX = 0.0f, float aVelY = 0.0f,
                  float aVelZ = 0.0f, float aVolume = -1.0f, float aRelativeSpeed = -1.0f);
    // The bus's own voice handle, 0 while it is not playing.
    handle findBusHandle();

    BusInstance* mInstance = nullptr;
    handle mChannelHandle = 0;
};
}
