/*
 * Builds the frame's menu bar and toolbar and sends a few keys on as menu commands. Menu items,
 * toolbar buttons and matched keys all end in a command event with an id from CommandIds.h, so one
 * handler can serve a command whichever way it was given. The harmonic submenus and the recent
 * files take consecutive ids from a base id, and a handler gets the index back by subtraction.
 * createMenuBar calls createViewMenu partway through, and its default check marks depend on the
 * harmonic submenus that call stores in members.
 */
#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/FrameAccelerators.h"
#include "sonovar/frame/TypedTextWindow.h"
#include "sonovar/views/HarmonicLabels.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/filehistory.h>
#include <wx/fileconf.h>
#include <wx/menu.h>

#include "sonovar/frame/ClearLogIcon.xpm"

namespace
{
// The history takes the ids FirstRecentFile to FirstRecentFile + 4, and onSelectRecentFiles
// subtracts the base again. A higher count needs as many more free ids after the base.
constexpr int kRecentFileCount = 5;

// A submenu under a parent item with an id of its own: carrying a child's id,
// the parent would answer lookups by that id in the child's place.
void appendSubMenu(wxMenu* menu, wxMenu* subMenu, const wxString& text)
{
    // The parent menu owns the submenu from here on, so callers may keep plain pointers to it but
    // must not delete it.
    menu->Append(wxID_ANY, text, subMenu);
}

// Items first, first + 1, ... labelled with the harmonic names.
wxMenu* createHarmonicMenu(int firstId, wxItemKind kind)
{
    // With wxITEM_RADIO the consecutive items form one group in which a single item is checked;
    // wxITEM_CHECK items are independent of each other.
    wxMenu* menu = new wxMenu();
    const std::vector<std::string>& labels = harmonicLabels();
    // The id is the base plus the label's index, so the third label gets firstId + 2. Reordering
    // the labels changes which harmonic an id means.
    for (size_t i = 0; i < labels.size(); ++i)
        menu->Append(firstId + static_cast<int>(i), wxString::FromUTF8(labels[i]), wxEmptyString, kind);
    return menu;
}
}

// Needs m_config, which holds the recent files. The finished menus pass to the menu bar and the
// bar to the frame, which deletes them with itself.
void TessaroFrame::createMenuBar()
{
    wxMenu* recentMenu = new wxMenu();
    m_fileHistory.reset(new wxFileHistory(kRecentFileCount, CommandId::FirstRecentFile));
    m_fileHistory->SetMenuPathStyle(wxFH_PATH_SHOW_ALWAYS);
    // The history only refers to the menu and does not own it. The menu has to be attached before
    // Load, so that the stored paths show up in it.
    m_fileHistory->UseMenu(recentMenu);
    m_fileHistory->AddFilesToMenu();
    m_fileHistory->Load(*m_config);

    wxMenu* fileMenu = new wxMenu();
    fileMenu->Append(CommandId::New, "New\tCtrl-N");
    fileMenu->Append(CommandId::Open, "Open\tCtrl-O");
    fileMenu->Append(CommandId::Save, "Save\tCtrl-S");
    fileMenu->Append(CommandId::SaveAs, "Save As\tCtrl-Shift-S");
    fileMenu->AppendSeparator();
    fileMenu->Append(CommandId::ImportRuntimeData, "Import Runtime Data");
    fileMenu->Append(CommandId::ExportForRuntime, "Export for Runtime...\tCtrl-E");
    fileMenu->AppendSeparator();
    fileMenu->Append(CommandId::Preferences, "&Preferences...");
    fileMenu->AppendSeparator();
    appendSubMenu(fileMenu, recentMenu, "&Recent Files");
    fileMenu->AppendSeparator();
    // Built by hand instead of through Append(id, text), because the bitmap has to be set before
    // the item joins the menu to show on every platform.
    wxMenuItem* clearLog = new wxMenuItem(fileMenu, CommandId::ClearLog, "Clear &Log");
    clearLog->SetBitmap(wxBitmap(clear_log_xpm));
    fileMenu->Append(clearLog);
    fileMenu->AppendSeparator();
    fileMenu->Append(CommandId::Exit, "E&xit\tAlt-F4", "Exit");

    wxMenu* modeMenu = new wxMenu();
    // The first radio item of the group starts checked.
    modeMenu->AppendRadioItem(CommandId::ModeSteadyLoop, "Steady Loop");
    modeMenu->AppendRadioItem(CommandId::ModeGranular, "Granular");

    wxMenu* playMenu = new wxMenu();
    playMenu->Append(CommandId::PlayStopSource, "Play/Stop Source\tShift-Space");

    // Has to come before the Check calls below: it creates the two harmonic menus they use.
    wxMenu* viewMenu = createViewMenu();

    wxMenu* editMenu = new wxMenu();
    editMenu->Append(CommandId::ExtractAndRefineGrains, "&Start Granular Synthesis\tCtrl-Shift-E");
    editMenu->Append(CommandId::DeleteFilterGrains, "&Delete Filter Grains");

    wxMenu* helpMenu = new wxMenu();
    helpMenu->Append(CommandId::Help, "&Help\tF1");

    // The base id alone is index 0, so the first harmonic starts selected and its line is the only
    // one checked.
    m_selectedHarmonicMenu->Check(CommandId::SelectHarmonic, true);
    m_harmonicLinesMenu->Check(CommandId::DisplayHarmonicLine, true);
    // Index 11 is the twelfth label, so the list must have at least twelve. This submenu has no
    // member of its own; Check on the view menu finds the item because wxMenu looks through its
    // submenus too.
    viewMenu->Check(CommandId::MaxNumHarmonics + 11, true);

    wxMenuBar* menuBar = new wxMenuBar();
    menuBar->Append(fileMenu, "&File");
    menuBar->Append(modeMenu, "&Mode");
    menuBar->Append(editMenu, "&Edit");
    menuBar->Append(playMenu, "&Play");
    menuBar->Append(viewMenu, "&View");
    menuBar->Append(helpMenu, "&Help");
    SetMenuBar(menuBar);
}

// Also sets the three harmonic menu members. They point into the returned menu and last only as
// long as it does.
wxMenu* TessaroFrame::createViewMenu()
{
    const int harmonicCount = static_cast<int>(harmonicLabels().size());
    wxMenu* viewMenu = new wxMenu();

    m_selectedHarmonicMenu = createHarmonicMenu(CommandId::SelectHarmonic, wxITEM_RADIO);
    appendSubMenu(viewMenu, m_selectedHarmonicMenu, "&Selected Harmonic");

    m_moveHarmonicMenu = createHarmonicMenu(CommandId::MoveHarmonicTo, wxITEM_NORMAL);
    appendSubMenu(viewMenu, m_moveHarmonicMenu, "&Move Harmonic To");

    viewMenu->Append(CommandId::MoveBaseUp, "&Move Base Up");
    viewMenu->Append(CommandId::MoveBaseDown, "&Move Base Down");

    m_harmonicLinesMenu = createHarmonicMenu(CommandId::DisplayHarmonicLine, wxITEM_CHECK);
    m_harmonicLinesMenu->AppendSeparator();
    // The two extra items take the ids right after the harmonics. With 12 labels the lines use
    // offsets 0 to 11, "Enable All" 12 and "Disable" 13, so a longer label list moves both and
    // needs more free ids.
    m_harmonicLinesMenu->AppendCheckItem(CommandId::DisplayHarmonicLine + harmonicCount, "Enable All");
    m_harmonicLinesMenu->AppendCheckItem(CommandId::DisplayHarmonicLine + harmonicCount + 1, "Disable");
    appendSubMenu(viewMenu, m_harmonicLinesMenu, "&Display Harmonic Lines");

    appendSubMenu(viewMenu, createHarmonicMenu(CommandId::MaxNumHarmonics, wxITEM_RADIO), "&Max Num Harmonics");

    viewMenu->AppendCheckItem(CommandId::HideHarmonics, "&Hide Harmonics\tCtrl-H");
    viewMenu->Append(CommandId::DeleteAllPoints, "&Delete All Points");
    viewMenu->Append(CommandId::ResetOriginalView, "&Reset Original View");
    viewMenu->Append(CommandId::RestoreWindows, "&Restore Windows\tCtrl-R");
    return viewMenu;
}

// The tools reuse the ids of the menu items. Their labels are empty, and the last text of each is
// its tooltip.
void TessaroFrame::createToolBar()
{
    wxAuiToolBar* toolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT);
    toolBar->AddTool(CommandId::Open, wxEmptyString, wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_OTHER), "Open");
    toolBar->AddTool(CommandId::Save, wxEmptyString, wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_OTHER), "Save");
    toolBar->AddSeparator();
    toolBar->AddTool(CommandId::ExtractAndRefineGrains, wxEmptyString,
                     wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_OTHER), "Start Granular Synthesis...");
    // Lays out the tools added so far; a tool added later needs another Realize to appear.
    toolBar->Realize();
    m_auiManager.AddPane(toolBar, wxAuiPaneInfo().Name("toolbar").Caption("Toolbar").ToolbarPane().Top().Row(1));
    // The manager shows a new pane only after Update.
    m_auiManager.Update();
}

// The frame's three keys. The toolkit's own accelerator table would take them
// before a focused text field sees them (no space typed, no copying in the
// log), so they are matched here, ahead of every window, and sent only while
// the keyboard is elsewhere. Keys of the frame's own windows only: those typed
// in the preferences window reach this handler too.
void TessaroFrame::onCharHook(wxKeyEvent& event)
{
    const int id = findFrameAccelerator(event.GetModifiers(), event.GetKeyCode());
    // Null when the event does not come from a window; the check of the top-level window is then
    // left out and the other two conditions decide.
    wxWindow* typedIn = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (id == 0 || (typedIn != nullptr && wxGetTopLevelParent(typedIn) != this) || takesTypedText(FindFocus()))
    {
        // Skip passes the key on to the focused window. Without it the key would be swallowed
        // there.
        event.Skip();
        return;
    }
    // Sent as a menu event, so the key runs the same handler as a menu item with that id. The
    // event is not skipped on this path, so the key goes no further.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}
