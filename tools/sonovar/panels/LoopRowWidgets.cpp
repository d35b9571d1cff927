/*
 * Creates the shared row table on first use and returns a reference to it.
 */
#include "sonovar/panels/LoopRowWidgets.h"

std::vector<LoopRowWidgets>& loopRowWidgets()
{
    static std::vector<LoopRowWidgets> table;
    return table;
}
