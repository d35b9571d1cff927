/*
 * Creates a hidden red text line for a loop row, then fills and shows it, or empties and hides it,
 * as the loop's recording requires.
 */
#include "sonovar/panels/MissingRecordingLabel.h"

#include "synthesis/SteadyLoopSettings.h"

#include <wx/stattext.h>

namespace
{
const wxColour kMissingColour(190, 30, 30);
}

wxStaticText* createMissingRecordingLabel(wxWindow* parent)
{
    wxStaticText* label = new wxStaticText(parent, wxID_ANY, wxEmptyString);
    label->SetForegroundColour(kMissingColour);
    label->Hide();
    return label;
}

bool showMissingRecording(wxStaticText* label, const std::string& path, const std::string* reason)
{
    // Read before anything changes, so the result reports a change of visibility only: new text on
    // a line already shown returns false.
    const bool wasShown = label->IsShown();
    if (reason == nullptr)
    {
        label->SetLabel(wxEmptyString);
        label->UnsetToolTip();
        label->Hide();
        return wasShown;
    }
    const wxString text = wxString::FromUTF8("Not loaded: " + path + ": " + *reason);
    label->SetLabel(text);
    label->SetToolTip(text + "\nThe row keeps the loop's values; choose the recording again once it is back.");
    label->Show();
    return !wasShown;
}

bool showMissingRecordings(const std::vector<wxStaticText*>& labels, const SteadyLoopSettings* loops)
{
    bool changed = false;
    for (size_t r = 0; r < labels.size(); ++r)
    {
        // A label beyond the end of the loop list gets no loop, hence no reason, and is hidden.
        const LoopData* loop = loops != nullptr && r < loops->loops.size() ? &loops->loops[r] : nullptr;
        const std::string* reason =
            loop != nullptr && !loop->hasSound() ? loops->missingRecordingReason(loop->name) : nullptr;
        // |= evaluates the call for every label, where || would skip the remaining ones after the
        // first change.
        changed |= showMissingRecording(labels[r], loop != nullptr ? loop->name : std::string(), reason);
    }
    return changed;
}
