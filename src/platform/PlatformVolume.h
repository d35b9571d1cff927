#pragma once

#include <cstdint>

// The serial number of the volume whose root is the drive letter ('C' to 'Z');
// false when no such drive answers. This platform has no drive letters, so no
// drive ever answers.
bool platformVolumeSerialNumber(char driveLetter, uint32_t& serial);
