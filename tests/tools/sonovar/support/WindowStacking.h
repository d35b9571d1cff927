#pragma once

class wxTopLevelWindow;

// Whether the X server stacks upper's window above lower's. Both are shown
// top-level windows of this process, told apart by their titles. Without a
// window manager the windows are the root's children, in stacking order.
bool isStackedAbove(wxTopLevelWindow* upper, wxTopLevelWindow* lower);
