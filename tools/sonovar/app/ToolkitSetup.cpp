/*
 * Sets one GTK environment variable unless it already has a value; does nothing under other
 * toolkits.
 */
#include "sonovar/app/ToolkitSetup.h"

#include <wx/defs.h>

#include <cstdlib>

void prepareToolkit()
{
#ifdef __WXGTK__
    setenv("GTK_OVERLAY_SCROLLING", "0", 0);
#endif
}
