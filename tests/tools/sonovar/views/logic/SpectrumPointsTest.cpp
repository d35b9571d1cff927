/*
 * Drives the point model of the spectrum through its life: adding by click, selecting, moving,
 * shifting, deleting and drawing points. Points are grouped in a map under their base frequency in
 * Hz, and each also holds its sample position and its bin, so a change of frequency has to update
 * key and bin together. The fixture joins the model to a recording host, which keeps status texts,
 * chosen harmonics and menu titles, and drawing goes to a recording canvas. Harmonics are counted
 * from 0 in the model and from 1 in titles and in the test cases.
 */
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr float kHzPerBin = 44100.0f / 16384.0f;

// What the point model asks of its view, recorded; the context menu answers
// with menuAnswer.
class RecordingHost : public SpectrumPointsHost
{
public:
    // A later text replaces the earlier one in its field, so a test sees just the latest. The
    // array has two entries, so field must be 0 or 1.
    void showStatusText(const std::string& text, int field) override { status[field] = text; }
    void selectHarmonic(int index) override { selectedHarmonics.push_back(index); }
    int popUpContextMenu(const std::string& title, int, int) override
    {
        menuTitles.push_back(title);
        return menuAnswer;
    }

    std::string status[2];
    std::vector<int> selectedHarmonics;
    std::vector<std::string> menuTitles;
    int menuAnswer = SpectrumPoints::kMenuDismissed;
};

// Lines and circles as drawn, each with the pen's colour.
class RecordingCanvas : public PointCanvas
{
public:
    struct Shape
    {
        Rgb colour;
        int x1, y1, x2, y2;
    };

    void setPen(Rgb colour, int) override { m_pen = colour; }
    void resetPen() override { m_pen = Rgb{}; }
    void drawLine(int x1, int y1, int x2, int y2) override { lines.push_back({m_pen, x1, y1, x2, y2}); }
    // A circle's size goes into both x2 and y2, so for circles x2 is a diameter and not a
    // coordinate as it is for lines.
    void drawCircle(int x, int y, int size) override { circles.push_back({m_pen, x, y, size, size}); }

    // The horizontal ticks (8 pixels wide) and the lines between points.
    std::vector<Shape> ticks() const { return select(true); }
    std::vector<Shape> harmonicLines() const { return select(false); }

    std::vector<Shape> lines;
    std::vector<Shape> circles;

private:
    std::vector<Shape> select(bool tick) const
    {
        std::vector<Shape> chosen;
        for (const Shape& line : lines)
        {
            // Ticks and joining lines arrive through the same drawLine call and can be told apart
            // only by shape. A level joining line exactly 8 pixels wide would count as a tick, so
            // points in a test must not lie that way.
            const bool isTick = line.y1 == line.y2 && line.x2 - line.x1 == 8;
            if (isTick == tick)
                chosen.push_back(line);
        }
        return chosen;
    }

    Rgb m_pen;
};

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

// A 1000 x 300 view of a 10 s ramp, FFT 16384, 0 .. 500 Hz (185 bins).
class SpectrumPointsTest : public ::testing::Test
{
protected:
    SpectrumPointsTest() : points(&host)
    {
        points.viewWidth = 1000;
        points.viewHeight = 300;
        points.sampleCount = 441000;
        points.hzPerBin = kHzPerBin;
        points.binCount = 185.0f;
        points.maxHarmonicTicks = 12;
    }

    // A middle click at pixel (x, y) as the view makes it.
    void click(double x, double y) { points.addNewSelectedPoint(x, y, points.positionAt(x, y)); }

    // Adds a point of base frequency hz at sample position sample directly.
    void place(float hz, double sample) { points.points[hz].push_back(PointPos{sample, hz / kHzPerBin}); }

    // The row is left unrounded, so tests can add offsets of a fraction of a pixel to it.
    double pixelYOf(double hz) const { return points.pixelY(hz / kHzPerBin); }

    // The host must stay declared before the points, which are given its address: members are
    // built in this order and destroyed in reverse.
    RecordingHost host;
    SpectrumPoints points;
};
}

TEST_F(SpectrumPointsTest, AClickOnHarmonicThreeRecordsAThirdOfItsFrequency)
{
    points.selectedHarmonic = 2;
    click(500, 60);
    // The bin is narrowed to float before the product, as for the key in the model. The exact
    // comparison of the key below would fail on a difference in the last digit.
    const double frequency = static_cast<float>(points.binAt(60)) * kHzPerBin;
    const double base = frequency / 3;
    ASSERT_EQ(points.points.size(), 1u);
    const auto& group = *points.points.begin();
    EXPECT_EQ(group.first, static_cast<float>(base));
    ASSERT_EQ(group.second.size(), 1u);
    EXPECT_DOUBLE_EQ(group.second[0].sample, points.sampleAt(500));
    EXPECT_NEAR(group.second[0].bin, base / kHzPerBin, 1e-9);
    EXPECT_EQ(host.status[1], "Add point:  Frequency:" + format("%f", frequency) + " Base:" + format("%f", base) +
                                  " RPM:" + format("%f", base * 120.0));

    RecordingCanvas canvas;
    points.drawPoints(canvas);
    const std::vector<RecordingCanvas::Shape> ticks = canvas.ticks();
    ASSERT_EQ(ticks.size(), 12u) << "a tick per harmonic";
    // Tick k - 1 belongs to harmonic k, since the ticks are drawn from the base upwards.
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(ticks[k - 1].y1, static_cast<int>(std::lround(pixelYOf(k * base)))) << "harmonic " << k;
    EXPECT_NEAR(ticks[2].y1, 60, 1) << "the third harmonic lies where the click was";
    // A tick is 8 pixels wide and centred on its point: 500 - 4 = 496. The circle's box is
    // likewise set 4 pixels up from the tick.
    EXPECT_EQ(ticks[2].x1, 496);
    ASSERT_EQ(canvas.circles.size(), 1u) << "the selected harmonic is circled";
    EXPECT_EQ(canvas.circles[0].y1, ticks[2].y1 - 4);
    EXPECT_EQ(canvas.circles[0].x2, 8);
}

TEST_F(SpectrumPointsTest, APointUnderTwoPixelsFromOneOfItsFrequencyIsRefused)
{
    click(500, 100);
    // The log has to be capturing before the refused click, as the warning is issued during that
    // call.
    CapturedLog log;
    click(501, 100);
    EXPECT_EQ(log.warned, "-> Warning: addNewSelectedPoint: Point already exists.\n");
    EXPECT_EQ(points.pointCount(), 1u);
    click(502, 100);
    click(500, 120);
    EXPECT_EQ(points.pointCount(), 3u) << "two pixels apart, or another frequency, is a new point";

    // Columns run from 0 to 999 and rows from 0 to 299, so 1000 and 300 are the first values
    // outside.
    click(1000, 100);
    click(-1, 100);
    click(400, 300);
    EXPECT_EQ(points.pointCount(), 3u) << "clicks outside the view add nothing";
}

TEST_F(SpectrumPointsTest, APointIsSelectedWithinTenRowsAndTwentyColumnsOfOneOfItsHarmonics)
{
    place(100.0f, 220500.0);
    const double x = points.pixelX(220500.0);
    struct Case
    {
        double dx, dy;
        int harmonic;  // the harmonic whose row is clicked, 1 based
        bool hit;
    };
    // The hit box reaches 10 columns and 5 rows to either side of a harmonic. Harmonics of 100 Hz
    // lie about 60 rows apart (37.15 bins at 185 / 300 bins a row), so a miss by 5.1 rows cannot
    // land on a neighbour.
    const Case cases[] = {{0, 0, 1, true},      {9.9, 4.9, 1, true}, {-9.9, -4.9, 1, true}, {10.1, 0, 1, false},
                          {-10.1, 0, 1, false}, {0, 5.1, 1, false},  {0, -5.1, 1, false},   {3, 2, 2, true},
                          {0, 0, 3, true},      {11, 0, 4, false}};
    for (const Case& c : cases)
    {
        // Without this the next hit would be a second click on the selected point, which deselects
        // it and returns false.
        points.clearSelection();
        host.selectedHarmonics.clear();
        points.selectedHarmonic = 0;
        const bool selected = points.selectPointAt(x + c.dx, pixelYOf(100.0 * c.harmonic) + c.dy);
        EXPECT_EQ(selected, c.hit) << "harmonic " << c.harmonic << " offset " << c.dx << ", " << c.dy;
        if (c.hit)
        {
            EXPECT_EQ(host.selectedHarmonics, std::vector<int>{c.harmonic - 1});
            EXPECT_EQ(points.selectedHarmonic, c.harmonic - 1);
            EXPECT_EQ(points.selKey, 100.0f);
            EXPECT_EQ(points.selIndex, 0);
        }
    }
}

TEST_F(SpectrumPointsTest, ASecondClickDeselectsButStillSelectsTheHarmonic)
{
    place(100.0f, 220500.0);
    const double x = points.pixelX(220500.0);
    // The row of 200 Hz is harmonic 2 of the 100 Hz point, so the host is told index 1.
    EXPECT_TRUE(points.selectPointAt(x, pixelYOf(200.0)));
    EXPECT_FALSE(points.selectPointAt(x, pixelYOf(200.0)));
    EXPECT_FALSE(points.selected);
    EXPECT_EQ(host.selectedHarmonics, (std::vector<int>{1, 1}));
    EXPECT_EQ(points.selectedHarmonic, 1);

    RecordingCanvas canvas;
    // The points were placed directly in the map, so the change is flagged by hand before drawing.
    points.changed = true;
    points.drawPoints(canvas);
    for (const RecordingCanvas::Shape& tick : canvas.ticks())
        EXPECT_EQ(tick.colour, Palette::kPointWhite) << "no highlight without a selection";
}

TEST_F(SpectrumPointsTest, MovingTheSelectedPointRekeysItByTheFrequencyUnderThePixel)
{
    place(100.0f, 220500.0);
    place(100.0f, 300000.0);
    // This selects index 0 of a group of two. Once that point has moved away, the one at 300000
    // slides down to index 0.
    ASSERT_TRUE(points.selectPointAt(points.pixelX(220500.0), pixelYOf(100.0)));
    points.movePointTo(700, 50);
    const float newKey = static_cast<float>(points.binAt(50)) * kHzPerBin;
    ASSERT_EQ(points.points.count(newKey), 1u);
    EXPECT_EQ(points.points.at(100.0f).size(), 1u) << "the other point stays";
    EXPECT_EQ(points.points.at(100.0f)[0].sample, 300000.0);
    // The selection follows the point to its new group. The next move depends on this, as it acts
    // on whatever selKey and selIndex name.
    EXPECT_EQ(points.selKey, newKey);
    EXPECT_EQ(points.selIndex, 0);
    EXPECT_DOUBLE_EQ(points.points.at(newKey)[0].sample, points.sampleAt(700));
    EXPECT_EQ(host.status[1], "Move point frequency (Hz) from 100.00 to " + format("%.2f", newKey));

    // The last point of a group takes its group with it.
    points.movePointTo(700, 80);
    EXPECT_EQ(points.points.count(newKey), 0u);
    points.movePointTo(1000, 80);
    EXPECT_EQ(points.pointCount(), 2u) << "a pixel outside the view moves nothing";
}

TEST_F(SpectrumPointsTest, ArrowStepsFollowShiftAndTheZoom)
{
    EXPECT_EQ(points.arrowStep(false), 1.0);
    EXPECT_EQ(points.arrowStep(true), 20.0);
    points.zoomY = 0.5f;
    EXPECT_EQ(points.arrowStep(false), 0.5);
    // Without Shift the step is the smaller of the two zooms, here min(0.25, 0.5). With Shift it
    // stays at 20 whatever the zoom.
    points.zoomX = 0.25f;
    EXPECT_EQ(points.arrowStep(false), 0.25);
    EXPECT_EQ(points.arrowStep(true), 20.0);
    points.zoomX = 2.0f;
    EXPECT_EQ(points.arrowStep(false), 0.5) << "the smaller zoom";

    points.zoomX = 1.0f;
    points.zoomY = 1.0f;
    place(100.0f, 220500.0);
    ASSERT_TRUE(points.selectPointAt(points.pixelX(220500.0), pixelYOf(100.0)));
    const double before = points.pixelY(points.selBin);
    // Rows grow downwards, so a negative step moves the point up and raises its frequency.
    points.movePoint(0.0, -points.arrowStep(false));
    EXPECT_NEAR(points.pixelY(points.selBin), before - 1.0, 1e-6) << "up one pixel";
    points.movePoint(0.0, points.arrowStep(true));
    // One pixel up and then 20 down leaves the point 19 below its start.
    EXPECT_NEAR(points.pixelY(points.selBin), before + 19.0, 1e-6);
}

TEST_F(SpectrumPointsTest, MovingHarmonicOneToTwoHalvesTheKeys)
{
    place(100.0f, 100000.0);
    place(100.0f, 200000.0);
    place(160.0f, 300000.0);
    // With nothing selected, every point moves. The arguments are 0 based, so a key is scaled by
    // (0 + 1) / (1 + 1): 100 becomes 50 and 160 becomes 80.
    points.moveHarmonicTo(0, 1);
    ASSERT_EQ(points.points.size(), 2u);
    EXPECT_EQ(points.points.at(50.0f).size(), 2u);
    EXPECT_EQ(points.points.at(80.0f).size(), 1u);
    EXPECT_NEAR(points.points.at(50.0f)[0].bin, 50.0 / kHzPerBin, 1e-4);

    // With a selection only the selected point moves: 80 Hz as harmonic 2
    // moved to harmonic 1 becomes 160 Hz.
    ASSERT_TRUE(points.selectPointAt(points.pixelX(300000.0), pixelYOf(80.0)));
    points.moveHarmonicTo(1, 0);
    EXPECT_EQ(points.points.at(50.0f).size(), 2u);
    EXPECT_EQ(points.points.count(80.0f), 0u);
    EXPECT_EQ(points.points.at(160.0f).size(), 1u);
    EXPECT_FALSE(points.selected);
}

TEST_F(SpectrumPointsTest, ShiftingTheBaseUpRaisesEveryKeyByTwoRows)
{
    place(100.0f, 100000.0);
    place(200.0f, 200000.0);
    // Set by hand without a key or index, just to show that shifting ends a selection.
    points.selected = true;
    points.shiftBase(-2);
    EXPECT_FALSE(points.selected);
    // One row is 185 / 300 bins, so two rows are 1.233 bins or about 3.32 Hz: 100 becomes 103.32
    // and 200 becomes 203.32. The shift adds the same amount to both keys and does not scale them.
    const double twoRows = 2.0 * 185.0 / 300.0 * kHzPerBin;
    ASSERT_EQ(points.points.size(), 2u);
    for (const auto& group : points.points)
    {
        const double before = group.first < 150.0f ? 100.0 : 200.0;
        EXPECT_NEAR(group.first, before + twoRows, 1e-3);
        EXPECT_NEAR(group.second[0].bin * kHzPerBin, group.first, 1e-3);
    }
}

TEST_F(SpectrumPointsTest, HoverShowsPositionTimeGrainAndFrequency)
{
    // 12 s in 1000 pixels: column 125 is sample 1.5 x 44100.
    points.sampleCount = 529200;
    points.showHoverStatus(125, 100, 3);
    EXPECT_EQ(host.status[0], "WavIdx=66150 Time=1.50 Grain=3");
    const double frequency = kHzPerBin * points.binAt(100);
    EXPECT_EQ(host.status[1], format(" Frequency=%.2f", frequency) + format(" RPM=%f", frequency * 120.0));

    points.showHoverStatus(125, 100, -1);
    EXPECT_EQ(host.status[0], "WavIdx=66150 Time=1.50");
    // Row -3 lies above the view while the column is still valid: position and time stay, but the
    // frequency field is emptied so that no old value remains.
    points.showHoverStatus(125, -3, 3);
    EXPECT_EQ(host.status[0], "WavIdx=66150 Time=1.50") << "outside the view: no grain";
    EXPECT_EQ(host.status[1], "");
}

TEST_F(SpectrumPointsTest, AStaleSelectionErasesNothing)
{
    place(100.0f, 100000.0);
    place(100.0f, 200000.0);
    ASSERT_TRUE(points.selectPointAt(points.pixelX(200000.0), pixelYOf(100.0)));
    ASSERT_EQ(points.selIndex, 1);

    // Delete All Points, then "Add Point" from the context menu.
    points.clearPoints();
    EXPECT_FALSE(points.selected) << "emptying the points ends the selection";
    host.menuAnswer = SpectrumPoints::kAddPointId;
    ASSERT_EQ(points.showContextMenu(500, 100), SpectrumPoints::kAddPointId);
    click(500, 100);
    EXPECT_FALSE(points.selected);

    // A selection left pointing past its group's end removes nothing.
    const float key = points.points.begin()->first;
    // The group holds one point, so index 4 is past its end. Erasing by that index without a range
    // check would be undefined behaviour.
    points.selKey = key;
    points.selIndex = 4;
    points.selected = true;
    points.deleteSelectedPoint();
    EXPECT_EQ(points.pointCount(), 1u);
    // The stale selection is set up again, so the move meets it however the delete left the
    // fields.
    points.selKey = key;
    points.selIndex = 4;
    points.selected = true;
    points.movePointTo(600, 100);
    EXPECT_EQ(points.pointCount(), 2u) << "the moved point is added, nothing erased";
}

TEST_F(SpectrumPointsTest, DeletingTheSelectedPointKeepsItsGroup)
{
    place(100.0f, 100000.0);
    ASSERT_TRUE(points.selectPointAt(points.pixelX(100000.0), pixelYOf(100.0)));
    points.deleteSelectedPoint();
    EXPECT_FALSE(points.selected);
    // Deleting leaves an empty group behind, whereas moving the last point away removes its group.
    // Code that walks the map must therefore check a group before reading its first point.
    ASSERT_EQ(points.points.count(100.0f), 1u);
    EXPECT_TRUE(points.points.at(100.0f).empty());
}

TEST_F(SpectrumPointsTest, TheContextMenuIsTitledWithTheHarmonicAndTheFrequency)
{
    points.selectedHarmonic = 2;
    // The answer must come back unchanged, as the caller acts on the id.
    host.menuAnswer = SpectrumPoints::kFirstMoveHarmonicId + 4;
    EXPECT_EQ(points.showContextMenu(300, 120), SpectrumPoints::kFirstMoveHarmonicId + 4);
    const double frequency = kHzPerBin * points.binAt(120);
    EXPECT_EQ(points.lastFrequency, frequency);
    ASSERT_EQ(host.menuTitles.size(), 1u);
    EXPECT_EQ(host.menuTitles[0], "Harmonic (3) Frequency: " + format("%f", frequency));

    // A model built without a host has nobody to show the menu, which has to count as a dismissal.
    // Height and bin count are set because the title's frequency depends on them.
    SpectrumPoints alone;
    alone.viewHeight = 300;
    alone.binCount = 185.0f;
    EXPECT_EQ(alone.showContextMenu(10, 10), SpectrumPoints::kMenuDismissed) << "no view, no menu";
}

TEST_F(SpectrumPointsTest, VisibleHarmonicsAreJoinedAcrossThePointsInTime)
{
    // Frequency order and time order are opposed here: by time the points run 120, 110, 100 Hz.
    // Joining them in map order would draw the lines backwards.
    place(100.0f, 300000.0);
    place(120.0f, 100000.0);
    place(110.0f, 200000.0);
    points.visibleHarmonics[1] = true;
    points.maxHarmonicTicks = 1;
    points.changed = true;
    RecordingCanvas canvas;
    points.drawPoints(canvas);
    EXPECT_EQ(points.maxHarmonicTicks, 2) << "raised to the highest visible line";
    EXPECT_EQ(canvas.ticks().size(), 6u);
    const std::vector<RecordingCanvas::Shape> lines = canvas.harmonicLines();
    // Three points make two segments a line. Harmonic 1 is visible without being set here and
    // harmonic 2 was switched on above, hence four.
    ASSERT_EQ(lines.size(), 4u) << "two segments per visible line";
    for (const RecordingCanvas::Shape& line : lines)
    {
        EXPECT_EQ(line.colour, Palette::kPointHighlight);
        EXPECT_LT(line.x1, line.x2) << "joined in time order";
    }
    // Each line starts at the earliest point, the one at 120 Hz, and harmonic 2 starts at twice
    // that.
    EXPECT_EQ(lines[0].y1, static_cast<int>(std::lround(pixelYOf(120.0))));
    EXPECT_EQ(lines[2].y1, static_cast<int>(std::lround(pixelYOf(240.0))));

    points.visibleHarmonics.assign(12, false);
    RecordingCanvas none;
    points.drawPoints(none);
    EXPECT_TRUE(none.harmonicLines().empty());
}
