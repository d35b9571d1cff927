#pragma once

// What a prompt asks of the user; the tests' scripted answers name it.
enum class PromptKind
{
    FileDialog,
    MessageBox,
    YesNo,
    YesNoCancel,
    OkCancel,
    TextEntry,
    ContextMenu,
    Dialog,
    UpdateNotice,
    SaveChanges,
};

// A short name for messages.
const char* promptKindName(PromptKind kind);

// The question kind that a message dialog's button style asks for.
PromptKind questionKind(long style);
