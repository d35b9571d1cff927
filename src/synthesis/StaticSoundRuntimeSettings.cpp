/*
 * Copies a static sound's settings along with its sample buffers and prints them to the log; copy
 * assignment builds on the copy constructor.
 */
#include "synthesis/StaticSoundRuntimeSettings.h"

#include "base/Logger.h"
#include "synthesis/OwnedBuffer.h"
#include "synthesis/RuntimeSettingsFormat.h"

// Both buffers take their length from other.bytes, as this object's own bytes may not be
// initialised yet.
StaticSoundRuntimeSettings::StaticSoundRuntimeSettings(const StaticSoundRuntimeSettings& other)
    : name(other.name),
      oggData(copyOwnedBuffer(other.oggData, other.bytes)),
      pcmData(copyOwnedBuffer(other.pcmData, other.bytes)),
      format(other.format),
      bytes(other.bytes),
      numSamples(other.numSamples),
      gain(other.gain),
      fadeMs(other.fadeMs),
      rpm(other.rpm),
      useEqualPowerFade(other.useEqualPowerFade)
{
}

StaticSoundRuntimeSettings& StaticSoundRuntimeSettings::operator=(const StaticSoundRuntimeSettings& other)
{
    // The temporary selects move assignment; without one this line would call itself endlessly.
    // Copying finishes before the target changes.
    if (this != &other)
        *this = StaticSoundRuntimeSettings(other);
    return *this;
}

void StaticSoundRuntimeSettings::print() const
{
    Logger* logger = Logger::instance();
    logger->log("==== StaticSoundRuntimeSettings ====\n");
    logger->log("filename=%s format=%s numSamples=%d bytes=%d\n", soundFileNameOrNone(name), soundFormatName(format),
                static_cast<int>(numSamples), static_cast<int>(bytes));
    // A gain of 1 shows as 0.00 and 0.5 as -6.02; 0 gives minus infinity.
    logger->log("gain dB=%.2f\n", linearGainToDb(gain));
    logger->log("fade time (ms): %d\n", fadeMs);
    logger->log("rpm fade: %d\n", rpm);
    logger->log("equal power fade: %s\n", useEqualPowerFade ? "true" : "false");
}
