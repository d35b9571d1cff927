/*
 * Puts controls into the state a user's action would leave and then sends the matching event by
 * hand, because the toolkit's setters used here do not send it. The state is set first, so a
 * handler that reads the control sees the new value. Events are processed synchronously: the
 * handlers have run when a call returns.
 */
#include "ControlEvents.h"

#include <wx/button.h>
#include <wx/event.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace
{
void sendCommand(wxWindow* control, wxEventType type, int value)
{
    wxCommandEvent event(type, control->GetId());
    // Handlers that ask which control sent the event find it here; the constructor only takes the
    // id.
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
}
}

void typeAndLeave(wxTextCtrl* text, const std::string& value)
{
    text->ChangeValue(wxString::FromUTF8(value));
    leave(text);
}

void leave(wxTextCtrl* text)
{
    wxFocusEvent event(wxEVT_KILL_FOCUS, text->GetId());
    event.SetEventObject(text);
    text->GetEventHandler()->ProcessEvent(event);
}

void moveSlider(wxSlider* slider, int value)
{
    slider->SetValue(value);
    // Reads the value back, so the event carries what the slider really holds after SetValue.
    sendCommand(slider, wxEVT_SLIDER, slider->GetValue());
}

void pressButton(wxButton* button)
{
    sendCommand(button, wxEVT_BUTTON, 0);
}

void chooseRadio(wxRadioButton* radio)
{
    radio->SetValue(true);
    sendCommand(radio, wxEVT_RADIOBUTTON, 1);
}

void pressToggle(wxToggleButton* toggle, bool pressed)
{
    toggle->SetValue(pressed);
    sendCommand(toggle, wxEVT_TOGGLEBUTTON, pressed ? 1 : 0);
}

void pickFile(wxFilePickerCtrl* picker, const std::string& path)
{
    picker->SetPath(wxString::FromUTF8(path));
    // Takes the path from the picker, so event and control agree.
    wxFileDirPickerEvent event(wxEVT_FILEPICKER_CHANGED, picker, picker->GetId(), picker->GetPath());
    picker->GetEventHandler()->ProcessEvent(event);
}
