/*
 * Keeps the load points in step with the percentage rows and edits the values of the point being
 * shown. A typed percentage adds a flat point to live and reference, and syncLoadPointRows removes
 * from both the points that no row shows. selectLoadPoint sets selectedLoad and fills the controls
 * from reference; the value setters then go through writePoint, which writes to that load in both
 * settings and publishes. While selectedLoad is noLoad, the setters change the controls but no
 * point.
 */
#include "sonovar/panels/logic/LoadSimulationEditor.h"

#include "base/NumberUtil.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// The load rows and the per-point values.

namespace
{
int percentOf(float fraction, int low, int high)
{
    if (!std::isfinite(fraction))
        return low;
    const long percent = std::lround(fraction * 100.0f);
    return static_cast<int>(std::clamp(percent, static_cast<long>(low), static_cast<long>(high)));
}

std::string decibelText(float value)
{
    char text[16];
    // When formatFloat returns null, the value is written with %g, whose exponent form keeps large
    // numbers short.
    if (formatFloat(value, text, 4) != nullptr)
        return text;
    char wide[64];
    std::snprintf(wide, sizeof(wide), "%g", static_cast<double>(value));
    return wide;
}

// A decibel text: the whole text one finite number ("inf" and "nan" would make the
// oscillator's output non-finite).
bool parseDecibelText(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    // strtof stops at the first character it cannot use, so "1.5dB" fails the end test, while
    // "1e50" overflows to infinity and fails the finite test. value is left untouched on failure.
    if (end != text.c_str() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// The loads are copied out so that a caller can remove points while it loops over them.
std::vector<float> loadsOf(const LoadSimulationRuntimeSettings& settings)
{
    std::vector<float> loads;
    loads.reserve(settings.loadPoints.size());
    for (const LoadPoint& point : settings.loadPoints)
        loads.push_back(point.load);
    return loads;
}
}

template <typename Setter>
void LoadSimulationEditor::writePoint(Setter setter)
{
    // With no point shown (its row was emptied) there is nothing to write to: a setter
    // would make a point that no row shows.
    if (!hasSelectedLoad())
        return;
    // live is what plays and reference is what an ended audition copies back, so an edit missing
    // from either would be unheard or lost.
    setter(*live, selectedLoad);
    setter(reference, selectedLoad);
    publish();
}

bool LoadSimulationEditor::livePointExists(float load) const
{
    for (const LoadPoint& point : live->loadPoints)
    {
        // Exact comparison works here because the snapshots hold loads taken from the points
        // themselves.
        if (point.load == load)
            return true;
    }
    return false;
}

void LoadSimulationEditor::onLoadPointText(int row, const std::string& text)
{
    if (!LoadPointRows::isEditable(row))
        return;
    // Both are taken before the text changes, because the sync below can relabel the row and
    // remove its point.
    const std::string previousLabel = rows.labels[row];
    const bool wasShown = hasSelectedLoad() && !previousLabel.empty() && rows.shownRowOf(selectedLoad) == row;
    rows.texts[row] = text;
    ++versions.rows;

    if (!text.empty())
    {
        const int value = LoadPointRows::rowValue(text);
        // A refused value empties the text and returns before the sync, so this call removes no
        // point.
        if (rows.rejects(row, value))
        {
            rows.texts[row].clear();
            return;
        }
        bool exists = false;
        // Matched by whole percentage, since a stored load need not equal value * 0.01f to the
        // last bit.
        for (const LoadPoint& point : live->loadPoints)
            exists = exists || LoadPointRows::wholePercentage(point.load) == value;
        if (!exists)
        {
            LoadPoint point;
            // A text of 40 makes a point at load 0.4, with the current band layout and no gain. It
            // goes into both settings, or ending an audition would drop it.
            point.load = static_cast<float>(value) * 0.01f;
            point.bands = workingBands;
            for (EqBand& band : point.bands)
                band.gain = 0.0f;
            live->setLoadPoint(point);
            reference.setLoadPoint(point);
            for (EqBand& band : workingBands)
                band.gain = 0.0f;
        }
    }
    else if (wasShown)
    {
        // The shown point goes with its row: nothing is shown until a row is selected.
        clearPointControls();
        selectedLoad = noLoad;
    }
    // After the new point is in: typing 40 over 30 adds 40 first, then the sync removes 30 if no
    // row shows it any longer.
    syncLoadPointRows();

    // The shown row now stands for another load: show that point, so that the per-point
    // controls edit the point the row holds, not the removed one.
    if (wasShown && !text.empty() && rows.labels[row] != previousLabel)
        selectLoadPoint(row);
}

void LoadSimulationEditor::syncLoadPointRows()
{
    rows.sync();
    ++versions.rows;
    // Removed from both settings, or copying reference back into live would revive the point.
    for (LoadSimulationRuntimeSettings* settings : {live, &reference})
    {
        for (float load : loadsOf(*settings))
        {
            if (!rows.hasShownRow(load))
                settings->removeLoadPoint(load);
        }
    }
    publish();
}

void LoadSimulationEditor::selectLoadPoint(int row)
{
    if (row < 0 || row >= rowCount)
        return;
    checkedRow = row;
    ++versions.rows;
    // Cleared before the early return: an empty row can be checked, but then there is no load to
    // write to.
    selectedLoad = noLoad;
    if (rows.texts[row].empty())
        return;
    clearPointControls();

    // reference, not live: during an audition the controls show the real values.
    const int value = LoadPointRows::rowValue(rows.texts[row]);
    const LoadPoint* shown = nullptr;
    for (const LoadPoint& point : reference.loadPoints)
    {
        if (LoadPointRows::wholePercentage(point.load) == value)
        {
            shown = &point;
            break;
        }
    }
    // A row without a point still selects its load, so 25 selects 0.25 and the first write can
    // make the point. The controls stay cleared.
    if (shown == nullptr)
    {
        selectedLoad = static_cast<float>(value) * 0.01f;
        return;
    }
    selectedLoad = shown->load;
    pointControls.amplitudeText = decibelText(shown->lfoAmplitudeDb);
    pointControls.offsetText = decibelText(shown->lfoOffsetDb);
    pointControls.driveLow = percentOf(shown->driveLow, 0, 100);
    pointControls.driveMid = percentOf(shown->driveMid, 0, 100);
    pointControls.driveHigh = percentOf(shown->driveHigh, 0, 100);
    pointControls.wet = percentOf(shown->wet, 0, 100);
    pointControls.dry = percentOf(shown->dry, 0, 100);
    // Cut toward zero, then held to -15 to 15: -3.7 shows as -3 and 20 as 15. A non-finite gain
    // shows as 0.
    pointControls.volumeDb =
        std::isfinite(shown->gainDb) ? static_cast<int>(std::clamp(std::trunc(shown->gainDb), -15.0f, 15.0f)) : 0;
    ++versions.pointControls;
    // Copied: showing the rows must not depend on reference staying as it is.
    const std::vector<EqBand> bands = shown->bands;
    setBandRows(bands);
    // Matched on the point's own bands, before any cutting to whole gains.
    selectMatchingPreset(bands);
}

// The sync comes first so the selection sees current rows and points. applyEqualizer then takes
// the shown gains into workingBands and writes them back to the point as whole numbers; a load
// without a point gets a flat one.
void LoadSimulationEditor::selectLoadPointRow(int row)
{
    syncLoadPointRows();
    selectLoadPoint(row);
    applyEqualizer();
}

// Resets what is shown. The rows keep their frequency and quality, and neither the settings nor
// workingBands change.
void LoadSimulationEditor::clearPointControls()
{
    pointControls = PointControls();
    ++versions.pointControls;
    for (EqBand& band : bandRows)
        band.gain = 0.0f;
    ++versions.bandRows;
}

void LoadSimulationEditor::setDrive(DistortionBand band, int percent)
{
    // Percent to fraction, so 35 is stored as 0.35; percentOf turns it back when the point is
    // shown.
    const float value = static_cast<float>(percent) * 0.01f;
    switch (band)
    {
    case DistortionBand::Low:
        pointControls.driveLow = percent;
        writePoint([value](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointDriveLow(load, value); });
        break;
    case DistortionBand::Mid:
        pointControls.driveMid = percent;
        writePoint([value](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointDriveMid(load, value); });
        break;
    case DistortionBand::High:
        pointControls.driveHigh = percent;
        writePoint([value](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointDriveHigh(load, value); });
        break;
    }
}

void LoadSimulationEditor::setWetDry(int wetPercent, int dryPercent)
{
    pointControls.wet = wetPercent;
    pointControls.dry = dryPercent;
    const float wet = static_cast<float>(wetPercent) * 0.01f;
    const float dry = static_cast<float>(dryPercent) * 0.01f;
    // One setter call carries both values, so they are published together.
    writePoint([wet, dry](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointWetDry(load, wet, dry); });
}

void LoadSimulationEditor::setVolumeDb(int db)
{
    pointControls.volumeDb = db;
    const float value = static_cast<float>(db);
    writePoint([value](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointGainDb(load, value); });
}

bool LoadSimulationEditor::setLfoAmplitudeText(const std::string& text)
{
    float value = 0.0f;
    if (!parseDecibelText(text, value))
    {
        // A refused text resets the field; the point keeps its amplitude.
        pointControls.amplitudeText = "0.000000";
        return false;
    }
    // The text stays as typed until a point is shown again, when decibelText writes it anew.
    pointControls.amplitudeText = text;
    writePoint([value](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointLfoAmplitudeDb(load, value); });
    return true;
}

bool LoadSimulationEditor::setLfoOffsetText(const std::string& text)
{
    float value = 0.0f;
    if (!parseDecibelText(text, value))
    {
        pointControls.offsetText = "0.000000";
        return false;
    }
    // Kept, with true returned, even when no load is selected and writePoint writes nothing.
    pointControls.offsetText = text;
    writePoint([value](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointLfoOffsetDb(load, value); });
    return true;
}
