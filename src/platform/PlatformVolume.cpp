/*
 * Answers false for every letter and leaves the serial untouched.
 */
#include "platform/PlatformVolume.h"

bool platformVolumeSerialNumber(char, uint32_t&)
{
    return false;
}
