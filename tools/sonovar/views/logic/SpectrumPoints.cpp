/*
 * Keeps points grouped by base frequency in Hz, lets the user add, select, move and delete them,
 * and draws each with its harmonics. Pixel input is mapped to sample and bin, the points map is
 * updated, and the changed flag makes drawPoints rebuild its cached records before painting;
 * drawPoints itself does not clear the flag. The selection is a copy of an entry's key, index,
 * sample and bin, so code that moves entries between groups has to update or clear it. Status
 * texts and the menu go through the host, which may be null.
 */
#include "sonovar/views/logic/SpectrumPoints.h"

#include "base/Logger.h"
#include "sonovar/views/logic/ViewTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Half the size of a tick and of the circle around the selected harmonic.
constexpr int kTickHalf = 4;

// The pattern must take exactly one double; text beyond 63 characters is cut off.
std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}
}

SpectrumPoints::SpectrumPoints(SpectrumPointsHost* owner) : visibleHarmonics(kHarmonicCount, false), host(owner)
{
    visibleHarmonics[0] = true;
}

void SpectrumPoints::showStatus(const std::string& text, int field)
{
    if (host != nullptr)
        host->showStatusText(text, field);
}

bool SpectrumPoints::isSelection(float key, const PointPos& entry) const
{
    // Exact comparison works because the selection holds copies of the stored values, not
    // recomputed ones. The index is not compared, so identical entries in one group both count as
    // selected.
    return selected && key == selKey && entry.sample == selSample && entry.bin == selBin;
}

size_t SpectrumPoints::pointCount() const
{
    size_t count = 0;
    for (const auto& group : points)
        count += group.second.size();
    return count;
}

// Without shift the step shrinks once either axis is zoomed in: zoomX = 0.25 with zoomY = 1 gives
// 0.25.
double SpectrumPoints::arrowStep(bool shift) const
{
    if (shift)
        return 20.0;
    if (zoomX >= 1.0f && zoomY >= 1.0f)
        return 1.0;
    return std::min(zoomX, zoomY);
}

void SpectrumPoints::showSelectionStatus()
{
    char text[160];
    std::snprintf(text, sizeof(text), "Position=(%f, %f)", selSample, selBin);
    showStatus(text, 0);
    std::snprintf(text, sizeof(text), " Frequency=%.2f RPM=%f", selKey, selKey * 120.0);
    showStatus(text, 1);
}

void SpectrumPoints::showHoverStatus(double x, double y, int grain)
{
    const bool inside = x >= 0.0 && x < viewWidth && y >= 0.0 && y < viewHeight;
    // binAt never goes below 0, so -1 can stand for a pointer outside the view. The sample is
    // still shown there, clamped by sampleAt.
    const double frequency = inside ? hzPerBin * binAt(y) : -1.0;
    const int sample = static_cast<int>(sampleAt(x));
    char text[160];
    std::snprintf(text, sizeof(text), "WavIdx=%d Time=%.2f", sample, sample / 44100.0);
    std::string position = text;
    if (inside && grain != -1)
        position += " Grain=" + std::to_string(grain);
    showStatus(position, 0);
    if (frequency != -1.0)
    {
        std::snprintf(text, sizeof(text), " Frequency=%.2f RPM=%f", frequency, frequency * 120.0);
        showStatus(text, 1);
    }
    else
    {
        showStatus("", 1);
    }
}

// The point is taken to lie on the selected harmonic, and its frequency is divided down to the
// base: 90 Hz with selectedHarmonic = 2 is stored under 30 Hz. The selection itself is left as it
// was.
void SpectrumPoints::addNewSelectedPoint(double px, double py, const PointPos& position)
{
    if (!(px >= 0.0 && px < viewWidth && py >= 0.0 && py < viewHeight))
        return;
    changed = true;
    lastFrequency = static_cast<float>(position.bin) * hzPerBin;
    const double base = lastFrequency / (selectedHarmonic + 1);
    const float key = static_cast<float>(base);

    const auto group = points.find(key);
    if (group != points.end())
    {
        const double x = pixelX(position.sample);
        for (const PointPos& entry : group->second)
        {
            // Only entries under exactly the same key are compared, and only by column: closer
            // than 2 pixels counts as the same point.
            if (std::fabs(pixelX(entry.sample) - x) < 2.0)
            {
                Logger::instance()->warning("-> Warning: addNewSelectedPoint: Point already exists.\n");
                return;
            }
        }
    }
    // Stores the bin of the base frequency, not the bin passed in, so that bin * hzPerBin matches
    // the key.
    points[key].push_back(PointPos{position.sample, base / hzPerBin});

    std::string status = "Add point: ";
    if (lastFrequency != -1.0)
        status += format(" Frequency:%f", lastFrequency) + format(" Base:%f", base) + format(" RPM:%f", base * 120.0);
    showStatus(status, 1);
}

// Tests every harmonic of every point and takes the first hit, not the nearest one, so overlapping
// points resolve in map order. A hit is less than 5 pixels away vertically and less than 10
// horizontally. Returns whether a point is selected afterwards, so a click that deselects returns
// false like a miss.
bool SpectrumPoints::selectPointAt(double px, double py)
{
    if (points.empty())
    {
        selected = false;
        changed = false;
        return false;
    }
    changed = true;
    for (const auto& group : points)
    {
        const float key = group.first;
        for (int i = 0; i < kHarmonicCount; ++i)
        {
            const double hy = pixelY((i + 1) * key / hzPerBin);
            if (!(py - 5.0 < hy && hy < py + 5.0))
                continue;
            const std::vector<PointPos>& entries = group.second;
            for (size_t j = 0; j < entries.size(); ++j)
            {
                const double ex = pixelX(entries[j].sample);
                if (!(px - 10.0 < ex && ex < px + 10.0))
                    continue;
                if (isSelection(key, entries[j]))
                {
                    // A second click on the selected point deselects it.
                    selected = false;
                }
                else
                {
                    selKey = key;
                    selIndex = static_cast<int>(j);
                    selSample = entries[j].sample;
                    selBin = entries[j].bin;
                    selected = true;
                }
                if (host != nullptr)
                    host->selectHarmonic(i);
                // Set on deselection too, so the clicked harmonic becomes the current one either
                // way.
                selectedHarmonic = i;
                return selected;
            }
        }
    }
    selected = false;
    return false;
}

// The offset is in pixels and starts from the point's base position, whichever harmonic was
// clicked to select it.
void SpectrumPoints::movePoint(double dx, double dy)
{
    if (points.empty())
        return;
    movePointTo(pixelX(selSample) + dx, pixelY(selBin) + dy);
}

// The key is the frequency, so a move takes the entry out of its old group and appends it to the
// group of the new frequency, and the selection follows. A target outside the view changes
// nothing.
void SpectrumPoints::movePointTo(double x, double y)
{
    if (points.empty() || !(x >= 0.0 && x < viewWidth && y >= 0.0 && y < viewHeight))
        return;
    changed = true;
    const PointPos position = positionAt(x, y);
    selSample = position.sample;
    selBin = position.bin;

    const float oldKey = selKey;
    const auto group = points.find(selKey);
    // A selection that no longer names an entry of its group removes nothing.
    if (group != points.end() && selIndex >= 0 && static_cast<size_t>(selIndex) < group->second.size())
    {
        // The removal comes before points[newKey], because inserting a key can rehash the map and
        // invalidate the group iterator.
        group->second.erase(group->second.begin() + selIndex);
        if (group->second.empty())
            points.erase(group);
    }

    const float newKey = static_cast<float>(position.bin) * hzPerBin;
    std::vector<PointPos>& target = points[newKey];
    selKey = newKey;
    // The size before push_back is the index the entry is about to get. This also holds when the
    // key stays the same: three entries shrink to two, and the point returns at index 2.
    selIndex = static_cast<int>(target.size());
    target.push_back(position);

    std::string status = format("Move point frequency (Hz) from %.2f", oldKey);
    if (newKey != -1.0f)
        status += format(" to %.2f", newKey);
    showStatus(status, 1);
}

void SpectrumPoints::deleteSelectedPoint()
{
    changed = true;
    const auto group = points.find(selKey);
    if (group != points.end() && selIndex >= 0 && static_cast<size_t>(selIndex) < group->second.size())
        group->second.erase(group->second.begin() + selIndex);
    clearSelection();
}

void SpectrumPoints::clearSelection()
{
    selKey = 0.0f;
    selIndex = 0;
    selSample = 0.0;
    selBin = 0.0;
    selected = false;
}

void SpectrumPoints::clearPoints()
{
    points.clear();
    clearSelection();
    changed = true;
}

// Recolours the cached records only. The selection stays, so the next rebuild brings the highlight
// back.
void SpectrumPoints::clearHighlight()
{
    for (PointRecord& record : records)
        record.colour = Palette::kPointWhite;
}

void SpectrumPoints::buildPointRecords()
{
    records.clear();
    for (const auto& group : points)
    {
        for (const PointPos& entry : group.second)
        {
            PointRecord record;
            record.colour = isSelection(group.first, entry) ? Palette::kPointHighlight : Palette::kPointWhite;
            // Each record gets kHarmonicCount positions, harmonic k at index k - 1; drawPoints
            // relies on that when it indexes positions. A 30 Hz key gives 30, 60, 90 Hz and so on.
            for (int k = 1; k <= kHarmonicCount; ++k)
                record.positions.push_back(PointPos{entry.sample, k * group.first / hzPerBin});
            records.push_back(record);
        }
    }
}

std::vector<WavePoint> SpectrumPoints::toPixels(const std::vector<PointPos>& positions) const
{
    std::vector<WavePoint> pixels;
    pixels.reserve(positions.size());
    for (const PointPos& position : positions)
        pixels.push_back(WavePoint{pixelX(position.sample), pixelY(position.bin)});
    return pixels;
}

void SpectrumPoints::drawPoints(PointCanvas& canvas)
{
    if (points.empty())
        return;
    if (changed)
        buildPointRecords();
    // Deleting a group's last entry leaves the empty group in the map, so points can be non-empty
    // while there are no records.
    if (records.empty())
        return;

    // Ends as the highest visible harmonic's index plus one: with indices 0 and 3 visible it is 4,
    // and the lines for 1 and 2 stay empty and are skipped later.
    int lineCount = 0;
    for (int i = 0; i < kHarmonicCount && i < static_cast<int>(visibleHarmonics.size()); ++i)
    {
        if (visibleHarmonics[i])
            lineCount = i + 1;
    }
    // The tick count only grows here, so hiding a harmonic removes its line but not its ticks.
    maxHarmonicTicks = std::max(maxHarmonicTicks, lineCount);
    const int ticks = std::min(maxHarmonicTicks, kHarmonicCount);

    harmonicLines.assign(static_cast<size_t>(lineCount), {});
    for (const PointRecord& record : records)
    {
        if (record.positions.empty())
            continue;
        for (int i = 0; i < lineCount; ++i)
        {
            if (visibleHarmonics[i])
                harmonicLines[i].push_back(record.positions[i]);
        }
        canvas.setPen(record.colour, 1);
        const std::vector<WavePoint> pixels = toPixels(record.positions);
        for (int i = 0; i < ticks && i < static_cast<int>(pixels.size()); ++i)
        {
            const int x = roundedPixel(pixels[i].x);
            const int y = roundedPixel(pixels[i].y);
            canvas.drawLine(x - kTickHalf, y, x + kTickHalf, y);
            if (i == selectedHarmonic)
                canvas.drawCircle(x - kTickHalf, y - kTickHalf, 2 * kTickHalf);
        }
        canvas.resetPen();
    }
    drawHarmonicLines(canvas, harmonicLines);
}

void SpectrumPoints::drawHarmonicLines(PointCanvas& canvas, const std::vector<std::vector<PointPos>>& lines) const
{
    if (lines.empty())
        return;
    canvas.setPen(Palette::kPointHighlight, 1);
    for (const std::vector<PointPos>& line : lines)
    {
        if (line.size() < 2)
            continue;
        std::vector<WavePoint> pixels = toPixels(line);
        // Records come in map order, so the points are sorted by x to join each one to its
        // neighbour on screen.
        std::sort(pixels.begin(), pixels.end(), [](const WavePoint& a, const WavePoint& b) { return a.x < b.x; });
        for (size_t j = 0; j + 1 < pixels.size(); ++j)
            canvas.drawLine(roundedPixel(pixels[j].x), roundedPixel(pixels[j].y), roundedPixel(pixels[j + 1].x),
                            roundedPixel(pixels[j + 1].y));
    }
    canvas.resetPen();
}

// Rescales the base so that the frequency seen at harmonic index from ends up at index to: from 0
// to 1, a 60 Hz base becomes 30 Hz, whose second harmonic is again 60 Hz. With a selection only
// that point moves, otherwise all of them do.
void SpectrumPoints::moveHarmonicTo(int from, int to)
{
    // A separate map is filled because inserting into points during the loop could invalidate its
    // iterators or visit moved entries again.
    std::unordered_map<float, std::vector<PointPos>> moved;
    for (const auto& group : points)
    {
        const float key = group.first;
        const float newKey = key * static_cast<float>(from + 1) / static_cast<float>(to + 1);
        for (const PointPos& entry : group.second)
        {
            if (!selected || isSelection(key, entry))
                moved[newKey].push_back(PointPos{entry.sample, newKey / hzPerBin});
            else
                moved[key].push_back(entry);
        }
    }
    // Must wait until after the loop, which still needs the selection to decide what moves.
    clearSelection();
    points.swap(moved);
    changed = true;
}

// Shifts every base by the same number of pixels; a positive delta moves it down the view, to a
// lower frequency. binAt clamps at the ends of the axis, so groups pushed past one end merge under
// a single key. The selection is dropped even when there are no points.
void SpectrumPoints::shiftBase(int delta)
{
    clearSelection();
    if (points.empty())
        return;
    std::unordered_map<float, std::vector<PointPos>> shifted;
    for (const auto& group : points)
    {
        const double y = pixelY(group.first / hzPerBin) + delta;
        const double bin = binAt(y);
        const float newKey = static_cast<float>(bin * hzPerBin);
        for (const PointPos& entry : group.second)
            shifted[newKey].push_back(PointPos{entry.sample, bin});
    }
    points.swap(shifted);
    changed = true;
}

int SpectrumPoints::showContextMenu(int x, int y)
{
    // Remembers the frequency under the menu position in lastFrequency, even when there is no host
    // to show the menu.
    lastFrequency = hzPerBin * binAt(y);
    std::string title = "Harmonic (" + std::to_string(selectedHarmonic + 1) + ")";
    if (lastFrequency != -1.0)
        title += format(" Frequency: %f", lastFrequency);
    if (host == nullptr)
        return kMenuDismissed;
    return host->popUpContextMenu(title, x, y);
}
