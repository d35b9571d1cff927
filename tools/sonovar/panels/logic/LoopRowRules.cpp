/*
 * Converts between the rows' texts or slider values and loop numbers, and decides from them which
 * loops a rebuild adds. planLoopRebuild walks the rows in order, carrying the previous row's three
 * texts along, and passes each complete row through checkLoopRowRpms. That check tests the numbers
 * as doubles, hands them to validateLoopRpms as floats and, on a refusal, has rowRuleBroken find
 * the words for it. The planning changes no rows itself: its result is a list of steps for the
 * caller.
 */
#include "sonovar/panels/logic/LoopRowRules.h"

#include "base/Logger.h"
#include "synthesis/SteadyLoopSettings.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

double readRpmText(const std::string& text)
{
    // The decimal separator is that of the current C locale, and whatever follows the leading
    // number is ignored.
    return std::strtod(text.c_str(), nullptr);
}

std::string formatRpmText(double rpm)
{
    if (!std::isfinite(rpm))
        return "0";
    // Printed from the truncated double itself: no int conversion, so a text of
    // any size comes back as the integer it holds.
    char text[400];
    // Adding 0.0 turns a negative zero into a plain one: -0.4 truncates to -0.0, which would print
    // as "-0". The largest double has 309 digits, so the buffer holds any finite value with its
    // sign.
    std::snprintf(text, sizeof(text), "%.0f", std::trunc(rpm) + 0.0);
    return text;
}

int truncateToIntHeld(double value)
{
    if (std::isnan(value))
        return 0;
    // The limits are tested before the cast because converting a double outside the int's range is
    // undefined. Infinities end here too.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

float gainFromSliderDb(int db)
{
    // 0 dB gives 1, 20 dB gives 10 and -20 dB gives 0.1.
    return std::pow(10.0f, static_cast<float>(db) * 0.05f);
}

float curveAlphaFromSlider(int value)
{
    return static_cast<float>(value) * 0.01f;
}

int sliderFromCurveAlpha(float curveAlpha)
{
    // 0.256 gives 25 and 1.5 is held at 100. A NaN becomes 0 in truncateToIntHeld, so it lands on
    // the middle of the range.
    const int value = truncateToIntHeld(static_cast<double>(curveAlpha * 100.0f));
    return value < -100 ? -100 : value > 100 ? 100 : value;
}

namespace
{
std::string words(const char* format, ...) SONOVAR_PRINTF(1, 2);

std::string words(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer results are cut to 255 characters, which a huge RPM can reach, as %.0f writes out all
    // its digits.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// The rule validateLoopRpms found broken, in the same order, in words.
std::string rowRuleBroken(int number, float previousRoot, float previousMin, float previousMax, float root, float min,
                          float max)
{
    // The order of the tests decides which rule is named when several are broken, so it has to
    // follow validateLoopRpms.
    const double r = root, lo = min, hi = max, pr = previousRoot, pm = previousMax;
    if (min < 0.0f)
        return words("Row %d, RPM Min: %.0f must not be negative.", number, lo);
    if (max < 0.0f)
        return words("Row %d, RPM Max: %.0f must not be negative.", number, hi);
    if (root < 0.0f)
        return words("Row %d, RPM Root: %.0f must not be negative.", number, r);
    if (min > max)
        return words("Row %d, RPM Min: %.0f must not be above RPM Max %.0f.", number, lo, hi);
    // Equality is refused as well: with a root of 1000, a Max of 3999 passes and 4000 does not.
    // The negated form also catches a NaN.
    if (!(max < 4.0f * root))
        return words("Row %d, RPM Max: %.0f must be below 4 x RPM Root %.0f. Maximum pitch is 4.", number, hi, r);
    if (!(root < 4.0f * min))
        return words("Row %d, RPM Root: %.0f must be below 4 x RPM Min %.0f. Maximum pitch is 4.", number, r, lo);
    if (previousRoot > max)
        return words("Row %d, RPM Max: %.0f must not be below the RPM Root of row %d (%.0f).", number, hi,
                     number - 1, pr);
    if (previousMax < min)
        return words("Row %d, RPM Min: %.0f must not be above the RPM Max of row %d (%.0f).", number, lo,
                     number - 1, pm);
    (void)previousMin;
    // Reached when none of the tests above matched, so the remaining rule, root against previous
    // root, is the one named.
    return words("Row %d, RPM Root: %.0f must be below 4 x the RPM Root of row %d (%.0f). Maximum pitch is 4.",
                 number, r, number - 1, pr);
}
}

bool checkLoopRowRpms(int row, float previousRoot, float previousMin, float previousMax, double root, double min,
                      double max, std::string* problem)
{
    const int number = row + 1;
    const struct
    {
        const char* field;
        double value;
    } rpms[] = {{"RPM Min", min}, {"RPM Max", max}, {"RPM Root", root}};
    // This has to come before the casts to float below: a text such as "1e300" is a finite double
    // but lies outside a float's range. The first field that fails is the one reported, in the
    // order Min, Max, Root.
    for (const auto& rpm : rpms)
    {
        // Negative values are the next check's.
        if (std::isfinite(rpm.value) && rpm.value <= static_cast<double>(kMaxLoopRpm))
            continue;
        const std::string text = words("Row %d, %s: %.0f is not a number from 0 to %.0f.", number, rpm.field,
                                       rpm.value, static_cast<double>(kMaxLoopRpm));
        Logger::instance()->error("Error: %s\n", text.c_str());
        if (problem != nullptr)
            *problem = text;
        return false;
    }
    if (validateLoopRpms(previousRoot, previousMin, previousMax, static_cast<float>(root), static_cast<float>(min),
                         static_cast<float>(max)))
        return true;
    // On success problem is left as it was, so a caller that reuses a string must clear it itself.
    if (problem != nullptr)
        *problem = rowRuleBroken(number, previousRoot, previousMin, previousMax, static_cast<float>(root),
                                 static_cast<float>(min), static_cast<float>(max));
    return false;
}

std::vector<LoopRebuildStep> planLoopRebuild(const std::vector<LoopRowInput>& rows)
{
    std::vector<LoopRebuildStep> steps;
    // The previous row's texts as they stand when the row is read.
    std::string previousMinText;
    std::string previousMaxText;
    std::string previousRootText;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const LoopRowInput& row = rows[i];
        const int index = static_cast<int>(i);
        if (row.path.empty())
        {
            LoopRebuildStep step;
            step.kind = LoopRebuildStep::ClearRpmTexts;
            step.row = index;
            steps.push_back(step);
            // The step empties the texts only when the caller runs it, so the copies are emptied
            // here to let the next row see 0 for all three values.
            previousMinText.clear();
            previousMaxText.clear();
            previousRootText.clear();
            continue;
        }
        const float previousMin = i == 0 ? -1.0f : static_cast<float>(readRpmText(previousMinText));
        const float previousMax = i == 0 ? -1.0f : static_cast<float>(readRpmText(previousMaxText));
        const float previousRoot = i == 0 ? -1.0f : static_cast<float>(readRpmText(previousRootText));
        // Stored before the empty-text test, so a row that gives no step still counts as the
        // previous row. With Min "1000" and an empty Max, the next row is checked against a Min of
        // 1000 and a Max of 0.
        previousMinText = row.rpmMinText;
        previousMaxText = row.rpmMaxText;
        previousRootText = row.rpmRootText;
        if (row.rpmMinText.empty() || row.rpmMaxText.empty() || row.rpmRootText.empty())
            continue;

        const double min = readRpmText(row.rpmMinText);
        const double max = readRpmText(row.rpmMaxText);
        const double root = readRpmText(row.rpmRootText);
        LoopRebuildStep step;
        step.row = index;
        if (!checkLoopRowRpms(index, previousRoot, previousMin, previousMax, root, min, max, &step.problem))
        {
            step.kind = LoopRebuildStep::InvalidRow;
            steps.push_back(step);
            // Steps already listed stay in the result. Later rows get none, not even the clearing
            // of their texts.
            break;
        }
        step.kind = LoopRebuildStep::AddLoop;
        step.path = row.path;
        step.rpmMin = static_cast<float>(min);
        step.rpmMax = static_cast<float>(max);
        step.rpmRoot = static_cast<float>(root);
        step.gain = row.gain;
        step.curveAlpha = row.curveAlpha;
        steps.push_back(step);
    }
    return steps;
}

int scanPreviewToggles(const std::vector<bool>& pressed, const std::vector<bool>& hasFile,
                       const std::function<bool(int)>& start)
{
    // Bounded by the shorter of the two lists, so a missing entry in either ends the scan.
    for (size_t row = 0; row < pressed.size() && row < hasFile.size(); ++row)
    {
        // start runs last because it may begin a sound: it is called only for a pressed row with a
        // file, and not again once it has returned true. It must hold a callable by then, as an
        // empty std::function throws.
        if (pressed[row] && hasFile[row] && start(static_cast<int>(row)))
            return static_cast<int>(row);
    }
    return -1;
}
