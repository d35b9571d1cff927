#pragma once

#include <string>
#include <vector>

// "Preset RPMs" of the steady-loop panels, without the toolkit: every row's
// RPM range derived from the roots. A row's Min is the previous root + 10 and
// the previous row's Max is this root - 10, so neighbouring ranges overlap
// between the two roots; the first row's Min is its own root and the last
// row's Max its own root.

// One row as the preset reads it.
struct PresetRowInput
{
    bool hasFile = false;
    std::string rpmRootText;
    float gain = 1.0f;
    float curveAlpha = 0.0f;
};

// What the preset does, in order.
struct PresetAction
{
    enum Kind
    {
        SetRpmMin,  // the row's RPM Min text becomes value
        SetRpmMax,  // the row's RPM Max text becomes value
        AddLoop,    // the row's loop goes into the list; a failure ends the preset
        InvalidRow, // logged as "onPresetRPMLoops: Invalid row %d"
    };
    Kind kind = AddLoop;
    int row = 0;
    double value = 0.0;
    float rpmMin = 0.0f;
    float rpmMax = 0.0f;
    float rpmRoot = 0.0f;
    float gain = 1.0f;
    float curveAlpha = 0.0f;
    // The last row's loop: what follows it runs only when it is added.
    bool last = false;
};

struct PresetPlan
{
    enum Outcome
    {
        Complete,     // the last action adds the last row
        InvalidRow0,  // row 0 has no file, no root or a root beyond 32 bits: the list stays as it is
        Overlap,      // a row's range would end below its Min: the preset stops after the actions
        RootTooLarge, // a later root beyond 32 bits: the preset stops after the actions
    };
    Outcome outcome = Complete;
    // Run in order once the list is emptied (except for InvalidRow0, which only logs).
    std::vector<PresetAction> actions;
    // Overlap: the Min and the Max that do not make a range.
    double overlapMin = 0.0;
    double overlapMax = 0.0;
};

// The preset's actions for the rows. Rows 1, 2, ... take part while their
// root text is not empty and not 0; a row whose previous row has no file ends
// the scan (it is logged as invalid and the previous row is taken as the last).
// A root whose range would leave the 32-bit ints (root +- 10) counts as an
// invalid row that stops the preset.
// The actions are listed as if every loop were added; the panel stops at the
// first AddLoop that fails.
PresetPlan planPresetRpms(const std::vector<PresetRowInput>& rows);
