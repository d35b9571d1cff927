/*
 * Keeps the load rows as editable texts and derives the radio labels from them in a separate step.
 * Texts come from fill or from an edit that rejects has checked; sync must follow before
 * shownRowOf can find a changed row, because it searches the labels and not the texts.
 */
#include "sonovar/panels/logic/LoadPointRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int LoadPointRows::wholePercentage(float load)
{
    return static_cast<int>(std::lround(load * 100.0f));
}

int LoadPointRows::rowValue(const std::string& text)
{
    // Text without a leading number gives 0, a value that rejects refuses outside the default row.
    return std::atoi(text.c_str());
}

bool LoadPointRows::isEditable(int row)
{
    return row > 0 && row < rowCount - 1 && row != defaultRow;
}

bool LoadPointRows::rejects(int row, int value) const
{
    for (int other = 0; other < rowCount; ++other)
    {
        if (other != row && !texts[other].empty() && rowValue(texts[other]) == value)
            return true;
    }
    // Together the checks leave rows 1 to 3 the values -99 to -1 and rows 5 to 7 the values 1 to
    // 99.
    const bool beforeDefault = row < defaultRow;
    if (value < 0 && !beforeDefault)
        return true;
    if (value >= 0 && beforeDefault)
        return true;
    if (value < -100 || value > 100)
        return true;
    if (value == -100 && row != 0)
        return true;
    if (value == 0 && row != defaultRow)
        return true;
    if (value == 100 && row != rowCount - 1)
        return true;
    return false;
}

void LoadPointRows::reset()
{
    for (std::string& text : texts)
        text.clear();
    texts[0] = "-100";
    texts[defaultRow] = "0";
    texts[rowCount - 1] = "100";
}

void LoadPointRows::fill(const std::vector<LoadPoint>& points)
{
    reset();
    std::vector<float> loads;
    loads.reserve(points.size());
    for (const LoadPoint& point : points)
        loads.push_back(point.load);
    // Ascending order decides who gets a row: of -0.9, -0.6, -0.4 and -0.1 the first three fill
    // rows 1 to 3 and -0.1 finds none.
    std::sort(loads.begin(), loads.end());

    int nextDeceleration = 1;
    int nextAcceleration = defaultRow + 1;
    for (float load : loads)
    {
        if (load > -1.0f && load < 0.0f && nextDeceleration < defaultRow)
            texts[nextDeceleration++] = std::to_string(wholePercentage(load));
        else if (load > 0.0f && load < 1.0f && nextAcceleration < rowCount - 1)
            texts[nextAcceleration++] = std::to_string(wholePercentage(load));
    }
}

void LoadPointRows::sync()
{
    // Going through the integer turns "020" into "20", the spelling shownRowOf compares with.
    for (int row = 0; row < rowCount; ++row)
        labels[row] = texts[row].empty() ? std::string() : std::to_string(rowValue(texts[row]));
}

int LoadPointRows::shownRowOf(float load) const
{
    const std::string label = std::to_string(wholePercentage(load));
    for (int row = 0; row < rowCount; ++row)
    {
        if (labels[row] == label)
            return row;
    }
    return -1;
}
