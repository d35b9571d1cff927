/*
 * Maps a key press to a command id by searching a small fixed table.
 */
#include "sonovar/frame/FrameAccelerators.h"

#include "sonovar/frame/CommandIds.h"

#include <wx/defs.h>

const FrameAccelerator kFrameAccelerators[kFrameAcceleratorCount] = {
    {wxMOD_NONE, WXK_SPACE, CommandId::PlayStop},
    {wxMOD_CONTROL, 'C', CommandId::CopyLoadPoints},
    {wxMOD_CONTROL, 'V', CommandId::PasteLoadPoints},
};

int findFrameAccelerator(int modifiers, int keyCode)
{
    for (const FrameAccelerator& accelerator : kFrameAccelerators)
    {
        // Modifiers are compared whole, so Ctrl+Shift+C does not match the Ctrl+C entry.
        if (accelerator.modifiers == modifiers && accelerator.keyCode == keyCode)
            return accelerator.commandId;
    }
    // No table entry uses id 0, so it can stand for no match.
    return 0;
}
