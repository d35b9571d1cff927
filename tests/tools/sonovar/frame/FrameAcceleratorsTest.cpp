/*
 * Runs a table of modifier and key pairs through findFrameAccelerator: three pairs must give their
 * command id, and six near misses must give 0.
 */
#include "sonovar/frame/FrameAccelerators.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

TEST(FrameAcceleratorsTest, SpaceAloneAndControlWithCOrVAreTheFramesKeys)
{
    const struct
    {
        int modifiers;
        int keyCode;
        int command;
    } cases[] = {
        {wxMOD_NONE, WXK_SPACE, 7999},
        {wxMOD_CONTROL, 'C', 6018},
        {wxMOD_CONTROL, 'V', 6019},
        // Shift+Space belongs to the Play menu's "Play/Stop Source".
        {wxMOD_SHIFT, WXK_SPACE, 0},
        {wxMOD_CONTROL, WXK_SPACE, 0},
        {wxMOD_NONE, 'C', 0},
        {wxMOD_CONTROL | wxMOD_SHIFT, 'C', 0},
        {wxMOD_ALT, 'V', 0},
        {wxMOD_CONTROL, 'X', 0},
    };
    // EXPECT carries on after a mismatch, so one run reports every wrong pair.
    for (const auto& c : cases)
        EXPECT_EQ(findFrameAccelerator(c.modifiers, c.keyCode), c.command)
            << "modifiers " << c.modifiers << ", key " << c.keyCode;
}
