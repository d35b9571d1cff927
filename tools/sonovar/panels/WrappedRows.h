#pragma once

class wxScrolledWindow;

// A scrolled panel whose rows wrap (wxWrapSizer): a row knows its height only
// once it has been given its width, so after each resize the panel is laid out
// a second time, when the rows below a wrapped one find their place, and the
// scrolled area follows.
void relayoutWrappedRowsOnResize(wxScrolledWindow* window);
