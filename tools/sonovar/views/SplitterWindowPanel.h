#pragma once

#include <wx/panel.h>

class wxIdleEvent;
class wxSplitterWindow;

// A panel split horizontally into a top and a bottom panel; the sash moves
// to 30 pixels from the top once the splitter is first idle.
class SplitterWindowPanel : public wxPanel
{
public:
    SplitterWindowPanel(wxWindow* parent, const wxString& name);

    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_topPanel = nullptr;
    wxPanel* m_bottomPanel = nullptr;

private:
    void updateSash(wxIdleEvent& event);
};
