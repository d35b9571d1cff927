#include "sonovar/panels/WrappedRows.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/wrapsizer.h>

#include <algorithm>

void relayoutWrappedRowsOnResize(wxScrolledWindow* window)
{
    window->Bind(wxEVT_SIZE, [window](wxSizeEvent& event) {
        event.Skip();
        // Queued to the window itself: it is dropped should the window go first.
        window->CallAfter([window] {
            window->Layout();
            window->FitInside();
            window->Refresh();
        });
    });
}

namespace
{
int narrowestWidth(wxSizerItem* item)
{
    if (!item->IsShown())
        return 0;
    int inner = 0;
    if (wxSizer* sizer = item->GetSizer())
        inner = narrowestWidth(sizer);
    else if (wxWindow* window = item->GetWindow())
        inner = window->GetEffectiveMinSize().x;
    else
        inner = item->GetMinSize().x;
    const int flags = item->GetFlag();
    const int sides = ((flags & wxLEFT) != 0 ? 1 : 0) + ((flags & wxRIGHT) != 0 ? 1 : 0);
    return std::max(inner, 0) + sides * item->GetBorder();
}

void fitWrappedRows(wxScrolledWindow* window)
{
    wxSizer* column = window->GetSizer();
    if (column == nullptr)
        return;
    const int narrowest = narrowestWidth(column);
    // A scroll bar that comes or goes with the new height changes the width shown.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int shown = window->GetClientSize().x;
        const int width = std::max(shown, narrowest);
        window->SetVirtualSize(width, heightAtWidth(column, width));
        window->Layout();
        if (window->GetClientSize().x == shown)
            break;
    }
    window->Refresh();
}
}

int narrowestWidth(wxSizer* sizer)
{
    if (sizer == nullptr)
        return 0;
    const bool wraps = dynamic_cast<wxWrapSizer*>(sizer) != nullptr;
    auto* box = dynamic_cast<wxBoxSizer*>(sizer);
    if (box == nullptr)
        return sizer->GetMinSize().x;
    // A wrapping row and a column are as narrow as their widest item; a row
    // that does not wrap takes all of its items side by side.
    const bool sideBySide = !wraps && box->GetOrientation() == wxHORIZONTAL;
    int width = 0;
    for (wxSizerItem* item : sizer->GetChildren())
    {
        const int itemWidth = narrowestWidth(item);
        width = sideBySide ? width + itemWidth : std::max(width, itemWidth);
    }
    return width;
}

int heightAtWidth(wxSizer* column, int width)
{
    // Every item's own minimum known, rows that do not wrap included.
    column->GetMinSize();
    int height = 0;
    for (wxSizerItem* item : column->GetChildren())
    {
        if (!item->IsShown())
            continue;
        // As the column's own layout does: each row learns the width first
        // (less its borders), then tells the height it takes in it.
        item->InformFirstDirection(wxHORIZONTAL, width, -1);
        height += item->GetMinSizeWithBorder().y;
    }
    return height;
}

void fitWrappedRowsOnResize(wxScrolledWindow* window)
{
    // The window lays itself out only here: the toolkit's own layout on a
    // resize takes the height the rows had at the former width.
    window->SetAutoLayout(false);
    // At once, while GTK allocates the window: its controls take their places
    // in the same pass, not a frame later.
    window->Bind(wxEVT_SIZE, [window](wxSizeEvent& event) {
        event.Skip();
        fitWrappedRows(window);
    });
    fitWrappedRows(window);
}
