/*
 * Gives prompt kinds a readable name and derives the kind of a question from its wxWidgets button
 * flags.
 */
#include "sonovar/prompts/PromptKind.h"

#include <wx/defs.h>

const char* promptKindName(PromptKind kind)
{
    switch (kind)
    {
    case PromptKind::FileDialog:
        return "file dialog";
    case PromptKind::MessageBox:
        return "message box";
    case PromptKind::YesNo:
        return "Yes/No question";
    case PromptKind::YesNoCancel:
        return "Yes/No/Cancel question";
    case PromptKind::OkCancel:
        return "OK/Cancel question";
    case PromptKind::TextEntry:
        return "text entry";
    case PromptKind::ContextMenu:
        return "context menu";
    case PromptKind::Dialog:
        return "dialog";
    case PromptKind::UpdateNotice:
        return "update notice";
    case PromptKind::SaveChanges:
        return "Save/Don't Save/Cancel question";
    }
    // Reached only by a value that is none of the enumerators.
    return "prompt";
}

PromptKind questionKind(long style)
{
    // wxYES_NO combines two flags, so either one is enough here. A style with neither counts as
    // OK/Cancel, even without wxCANCEL.
    if ((style & wxYES_NO) != 0)
        return (style & wxCANCEL) != 0 ? PromptKind::YesNoCancel : PromptKind::YesNo;
    return PromptKind::OkCancel;
}
