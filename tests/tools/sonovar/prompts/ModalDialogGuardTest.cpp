/*
 * Calls the toolkit's message box, file dialog and text entry directly and expects each call to
 * return at once, with one non-fatal failure that names the dialog.
 */
#include "GuiTest.h"
#include "ModalDialogGuard.h"

#include <gtest/gtest-spi.h>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace
{
class ModalDialogGuardTest : public GuiTest
{
};
}

// A dialog opened past IUserPrompts fails the test at once instead of waiting for a click.
TEST_F(ModalDialogGuardTest, ADialogThatBypassesThePromptsFailsTheTestAndIsNotShown)
{
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = wxMessageBox("File already exists", "Overwrite", wxYES_NO),
                            "a modal dialog bypassed IUserPrompts: wxMessageDialog \"Overwrite\": File already exists");
    // Any answer but consent will do here, whereas the two dialogs below must come back as
    // cancelled.
    EXPECT_NE(answer, wxYES);

    wxFileDialog files(nullptr, "Open Project File", "", "", "*.kvtp", wxFD_OPEN);
    EXPECT_NONFATAL_FAILURE(answer = files.ShowModal(), "wxFileDialog");
    EXPECT_EQ(answer, wxID_CANCEL);

    wxTextEntryDialog text(nullptr, "Enter Preset Name", "Input Text");
    EXPECT_NONFATAL_FAILURE(answer = text.ShowModal(), "wxTextEntryDialog \"Input Text\"");
    EXPECT_EQ(answer, wxID_CANCEL);
}
