/*
 * Keeps a list of load points that is looked up by exact load value. The setters for one point all
 * go through updateLoadPoint, which sorts, searches, and then either changes the match or adds a
 * neutral point, so callers need not create a point first. Sorting and inserting move the points,
 * so a pointer or reference into loadPoints must not be kept across a setter call. Removing a
 * point does not bring back the boundary points; that takes a call of ensureBoundaryLoadPoints.
 */
#include "synthesis/LoadSimulationRuntimeSettings.h"

#include "base/Logger.h"
#include "synthesis/RuntimeSettingsFormat.h"
#include "synthesis/RuntimeSettingsTables.h"

#include <algorithm>
#include <utility>

namespace
{
LoadPoint neutralLoadPoint(float load)
{
    // The member defaults make the point neutral: wet 1, dry 0, no bands, and 0 for the drives,
    // the gain and the oscillator values.
    LoadPoint point;
    point.load = load;
    return point;
}
}

LoadSimulationRuntimeSettings::LoadSimulationRuntimeSettings()
{
    loadPoints = {neutralLoadPoint(0.0f), neutralLoadPoint(1.0f)};
}

// Assigns only this base part when called on a derived object, so LoadSimulationSettings::isEngine
// keeps its value.
void LoadSimulationRuntimeSettings::reset()
{
    *this = LoadSimulationRuntimeSettings();
}

void LoadSimulationRuntimeSettings::ensureBoundaryLoadPoints()
{
    if (loadPoints.empty())
    {
        loadPoints = {neutralLoadPoint(0.0f), neutralLoadPoint(1.0f)};
        return;
    }
    // In a sorted list the last point has the highest load, so checking it is enough. For {-1,
    // 0.5} this step gives {-1, 0.5, 1}, and the negative front below then leads to {-1, 0, 0.5,
    // 1}.
    if (loadPoints.back().load < 1.0f)
        loadPoints.push_back(neutralLoadPoint(1.0f));

    if (loadPoints.front().load > 0.0f)
    {
        loadPoints.insert(loadPoints.begin(), neutralLoadPoint(0.0f));
    }
    else if (loadPoints.front().load < 0.0f)
    {
        // With a negative front a point at 0 can lie anywhere further in, so the list is searched;
        // a front of exactly 0 needs nothing.
        const bool hasZero = std::any_of(loadPoints.begin(), loadPoints.end(),
                                         [](const LoadPoint& point) { return point.load == 0.0f; });
        if (!hasZero)
        {
            loadPoints.push_back(neutralLoadPoint(0.0f));
            // The last load is at least 1 by now, so the appended 0 has to be sorted into place.
            sortLoadPoints();
        }
    }
}

void LoadSimulationRuntimeSettings::sortLoadPoints()
{
    // Stable, so points with equal loads keep their relative order and a lookup keeps finding the
    // same one.
    std::stable_sort(loadPoints.begin(), loadPoints.end(),
                     [](const LoadPoint& a, const LoadPoint& b) { return a.load < b.load; });
}

LoadPoint* LoadSimulationRuntimeSettings::findLoadPoint(float load)
{
    // loadPoints is public and may have been filled in any order, so it is sorted before the
    // search.
    sortLoadPoints();
    for (LoadPoint& point : loadPoints)
    {
        // There is no tolerance: 0.5 and 0.5001 are two separate points.
        if (point.load == load)
            return &point;
    }
    return nullptr;
}

// apply runs exactly once on either path, so a setter may move its data out inside it. Setting
// load 0.5 in {0, 1} appends the filled point as {0, 1, 0.5}, and the second sort ends with {0,
// 0.5, 1}.
template <typename Apply>
void LoadSimulationRuntimeSettings::updateLoadPoint(float load, Apply apply)
{
    if (LoadPoint* point = findLoadPoint(load))
    {
        apply(*point);
        return;
    }
    LoadPoint point = neutralLoadPoint(load);
    apply(point);
    loadPoints.push_back(std::move(point));
    sortLoadPoints();
}

void LoadSimulationRuntimeSettings::setLoadPoint(const LoadPoint& point)
{
    // Copied first: the point may live in this very list, which sorting rearranges.
    LoadPoint copy = point;
    // The load is passed by value, so the search key survives when the lambda moves copy into the
    // target.
    updateLoadPoint(copy.load, [&copy](LoadPoint& target) { target = std::move(copy); });
}

void LoadSimulationRuntimeSettings::setLoadPointWetDry(float load, float wet, float dry)
{
    updateLoadPoint(load, [wet, dry](LoadPoint& point) {
        point.wet = wet;
        point.dry = dry;
    });
}

void LoadSimulationRuntimeSettings::setLoadPointGainDb(float load, float gainDb)
{
    updateLoadPoint(load, [gainDb](LoadPoint& point) { point.gainDb = gainDb; });
}

void LoadSimulationRuntimeSettings::setLoadPointLfoAmplitudeDb(float load, float value)
{
    updateLoadPoint(load, [value](LoadPoint& point) { point.lfoAmplitudeDb = value; });
}

void LoadSimulationRuntimeSettings::setLoadPointLfoOffsetDb(float load, float value)
{
    updateLoadPoint(load, [value](LoadPoint& point) { point.lfoOffsetDb = value; });
}

void LoadSimulationRuntimeSettings::setLoadPointEqualizer(float load, const std::vector<EqBand>& bands)
{
    // Copied first: the bands may belong to a point of this list, which sorting rearranges.
    std::vector<EqBand> copy = bands;
    updateLoadPoint(load, [&copy](LoadPoint& point) { point.bands = std::move(copy); });
}

void LoadSimulationRuntimeSettings::setLoadPointDriveLow(float load, float value)
{
    updateLoadPoint(load, [value](LoadPoint& point) { point.driveLow = value; });
}

void LoadSimulationRuntimeSettings::setLoadPointDriveMid(float load, float value)
{
    updateLoadPoint(load, [value](LoadPoint& point) { point.driveMid = value; });
}

void LoadSimulationRuntimeSettings::setLoadPointDriveHigh(float load, float value)
{
    updateLoadPoint(load, [value](LoadPoint& point) { point.driveHigh = value; });
}

void LoadSimulationRuntimeSettings::removeLoadPoint(float load)
{
    const auto found = std::find_if(loadPoints.begin(), loadPoints.end(),
                                    [load](const LoadPoint& point) { return point.load == load; });
    if (found != loadPoints.end())
        loadPoints.erase(found);
}

void LoadSimulationRuntimeSettings::print() const
{
    Logger* logger = Logger::instance();
    logger->log("==== LoadSimulationRuntimeSettings ====\n");
    logger->log("distortion before EQ=%d\n", distortionBeforeEqualizer ? 1 : 0);
    // Both overall gains are stored linear and converted here, so they read in the same unit as
    // each point's gainDb.
    logger->log("input gain dB=%.2f\n", linearGainToDb(inputGain));
    logger->log("output gain dB=%.2f\n", linearGainToDb(outputGain));
    logger->log("reverse phase=%d\n", invertWet ? 1 : 0);
    logger->log("== LFO general settings ==\n");
    logger->log("waveform=%s harmonic=%d fadeStartRpm=%.2f fadeRpmEnd=%.2f fadeRpmMinScaleValue=%.2f\n",
                lfoWaveformName(waveform), harmonic, fadeStartRpm, fadeEndRpm, fadeMinScale);
    logger->log("== Distortion general settings ==\n");
    logger->log("low band: max freq=%.2fHz type=%s\n", lowMaxFrequency, distortionTypeName(lowType));
    logger->log("mid band: max freq=%.2fHz type=%s\n", midMaxFrequency, distortionTypeName(midType));
    logger->log("high band: type=%s\n", distortionTypeName(highType));
    // The cast matches %d, which expects an int among the variable arguments.
    logger->log("== Load points (numPoints=%d) ==\n", static_cast<int>(loadPoints.size()));
    for (const LoadPoint& point : loadPoints)
    {
        logger->log("load point=%.2f\n", point.load);
        logger->log("\tEQ:\n");
        for (const EqBand& band : point.bands)
            logger->log("\tfrequency=%.2f gain=%.2f quality=%.2f\n", band.frequency, band.gain, band.quality);
        logger->log("\n");
        logger->log("\tlfo: amplitudeDb=%.2f offsetDb=%.2f\n", point.lfoAmplitudeDb, point.lfoOffsetDb);
        logger->log("\tdistortion drive: %.2f %.2f %.2f\n", point.driveLow, point.driveMid, point.driveHigh);
        logger->log("\twet=%.2f dry=%.2f gainDb=%.2f\n", point.wet, point.dry, point.gainDb);
        logger->log("\n");
    }
}
