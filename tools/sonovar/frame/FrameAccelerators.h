#pragma once

// The main frame's own keys, besides the shortcuts its menu texts carry: Space
// without modifiers plays or stops, Ctrl+C and Ctrl+V copy and paste a load
// panel's equalizer. The frame sends them only while the keyboard is not in a
// text entry, where the keys keep their usual work.
struct FrameAccelerator
{
    int modifiers;
    int keyCode;
    int commandId;
};

constexpr int kFrameAcceleratorCount = 3;
extern const FrameAccelerator kFrameAccelerators[kFrameAcceleratorCount];

// The command of a key with exactly these modifiers (wxMOD_ flags and a
// wxKeyEvent key code), or 0 when it is none of the frame's keys.
int findFrameAccelerator(int modifiers, int keyCode);
