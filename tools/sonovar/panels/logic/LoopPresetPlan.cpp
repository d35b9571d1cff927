/*
 * Turns the rows' root texts into an ordered list of text changes and loop additions, leaving it
 * to the caller to carry them out. A row's Max depends on the next root, so its AddLoop is emitted
 * while the following row is read, and the last row is closed after the scan. Roots 1000, 2000 and
 * 3000 give the ranges 1000 to 1990, 1010 to 2990 and 2010 to 3000.
 */
#include "sonovar/panels/logic/LoopPresetPlan.h"

#include "sonovar/panels/logic/LoopRowRules.h"

#include <cmath>

namespace
{
PresetAction invalidRow(int row)
{
    PresetAction action;
    action.kind = PresetAction::InvalidRow;
    action.row = row;
    return action;
}

PresetAction setText(PresetAction::Kind kind, int row, double value)
{
    PresetAction action;
    action.kind = kind;
    action.row = row;
    action.value = value;
    return action;
}

PresetAction addLoop(const PresetRowInput& input, int row, double min, double max, double root, bool last)
{
    PresetAction action;
    action.kind = PresetAction::AddLoop;
    action.row = row;
    action.rpmMin = static_cast<float>(min);
    action.rpmMax = static_cast<float>(max);
    action.rpmRoot = static_cast<float>(root);
    action.gain = input.gain;
    action.curveAlpha = input.curveAlpha;
    action.last = last;
    return action;
}

// A root whose neighbouring Min and Max (root +- 10) are still 32-bit ints.
bool rootFits(double root)
{
    // The finite test is needed because strtod also reads "inf" and "nan" as numbers.
    return std::isfinite(root) && root <= kMaxRowRpm - 10.0 && root >= -kMaxRowRpm + 10.0;
}
}

PresetPlan planPresetRpms(const std::vector<PresetRowInput>& rows)
{
    PresetPlan plan;
    if (rows.empty() || !rows[0].hasFile || rows[0].rpmRootText.empty() ||
        !rootFits(readRpmText(rows[0].rpmRootText)))
    {
        plan.outcome = PresetPlan::InvalidRow0;
        plan.actions.push_back(invalidRow(0));
        return plan;
    }
    const double firstRoot = readRpmText(rows[0].rpmRootText);
    // The texts are what the rows show: Min and Max are read back as written.
    std::vector<double> minShown(rows.size(), 0.0);
    minShown[0] = std::trunc(firstRoot);
    plan.actions.push_back(setText(PresetAction::SetRpmMin, 0, firstRoot));

    const int count = static_cast<int>(rows.size());
    int row = 1;
    // A text of "nan" compares unequal to 0, so it does not end the scan here but is refused by
    // rootFits below.
    for (; row < count && !rows[row].rpmRootText.empty() && readRpmText(rows[row].rpmRootText) != 0.0; ++row)
    {
        if (!rows[row - 1].hasFile)
        {
            plan.actions.push_back(invalidRow(row));
            break;
        }
        const double previousRoot = readRpmText(rows[row - 1].rpmRootText);
        const double root = readRpmText(rows[row].rpmRootText);
        if (!rootFits(root))
        {
            plan.outcome = PresetPlan::RootTooLarge;
            plan.actions.push_back(invalidRow(row));
            return plan;
        }
        minShown[row] = std::trunc(previousRoot + 10.0);
        plan.actions.push_back(setText(PresetAction::SetRpmMin, row, previousRoot + 10.0));
        plan.actions.push_back(setText(PresetAction::SetRpmMax, row - 1, root - 10.0));
        const double previousMin = minShown[row - 1];
        // Roots 1000 and 1005 would give row 0 the range 1000 to 995. Both texts are already in
        // the actions by then, but no AddLoop for row 0 follows.
        if (root - 10.0 < previousMin)
        {
            plan.outcome = PresetPlan::Overlap;
            plan.overlapMin = previousMin;
            plan.overlapMax = root - 10.0;
            return plan;
        }
        plan.actions.push_back(addLoop(rows[row - 1], row - 1, previousMin, root - 10.0, previousRoot, false));
    }

    // row stands on the first row not taken, whether the scan ran out or broke off. A single row
    // with root 1000 gets the range 1000 to 1000.
    const int last = row - 1;
    const double root = readRpmText(rows[last].rpmRootText);
    plan.actions.push_back(setText(PresetAction::SetRpmMax, last, root));
    plan.actions.push_back(addLoop(rows[last], last, minShown[last], root, root, true));
    return plan;
}
