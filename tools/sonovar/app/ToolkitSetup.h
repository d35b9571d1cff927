#pragma once

// Settings the window toolkit reads when it starts, so call before it does.
// Scroll bars stay shown: several editor pages are narrower than their rows in
// the default layout and scroll sideways, and GTK's overlay scroll bars only
// appear under the pointer. A value the user set is kept.
void prepareToolkit();
