/*
 * Converts between the play panel's numbers, cursor columns and field texts. The functions keep no
 * state between calls, so they can be called in any order.
 */
#include "sonovar/panels/PlaybackValues.h"

#include "sonovar/panels/NumberText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

float playRpmInRange(float currentRpm, float rpmMin, float rpmMax, int rampType, bool restart)
{
    if (restart)
        return rampType == 0 ? rpmMin : rpmMax;
    return std::min(std::max(currentRpm, rpmMin), rpmMax);
}

float loadFromSliderValue(int value)
{
    return std::min(static_cast<float>(value) * 0.01f, 1.0f);
}

int loopChartCursorX(int rpm, int lo, int hi, int width)
{
    if (width <= 0 || hi == lo)
        return 0;
    // Widened to double before subtracting, since an int difference of extreme RPMs could
    // overflow. RPM 3000 in 1000..5000 on 200 columns gives 0.5 * 200 = column 100.
    const double x = (static_cast<double>(rpm) - lo) / (static_cast<double>(hi) - lo) * width;
    if (!(x > 0.0))
        return 0;
    // An RPM equal to hi gives x == width, one past the last column.
    if (x >= width - 1)
        return width - 1;
    return static_cast<int>(x);
}

std::string activeLoopText(float gain, float pitch)
{
    std::ostringstream text;
    text.precision(2);
    text << gain * 100.0f << "/" << pitch;
    return text.str();
}

std::string readoutText(float value)
{
    // The largest float has 39 digits before the point, so sign, decimals and terminator still
    // fit.
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", value);
    return text;
}

bool parseMilliseconds(const std::string& text, int& ms)
{
    // Checked first because strtol alone would read leading digits and ignore the rest.
    if (!isInteger(text))
        return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 0 || value > INT_MAX)
        return false;
    ms = static_cast<int>(value);
    return true;
}

int integerOfText(const std::string& text)
{
    if (!isInteger(text))
        return 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::min<long>(std::max<long>(value, INT_MIN), INT_MAX));
}
