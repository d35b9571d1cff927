/*
 * Checks the update notice on its own, without a server or a worker: how packed versions are
 * printed, what the dialog shows and what closes it. The dialog is opened modeless over a host
 * frame, so the test keeps control and can send it events directly. A recording launcher takes the
 * place of the browser and tells which addresses the dialog opened.
 */
#include "GuiTest.h"
#include "RecordingBrowserLauncher.h"

#include "sonovar/update/ApplicationUpdateNotificationDialog.h"
#include "sonovar/update/logic/UpdateCheck.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

namespace
{
class UpdateNoticeDialogTest : public GuiTest
{
protected:
    // A modeless notice over a host frame; destroyed at the end of the test.
    ApplicationUpdateNotificationDialog* openNotice(uint32_t installed, uint32_t latest)
    {
        wxFrame* host = openHostFrame();
        showAndWait(host);
        return new ApplicationUpdateNotificationDialog(host, "KORVEL Sonovar Tool", installed, latest, browser);
    }

    std::vector<wxString> labels(wxWindow* window)
    {
        std::vector<wxString> texts;
        for (wxWindow* child : window->GetChildren())
        {
            // The cast yields null for the button and other children, so only the text lines are
            // returned, in child order.
            if (wxStaticText* label = dynamic_cast<wxStaticText*>(child))
                texts.push_back(label->GetLabel());
        }
        return texts;
    }

    void click(wxButton* button)
    {
        // The event goes straight to the button's handlers and is processed before the call
        // returns, so no pointer input or waiting is needed.
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    RecordingBrowserLauncher browser;
};
}

TEST(PackedVersionTest, PrintsMajorMinorAndPatch)
{
    EXPECT_EQ(formatPackedVersion(0x000A0001), "10.0.1");
    // Each part is one byte: 0x0A is 10, 0x01 is 1 and 0x02 is 2.
    EXPECT_EQ(formatPackedVersion(0x000A0102), "10.1.2");
    EXPECT_EQ(formatPackedVersion(0x00FFFFFF), "255.255.255");
    // The top byte lies outside the three parts and is dropped.
    EXPECT_EQ(formatPackedVersion(0xFF000000), "0.0.0");
}

TEST_F(UpdateNoticeDialogTest, ShowsBothVersionsAndDownloadNowOpensTheDownloadPage)
{
    ApplicationUpdateNotificationDialog* notice = openNotice(0x000A0001, 0x000A0002);
    EXPECT_EQ(notice->GetTitle(), "Update Available");
    EXPECT_EQ(notice->GetName(), "dialog");
    EXPECT_EQ(labels(notice), (std::vector<wxString>{"New updated KORVEL Sonovar Tool available",
                                                     "Installed version 10.0.1", "Latest version 10.0.2"}));
    wxButton* download = notice->getDownloadButton();
    EXPECT_EQ(download->GetLabel(), "Download Now");
    EXPECT_TRUE(download->IsThisEnabled());
    EXPECT_EQ(notice->GetDefaultItem(), download);

    showAndWait(notice);
    // Every line fits beside the margins, and the button is centred under them.
    const wxRect client = notice->GetClientRect();
    for (wxWindow* child : notice->GetChildren())
        EXPECT_TRUE(client.Contains(child->GetRect())) << child->GetLabel();
    const wxRect button = download->GetRect();
    // Halving odd widths rounds down, so the two centres may differ by a pixel or so.
    EXPECT_NEAR(button.x + button.width / 2, client.width / 2, 2);
    screenshot(notice);

    click(download);
    EXPECT_EQ(browser.urls, std::vector<std::string>{kDownloadPageAddress});
    // The notice is only hidden at this point, which is why the test can still query it and then
    // destroys it itself.
    EXPECT_FALSE(notice->IsShown()) << "Download Now also closes the notice";
    notice->Destroy();
}

TEST_F(UpdateNoticeDialogTest, ClosingTheNoticeOpensNothing)
{
    ApplicationUpdateNotificationDialog* notice = openNotice(0x000A0001, 0x000A0002);
    showAndWait(notice);
    notice->Close();
    EXPECT_FALSE(notice->IsShown());

    // The Cancel command, as the Escape key sends it.
    notice->Show();
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    notice->ProcessWindowEvent(cancel);
    EXPECT_FALSE(notice->IsShown());
    EXPECT_TRUE(browser.urls.empty());
    notice->Destroy();
}
