/*
 * Builds a splitter with two sunken panels, each with an empty vertical sizer ready for content,
 * and lets it fill the whole window. The sash is placed in two stages: the constructor splits at a
 * default position, and an idle handler sets the final one.
 */
#include "sonovar/views/SplitterWindowPanel.h"

#include <wx/sizer.h>
#include <wx/splitter.h>

namespace
{
constexpr int kSashPosition = 30;
}

SplitterWindowPanel::SplitterWindowPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, name)
{
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
    m_topPanel = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxBORDER_SUNKEN | wxTAB_TRAVERSAL, "panel");
    m_topPanel->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_bottomPanel = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxBORDER_SUNKEN | wxTAB_TRAVERSAL, "panel");
    m_bottomPanel->SetSizer(new wxBoxSizer(wxVERTICAL));
    // Position 0 asks wxWidgets for a split in the middle.
    m_splitter->SplitHorizontally(m_topPanel, m_bottomPanel, 0);
    sizer->Add(m_splitter, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    m_splitter->Bind(wxEVT_IDLE, &SplitterWindowPanel::updateSash, this);
}

void SplitterWindowPanel::updateSash(wxIdleEvent&)
{
    m_splitter->SetSashPosition(kSashPosition, true);
    // Runs once: left bound, every idle event would pull the sash back and undo the user's
    // dragging.
    m_splitter->Unbind(wxEVT_IDLE, &SplitterWindowPanel::updateSash, this);
}
