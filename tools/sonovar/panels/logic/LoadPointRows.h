#pragma once

#include "synthesis/LoadSimulationRuntimeSettings.h"

#include <array>
#include <string>
#include <vector>

// The nine load rows of the load simulation editor: a text and a radio label each.
// Row 0 holds -100 (full deceleration), the default row 4 holds 0 and row 8 holds 100;
// rows 1 to 3 take deceleration loads, rows 5 to 7 acceleration loads, as whole
// percentages. A label is what the row's radio shows; an empty label hides the radio.
//
// Loads are single-precision fractions, so a point and a row are matched through the
// point's whole percentage (load * 100 rounded to the nearest integer): 0.2 belongs to
// the row "20" although 0.2f * 100 is a hair below 20.
class LoadPointRows
{
public:
    static constexpr int rowCount = 9;
    static constexpr int defaultRow = 4;

    LoadPointRows() { reset(); }

    static int wholePercentage(float load);
    // The leading integer of a row text, as atoi reads it.
    static int rowValue(const std::string& text);
    // Rows 1 to 3 and 5 to 7; the fixed rows are not edited.
    static bool isEditable(int row);

    // Whether value may not stand in row: taken by another non-empty row, on the wrong side
    // of the default row, beyond -100..100, or one of the fixed values outside its row.
    bool rejects(int row, int value) const;

    // The initial texts: "-100", "0" and "100" in the fixed rows, the others empty.
    // Labels are left as they are until sync.
    void reset();
    // reset, then the points' whole percentages in ascending load: the next free
    // deceleration row for -1 < load < 0, the next free acceleration row for 0 < load < 1.
    // Points at -1, 0 and 1 belong to the fixed rows; points that find no free row, and
    // points outside -1..1, get none.
    void fill(const std::vector<LoadPoint>& points);
    // Each label from its row's text: empty for an empty text, else the text's integer.
    void sync();

    // The row whose label is value's whole percentage, or -1.
    int shownRowOf(float load) const;
    bool hasShownRow(float load) const { return shownRowOf(load) >= 0; }

    std::array<std::string, rowCount> texts;
    std::array<std::string, rowCount> labels;
};
