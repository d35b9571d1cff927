/*
 * Starts the device on a WASAPI output and logs what came up. Requested values are narrowed to
 * those passed on, the backend starts on a fresh core, and finishInit then reads back the format
 * the output really has. After a failure there is no core, so the device behaves as it did before
 * init.
 */
#include "audio/SoftAudioDevice.h"

#include "audio/core/Core.h"
#include "audio/core/WasapiBackend.h"
#include "base/Logger.h"

namespace
{
constexpr unsigned int kRequestedBufferFrames = 4096;

const char* speakerModeText(uint32_t mode)
{
    switch (mode)
    {
    case SpeakerModeMono: return "Mono";
    case SpeakerModeStereo: return "Stereo";
    case SpeakerModeStereoHeadphones: return "Stereo Headphones";
    case SpeakerModeQuadraphonic: return "Quadraphonic";
    case SpeakerModeSurround51: return "5.1 Surround";
    case SpeakerModeSurround71: return "7.1 Surround";
    default: return "Default";
    }
}
}

bool SoftAudioDevice::init(const AudioDeviceSettings& settings)
{
    // A mode outside mono to 7.1 is passed on as 0.
    const uint32_t channelRequest =
        settings.speakerMode >= SpeakerModeMono && settings.speakerMode <= SpeakerModeSurround71 ? settings.speakerMode
                                                                                                : 0;
    const uint32_t usage = settings.usage == 1 || settings.usage == 2 ? settings.usage : 0;
    // The core and its mutex must exist before the backend starts, because the output thread may
    // lock that mutex at once.
    createCore();
    if (SoLoud::initWasapi(m_core.get(), settings.sampleRate, kRequestedBufferFrames, channelRequest, usage) !=
        SoLoud::SO_NO_ERROR)
    {
        // The core's deinit releases whatever the backend had made; the core goes too, so
        // deleting the device afterwards has nothing left to stop.
        m_core->deinit();
        m_core.reset();
        return false;
    }
    // Only after the backend has succeeded are the core's rate and speaker mode settled; the log
    // below prints these and not the requested ones.
    finishInit();

    if (settings.usage == 0)
    {
        Logger& logger = *Logger::instance();
        // The backend may have left no name, and a null pointer must not reach %s.
        const char* backend = m_core->mBackendString != nullptr ? m_core->mBackendString : "Default";
        logger.log("Audio System\n");
        logger.log("  Driver: SoftMixer %s %s\n", backend, speakerModeText(m_speakerMode));
        logger.log("  Version: %d.%d\n", 2018, 11);
        logger.log("  Frequency: %u\n", m_sampleRate);
        logger.log("  Max. active sources: %u\n", kMaxActiveVoices);
    }
    return true;
}
