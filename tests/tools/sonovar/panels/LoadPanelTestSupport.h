#pragma once

#include "ControlEvents.h"
#include "GuiTest.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/LoadSimulationPanel.h"

#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>
#include <wx/scrolwin.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>

// The controls of a load simulation panel driven through their own events, as a
// designer's clicks, drags and typing raise them.

inline void slide(wxSlider* slider, int value)
{
    slider->SetValue(value);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetEventObject(slider);
    event.SetInt(slider->GetValue());
    slider->GetEventHandler()->ProcessEvent(event);
}

inline void tick(wxCheckBox* box, bool ticked)
{
    box->SetValue(ticked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(ticked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

inline void choose(wxChoice* choice, int selection)
{
    choice->SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(selection);
    choice->GetEventHandler()->ProcessEvent(event);
}

inline void click(wxRadioButton* radio)
{
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
}

inline void press(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

inline void pickPreset(wxComboBox* combo, const std::string& name)
{
    ASSERT_TRUE(combo->SetStringSelection(wxString::FromUTF8(name))) << name;
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(combo->GetSelection());
    event.SetString(combo->GetValue());
    combo->GetEventHandler()->ProcessEvent(event);
}

// A menu command or key of the frame.
inline void command(TessaroFrame* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

// Brings the notebook page holding window forward (in the frame's current mode).
inline void showPage(TessaroFrame* frame, wxWindow* window)
{
    wxAuiNotebook* notebook = frame->getMode() == 2 ? frame->getSteadyRightNotebook() : frame->getGranularNotebook();
    const int index = notebook->GetPageIndex(window);
    ASSERT_NE(index, wxNOT_FOUND) << window->GetName();
    notebook->SetSelection(static_cast<size_t>(index));
}

// The load pages' pane made wide, as a designer drags its sash, and the page scrolled down
// to a window: for screenshots that show the equalizer's rows.
inline void widenLoadPane(TessaroFrame* frame, int width)
{
    wxAuiManager& manager = frame->getAuiManager();
    wxAuiPaneInfo& pane =
        manager.GetPane(frame->getMode() == 2 ? static_cast<wxWindow*>(frame->getSteadyRightNotebook())
                                              : static_cast<wxWindow*>(frame->getGranularNotebook()));
    pane.MinSize(width, -1).BestSize(width, -1);
    manager.Update();
}

inline void scrollTo(LoadSimulationPanel* panel, wxWindow* window)
{
    wxScrolledWindow* scroll = dynamic_cast<wxScrolledWindow*>(panel->GetParent());
    ASSERT_NE(scroll, nullptr);
    int stepX = 1;
    int stepY = 1;
    scroll->GetScrollPixelsPerUnit(&stepX, &stepY);
    scroll->Scroll(0, 0);
    const wxPoint at = window->GetPosition();
    scroll->Scroll(0, std::max(0, at.y - 40) / std::max(stepY, 1));
}
