#pragma once

#include "audio/core/CoreTypes.h"

namespace SoLoud
{
class AudioCollider;
class AudioAttenuator;

// Positional values of one voice slot, kept by the core.
class AudioSourceInstance3dData
{
public:
    float m3dPosition[3] = {0.0f, 0.0f, 0.0f};
    float m3dVelocity[3] = {0.0f, 0.0f, 0.0f};
    float m3dMinDistance = 1.0f;
    float m3dMaxDistance = 1000000.0f;
    float m3dAttenuationRolloff = 1.0f;
    unsigned int m3dAttenuationModel = 0;
    float m3dDopplerFactor = 1.0f;
    AudioCollider* mCollider = nullptr;
    AudioAttenuator* mAttenuator = nullptr;
    int mColliderData = 0;
    float mDopplerValue = 1.0f;
    float m3dVolume = 1.0f;
    float mChannelVolume[MAX_CHANNELS] = {};
    unsigned int mFlags = 0;  // the voice's flags when the 3D values were last computed
    handle mHandle = 0;       // the voice started by play3d in this slot
};
}
