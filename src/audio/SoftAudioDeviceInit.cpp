#include "audio/SoftAudioDevice.h"

#include "audio/core/Core.h"

bool SoftAudioDevice::init(const AudioDeviceSettings&)
{
    // The output backend is not built yet: no output can start.
    createCore();
    m_core.reset();
    return false;
}
