#pragma once

#include "sonovar/frame/TessaroFrame.h"

// Marks a project command under way for as long as it lives: the auto-save
// tick waits, also while the command's dialogs and questions are open.
class ProjectCommandScope
{
public:
    explicit ProjectCommandScope(TessaroFrame& frame) : m_frame(frame) { ++m_frame.m_projectCommandDepth; }
    ~ProjectCommandScope() { --m_frame.m_projectCommandDepth; }
    ProjectCommandScope(const ProjectCommandScope&) = delete;
    ProjectCommandScope& operator=(const ProjectCommandScope&) = delete;

private:
    TessaroFrame& m_frame;
};
