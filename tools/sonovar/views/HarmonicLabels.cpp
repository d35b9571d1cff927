/*
 * Builds the label list once, on the first call, and hands every caller the same vector by
 * reference.
 */
#include "sonovar/views/HarmonicLabels.h"

const std::vector<std::string>& harmonicLabels()
{
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> names;
        for (int i = 1; i <= 12; ++i)
            names.push_back(std::to_string(i));
        return names;
    }();
    return labels;
}
