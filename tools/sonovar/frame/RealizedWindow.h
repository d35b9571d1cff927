#pragma once

class wxTopLevelWindow;

// Creates the window's native window before it is first shown. Under GTK with
// a window manager, a top-level window that has none yet is shown late, once
// the manager reports its frame extents, and for that moment the toolkit lays
// it out at a pixel or two: its menu bar then gets less than it needs. With
// the native window made, it shows at once at its size.
void realizeBeforeShow(wxTopLevelWindow& window);
