#include "sonovar/panels/WrappedRows.h"

#include <wx/scrolwin.h>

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
