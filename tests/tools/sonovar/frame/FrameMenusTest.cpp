/*
 * Compares the frame's menu bar, tool bar and recent-file list with expectations written out here.
 * expectedMenuBar builds a tree of Item values, and expectMenu walks that tree in step with the
 * wxWidgets menus, recursing into submenus. Command ids in the tree are literal numbers, so a
 * changed id constant shows up as a failure. The recent-files test opens the frame twice, because
 * the list has to survive a close.
 */
#include "GuiTest.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"

#include <wx/aui/auibar.h>
#include <wx/filehistory.h>
#include <wx/menu.h>

#include <string>
#include <vector>

namespace
{
enum class Kind
{
    Normal,
    Check,
    Radio,
    Separator,
    SubMenu,
};

// One expected menu entry. The kind decides which fields count: a separator is compared by kind
// alone, a submenu by text and children, and checked matters only for Check and Radio.
struct Item
{
    std::string text;
    int id = 0;
    Kind kind = Kind::Normal;
    bool checked = false;
    // Since C++17 a vector may be declared with the still incomplete Item, which lets the tree
    // nest by value.
    std::vector<Item> children;
};

Item normal(const std::string& text, int id)
{
    return {text, id, Kind::Normal, false, {}};
}

Item separator()
{
    return {"", wxID_SEPARATOR, Kind::Separator, false, {}};
}

// The 0 is only a filler, as expectMenu does not compare a submenu's id with it.
Item subMenu(const std::string& text, std::vector<Item> children)
{
    return {text, 0, Kind::SubMenu, false, std::move(children)};
}

// Items "1" to "12" with ids first to first + 11; checkedIndex is checked.
std::vector<Item> harmonicItems(int firstId, Kind kind, int checkedIndex = -1)
{
    // With firstId 6064 and checkedIndex 11 the last item is "12" with id 6075, and it is the
    // checked one. The default of -1 matches no index, so nothing is checked.
    std::vector<Item> items;
    for (int i = 0; i < 12; ++i)
        items.push_back({std::to_string(i + 1), firstId + i, kind, i == checkedIndex, {}});
    return items;
}

// The menu bar of a fresh start, item by item.
std::vector<Item> expectedMenuBar()
{
    // The twelve lines take ids 6049 to 6060, so the two items after the separator carry on at
    // 6061 and 6062.
    std::vector<Item> harmonicLines = harmonicItems(6049, Kind::Check, 0);
    harmonicLines.push_back(separator());
    harmonicLines.push_back({"Enable All", 6061, Kind::Check, false, {}});
    harmonicLines.push_back({"Disable", 6062, Kind::Check, false, {}});
    return {
        subMenu("&File",
                {normal("New\tCtrl-N", 6000), normal("Open\tCtrl-O", 6001), normal("Save\tCtrl-S", 6002),
                 normal("Save As\tCtrl-Shift-S", 6003), separator(), normal("Import Runtime Data", 6005),
                 normal("Export for Runtime...\tCtrl-E", 6006), separator(), normal("&Preferences...", 6007),
                 separator(), subMenu("&Recent Files", {}), separator(), normal("Clear &Log", 11000), separator(),
                 normal("E&xit\tAlt-F4", 5006)}),
        subMenu("&Mode", {{"Steady Loop", 6010, Kind::Radio, true, {}}, {"Granular", 6009, Kind::Radio, false, {}}}),
        subMenu("&Edit", {normal("&Start Granular Synthesis\tCtrl-Shift-E", 6011), normal("&Delete Filter Grains", 6017)}),
        subMenu("&Play", {normal("Play/Stop Source\tShift-Space", 6012)}),
        subMenu("&View", {subMenu("&Selected Harmonic", harmonicItems(6093, Kind::Radio, 0)),
                          subMenu("&Move Harmonic To", harmonicItems(6077, Kind::Normal)),
                          normal("&Move Base Up", 6106), normal("&Move Base Down", 6107),
                          subMenu("&Display Harmonic Lines", harmonicLines),
                          subMenu("&Max Num Harmonics", harmonicItems(6064, Kind::Radio, 11)),
                          {"&Hide Harmonics\tCtrl-H", 6015, Kind::Check, false, {}},
                          normal("&Delete All Points", 6092), normal("&Reset Original View", 6091),
                          normal("&Restore Windows\tCtrl-R", 6016)}),
        subMenu("&Help", {normal("&Help\tF1", 5014)}),
    };
}

Kind kindOf(const wxMenuItem* item)
{
    // Asked first, because a submenu's parent item reports the normal kind and would otherwise
    // fall through to the default.
    if (item->IsSubMenu())
        return Kind::SubMenu;
    switch (item->GetKind())
    {
    case wxITEM_SEPARATOR:
        return Kind::Separator;
    case wxITEM_CHECK:
        return Kind::Check;
    case wxITEM_RADIO:
        return Kind::Radio;
    default:
        return Kind::Normal;
    }
}

// Compares a menu with its expected items, recursing into submenus.
void expectMenu(const wxMenu* menu, const std::vector<Item>& expected, const std::string& path)
{
    const wxMenuItemList& items = menu->GetMenuItems();
    // The loop reads expected by position, so a longer menu would run past its end. The ASSERT
    // leaves only this call, and the remaining menus are still compared.
    ASSERT_EQ(items.size(), expected.size()) << path;
    size_t index = 0;
    for (const wxMenuItem* item : items)
    {
        const Item& want = expected[index++];
        const std::string where = path + " > " + (want.kind == Kind::Separator ? "separator" : want.text);
        EXPECT_EQ(kindOf(item), want.kind) << where;
        if (want.kind == Kind::Separator)
            continue;
        // GetItemLabel keeps the ampersand and the accelerator after the tab, so "Open\tCtrl-O" is
        // compared with its shortcut.
        EXPECT_EQ(item->GetItemLabel().utf8_string(), want.text) << where;
        if (want.kind == Kind::SubMenu)
        {
            // A submenu's parent item has an id of its own, none of a command.
            EXPECT_TRUE(item->GetId() < 5000 || item->GetId() > 12000) << where << ": id " << item->GetId();
            expectMenu(item->GetSubMenu(), want.children, where);
            continue;
        }
        EXPECT_EQ(item->GetId(), want.id) << where;
        if (want.kind == Kind::Check || want.kind == Kind::Radio)
        {
            EXPECT_EQ(item->IsChecked(), want.checked) << where;
        }
    }
}

class FrameMenusTest : public GuiTest
{
};
}

TEST_F(FrameMenusTest, TheMenuBarHoldsEveryItemWithItsTextIdKindAndCheck)
{
    TessaroFrame* frame = openMainFrame();
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const std::vector<Item> menus = expectedMenuBar();
    // Guards the indexing of menus below against a bar with more menus than expected.
    ASSERT_EQ(bar->GetMenuCount(), menus.size());
    for (size_t i = 0; i < menus.size(); ++i)
    {
        EXPECT_EQ(bar->GetMenuLabel(i).utf8_string(), menus[i].text);
        expectMenu(bar->GetMenu(i), menus[i].children, menus[i].text);
    }

    EXPECT_EQ(bar->FindItem(CommandId::Exit)->GetHelp(), "Exit");
    const wxBitmap& clearLogImage = bar->FindItem(CommandId::ClearLog)->GetBitmap();
    ASSERT_TRUE(clearLogImage.IsOk());
    EXPECT_EQ(clearLogImage.GetSize(), wxSize(16, 15));

    // Lookups by a submenu's first id find the first child, which can be checked.
    const struct
    {
        int id;
        const char* label;
        // The third entry is unchecked because that submenu starts with its twelfth item chosen,
        // id 6075.
        bool checked;
    } firstChildren[] = {{6093, "1", true}, {6049, "1", true}, {6064, "1", false}};
    for (const auto& child : firstChildren)
    {
        wxMenuItem* item = bar->FindItem(child.id);
        ASSERT_NE(item, nullptr) << child.id;
        EXPECT_FALSE(item->IsSubMenu()) << child.id;
        EXPECT_EQ(item->GetItemLabelText(), child.label) << child.id;
        EXPECT_EQ(bar->IsChecked(child.id), child.checked) << child.id;
    }
    // Clearing the item by id and reading it back shows that the id reaches a checkable child and
    // not the submenu's parent item.
    bar->Check(6049, false);
    EXPECT_FALSE(bar->IsChecked(6049));
    EXPECT_EQ(bar->FindItem(6077)->GetItemLabelText(), "1");
}

TEST_F(FrameMenusTest, TheToolBarIsADockedPaneWithThreeTools)
{
    TessaroFrame* frame = openMainFrame();
    wxAuiPaneInfo& pane = frame->getAuiManager().GetPane("toolbar");
    ASSERT_TRUE(pane.IsOk());
    EXPECT_TRUE(pane.IsToolbar());
    EXPECT_TRUE(pane.IsShown());
    EXPECT_EQ(pane.caption, "Toolbar");
    EXPECT_FALSE(pane.HasCaption());
    EXPECT_FALSE(pane.IsResizable());
    EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_TOP);
    EXPECT_EQ(pane.dock_row, 1);
    // Layer 10 is what wxAuiPaneInfo::ToolbarPane() sets in place of the default 0, which keeps
    // the bar outside the other panes.
    EXPECT_EQ(pane.dock_layer, 10);

    auto* toolBar = dynamic_cast<wxAuiToolBar*>(pane.window);
    ASSERT_NE(toolBar, nullptr);
    EXPECT_TRUE(toolBar->HasFlag(wxAUI_TB_TEXT));
    EXPECT_TRUE(toolBar->HasFlag(wxAUI_TB_HORZ_LAYOUT));
    // The tool bar draws the pane's gripper itself.
    EXPECT_TRUE(toolBar->GetGripperVisible());
    const struct
    {
        int id;
        const char* tooltip;
    } tools[] = {{6001, "Open"}, {6002, "Save"}, {wxID_SEPARATOR, ""}, {6011, "Start Granular Synthesis..."}};
    // The separator counts as a tool item, so three commands make a count of 4.
    ASSERT_EQ(toolBar->GetToolCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const wxAuiToolBarItem* tool = toolBar->FindToolByIndex(i);
        if (tools[i].id == wxID_SEPARATOR)
        {
            EXPECT_EQ(tool->GetKind(), wxITEM_SEPARATOR);
            continue;
        }
        EXPECT_EQ(tool->GetId(), tools[i].id);
        EXPECT_EQ(tool->GetShortHelp(), tools[i].tooltip);
        // The labels are empty although the bar has the text style, so the tooltip is the only
        // text naming a tool.
        EXPECT_EQ(tool->GetLabel(), "");
        EXPECT_TRUE(tool->GetBitmapBundle().IsOk()) << tools[i].tooltip;
    }
}

TEST_F(FrameMenusTest, TheRecentFilesKeepTheNewestFiveAcrossRuns)
{
    TessaroFrame* frame = openMainFrame();
    std::vector<std::string> paths;
    // Six paths, one more than the list holds, so that the oldest has to drop out.
    for (int i = 1; i <= 6; ++i)
        paths.push_back(folders->file("projects/car" + std::to_string(i) + ".kvtp"));
    // Each added file goes to the front: car6 ends up first, and car1 is pushed out.
    for (const std::string& path : paths)
        frame->getFileHistory()->AddFileToHistory(wxString::FromUTF8(path));
    closeMainFrame();

    // The first frame is gone after the close, so its pointer is replaced, and the entries can
    // only come from the saved configuration.
    frame = openMainFrame();
    wxFileHistory* history = frame->getFileHistory();
    ASSERT_EQ(history->GetCount(), 5u);
    wxMenuItem* recent = nullptr;
    // Searched by label, since the submenu's parent item has no fixed id to look up.
    for (wxMenuItem* item : frame->GetMenuBar()->GetMenu(0)->GetMenuItems())
    {
        if (item->GetItemLabel() == "&Recent Files")
            recent = item;
    }
    ASSERT_NE(recent, nullptr);
    const wxMenuItemList& entries = recent->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(entries.size(), 5u);
    // With five entries, 5 - index runs from 5 down to 1: index 0 expects car6 and index 4 expects
    // car2, while paths[0], car1, is not expected anywhere.
    int index = 0;
    for (const wxMenuItem* entry : entries)
    {
        // Newest first; the oldest of the six is gone.
        const std::string path = paths[5 - index];
        EXPECT_EQ(history->GetHistoryFile(index).utf8_string(), path);
        // The ids follow the list order, from 5051 for the newest to 5055 for the oldest.
        EXPECT_EQ(entry->GetId(), 5051 + index);
        // The whole path shows.
        EXPECT_EQ(entry->GetItemLabelText().utf8_string(), std::to_string(index + 1) + " " + path);
        ++index;
    }
}
