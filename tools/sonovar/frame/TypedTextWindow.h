#pragma once

#include <wx/spinctrl.h>
#include <wx/textentry.h>
#include <wx/window.h>

// Whether window takes typed text (a text field, a spin control): there Space and
// the other keys of the frame keep their usual work.
inline bool takesTypedText(wxWindow* window)
{
    return dynamic_cast<wxTextEntry*>(window) != nullptr || dynamic_cast<wxSpinCtrlBase*>(window) != nullptr;
}
