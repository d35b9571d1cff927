#pragma once

class wxScrolledWindow;
class wxSizer;

// A scrolled panel whose rows wrap (wxWrapSizer): a row knows its height only
// once it has been given its width, so after each resize the panel is laid out
// a second time, when the rows below a wrapped one find their place, and the
// scrolled area follows.
void relayoutWrappedRowsOnResize(wxScrolledWindow* window);

// The width below which the sizer's rows cannot wrap any further, in pixels:
// its widest item that does not wrap, with the borders around it. Unlike the
// sizer's minimum size it does not depend on how the rows are wrapped now.
int narrowestWidth(wxSizer* sizer);

// The height a column of rows (a vertical sizer) takes when laid out at width,
// found without laying it out: its rows learn their width first. A column laid
// out in less height than its rows need squeezes them, and GTK then complains
// about every control that gets less than its minimum.
int heightAtWidth(wxSizer* column, int width);

// A scrolled window whose sizer is a column of rows that wrap: after each
// resize it is laid out at the width it shows (or its narrowest, scrolling
// sideways), and it scrolls over the height its rows then take. Call once the
// window has its sizer.
void fitWrappedRowsOnResize(wxScrolledWindow* window);
