#pragma once

#include <functional>
#include <string>
#include <vector>

// The rules both steady-loop panels (engine and exhaust) apply to their six
// rows, without the toolkit: how an RPM text reads and is written, how a row's
// slider values become a loop's gain and crossfade shape, and which loops a
// rebuild of the whole list adds.

constexpr int kLoopRowCount = 6;

// The number an RPM text holds as the C library's atof reads it: the leading
// number of the text, 0 when there is none.
double readRpmText(const std::string& text);

// An RPM as the rows write it: the value truncated towards zero, no decimals.
// Defined for every finite value, however large; NaN and infinities give "0".
std::string formatRpmText(double rpm);

// Truncation towards zero into an int that holds at the int's limits (NaN: 0),
// for RPMs and dB values that reach an int-typed display.
int truncateToIntHeld(double value);

// A slider's whole dB as a linear gain: 10^(dB x 0.05) in single precision.
float gainFromSliderDb(int db);
// A cross point slider value (-100..100) as the loop's curveAlpha.
float curveAlphaFromSlider(int value);
// The slider value of a curveAlpha: trunc(curveAlpha x 100), held in -100..100.
int sliderFromCurveAlpha(float curveAlpha);

// Largest RPM a preset may compute: every RPM is shown and handed on as a 32-bit int.
constexpr double kMaxRowRpm = 2147483647.0;

// The check of one row (row counted from 0) before its loop is added: the RPMs
// must be numbers up to the loops' bound (kMaxLoopRpm), then validateLoopRpms
// with the previous row's values (all -1 for the first row). Logs the rule
// broken; problem, when given, receives it in words naming the row (counted
// from 1 as the designer sees the rows) and the field.
bool checkLoopRowRpms(int row, float previousRoot, float previousMin, float previousMax, double root, double min,
                      double max, std::string* problem = nullptr);

// One row as a rebuild reads it.
struct LoopRowInput
{
    std::string path;
    std::string rpmMinText;
    std::string rpmMaxText;
    std::string rpmRootText;
    float gain = 1.0f;
    float curveAlpha = 0.0f;
};

// What a rebuild does with a row, in row order.
struct LoopRebuildStep
{
    enum Kind
    {
        ClearRpmTexts,  // the row has no file: its three RPM texts are emptied
        AddLoop,        // the row's loop goes into the list
        InvalidRow,     // the row check failed: the rebuild stops here
    };
    Kind kind = AddLoop;
    int row = 0;
    std::string problem;  // InvalidRow: what is wrong, naming the row and the field
    std::string path;
    float rpmMin = 0.0f;
    float rpmMax = 0.0f;
    float rpmRoot = 0.0f;
    float gain = 1.0f;
    float curveAlpha = 0.0f;
};

// The steps of rebuilding the loop list from the rows. A row with a file but
// an empty RPM text gives no step. Each row is checked against the texts the
// previous row holds by then (a row without a file has had its texts emptied,
// which read as 0). The first failing check ends the list with InvalidRow.
std::vector<LoopRebuildStep> planLoopRebuild(const std::vector<LoopRowInput>& rows);

// The row preview's scan of the six Play toggles, in row order: the first
// pressed toggle whose row has a file and whose sound starts (start(row) is
// true) wins; pressed rows without a file or whose sound does not start are
// passed over. The winning row, or -1.
int scanPreviewToggles(const std::vector<bool>& pressed, const std::vector<bool>& hasFile,
                       const std::function<bool(int)>& start);
