#pragma once

#include "sonovar/views/logic/Palette.h"
#include "sonovar/views/logic/SpectrumPointMapping.h"
#include "sonovar/views/logic/WaveShape.h"

#include <string>
#include <unordered_map>
#include <vector>

// What the point model asks of the view it belongs to.
class SpectrumPointsHost
{
public:
    virtual ~SpectrumPointsHost() = default;
    // Field 0 or 1 of the main frame's status bar.
    virtual void showStatusText(const std::string& text, int field) = 0;
    // Makes harmonic index the selected and only visible harmonic of the frame.
    virtual void selectHarmonic(int index) = 0;
    // Pops the context menu ("Add Point", "Move Harmonic To") up at view pixel
    // (x, y) under title; the id chosen, or SpectrumPoints::kMenuDismissed.
    virtual int popUpContextMenu(const std::string& title, int x, int y) = 0;
};

// Where the points are drawn: lines and unfilled circles in one pen at a time.
class PointCanvas
{
public:
    virtual ~PointCanvas() = default;
    virtual void setPen(Rgb colour, int width) = 0;
    virtual void resetPen() = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
    // The circle inscribed in the box (x, y, size, size).
    virtual void drawCircle(int x, int y, int size) = 0;
};

// One point as drawn: its colour and its first 12 harmonics, harmonic k + 1
// at index k as (sample position, bin).
struct PointRecord
{
    Rgb colour;
    std::vector<PointPos> positions;
};

// The designer's base-frequency points of a spectrum view, with the view
// geometry they are mapped through (the base class) and the harmonic lines
// shown. Key of `points`: base frequency in Hz; each entry's bin is the base
// bin (key / hzPerBin). The designer works on one harmonic at a time: a click
// at frequency f on harmonic k records the base frequency f / k.
class SpectrumPoints : public SpectrumPointMapping
{
public:
    static constexpr int kHarmonicCount = 12;
    // Context menu ids: "Add Point", and the first harmonic of "Move Harmonic To".
    static constexpr int kAddPointId = 6090;
    static constexpr int kFirstMoveHarmonicId = 6077;
    static constexpr int kMenuDismissed = -3;

    explicit SpectrumPoints(SpectrumPointsHost* host = nullptr);

    // Adds the point under pixel (px, py), whose position is position, on the
    // selected harmonic; refused when the view does not hold the pixel, or with
    // a warning when a point of the same base frequency lies under 2 pixels away.
    void addNewSelectedPoint(double px, double py, const PointPos& position);
    // Selects the point one of whose harmonics lies under pixel (px, py)
    // (within 10 rows and 20 columns), or deselects it when it is the
    // selection; its harmonic becomes the selected one. True when a point is
    // selected afterwards.
    bool selectPointAt(double px, double py);
    // Moves the selected point by a pixel offset.
    void movePoint(double dx, double dy);
    // Moves the selected point to a pixel of the view; its key becomes the
    // frequency under that pixel.
    void movePointTo(double x, double y);
    // Erases the selected point (its group stays, possibly empty) and clears the selection.
    void deleteSelectedPoint();
    void clearSelection();
    // No points and no selection.
    void clearPoints();
    // Every record takes the normal point colour.
    void clearHighlight();
    void buildPointRecords();
    // Each point's harmonic ticks (the selected harmonic circled), then the
    // visible harmonic lines across the points.
    void drawPoints(PointCanvas& canvas);
    void drawHarmonicLines(PointCanvas& canvas, const std::vector<std::vector<PointPos>>& lines) const;
    std::vector<WavePoint> toPixels(const std::vector<PointPos>& positions) const;
    // Relabels the points as harmonic to instead of harmonic from (keys scaled
    // by (from + 1) / (to + 1)); with a selection only the selected point.
    void moveHarmonicTo(int from, int to);
    // Every point delta pixels lower (negative: higher).
    void shiftBase(int delta);
    // Pops the context menu up at view pixel (x, y); the chosen id, or kMenuDismissed.
    int showContextMenu(int x, int y);
    // Points in all groups.
    size_t pointCount() const;

    // Pixels an arrow key moves the selected point: 1, or the smaller zoom
    // when zoomed in; 20 with Shift.
    double arrowStep(bool shift) const;
    // The selected point's position and frequency in the status bar.
    void showSelectionStatus();
    // Where the pointer at pixel (x, y) is: sample position, time and grain
    // (grain -1 for none) in field 0, frequency and RPM in field 1 (empty
    // outside the view).
    void showHoverStatus(double x, double y, int grain);

    // Frequency under the last point-adding or context-menu click; -1 for none.
    double lastFrequency = -1.0;
    // The selection, cleared together.
    float selKey = 0.0f;
    int selIndex = 0;
    double selSample = 0.0;
    double selBin = 0.0;
    bool selected = false;
    // The points changed since the last redraw of the view's layers.
    bool changed = false;
    std::unordered_map<float, std::vector<PointPos>> points;
    std::vector<PointRecord> records;
    // Per visible harmonic index, its positions over all points (built while drawing).
    std::vector<std::vector<PointPos>> harmonicLines;
    // Harmonic lines shown, harmonic j + 1 at index j; only the base line at first.
    std::vector<bool> visibleHarmonics;
    // Harmonics ticked per point (1 .. 12); drawing raises it to the highest visible line.
    int maxHarmonicTicks = 1;
    int selectedHarmonic = 0;
    SpectrumPointsHost* host = nullptr;

private:
    void showStatus(const std::string& text, int field);
    bool isSelection(float key, const PointPos& entry) const;
};
