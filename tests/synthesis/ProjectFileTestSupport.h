#pragma once

#include "RecordingFixtures.h"

#include "base/io/FileUtil.h"
#include "base/xml/DomXMLFile.h"
#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Project files written by the tests and the recordings they name.

inline const std::string kProjectBom = "\xEF\xBB\xBF";
inline const std::string kProjectDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";

// A whole project file around the root's children, as the tests write it by hand.
inline std::string projectText(const std::string& children)
{
    return kProjectBom + kProjectDeclaration + "\n<korvelSonovar>" + children + "</korvelSonovar>\n";
}

inline std::string loopElement(const std::string& fileName, int rpmMin, int rpmMax, int rpmRecorded,
                               const std::string& extra = "")
{
    return "<loop filename=\"" + fileName + "\" rpmMin=\"" + std::to_string(rpmMin) + "\" rpmMax=\"" +
           std::to_string(rpmMax) + "\" rpmRecorded=\"" + std::to_string(rpmRecorded) + "\"" + extra + "/>";
}

// Number of times part occurs in text.
inline size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The warnings without the loaders' notes on uncompressed recordings.
inline std::string withoutPerformanceWarnings(const std::string& warnings)
{
    std::string kept;
    size_t begin = 0;
    while (begin < warnings.size())
    {
        size_t end = warnings.find('\n', begin);
        end = end == std::string::npos ? warnings.size() : end + 1;
        const std::string line = warnings.substr(begin, end - begin);
        if (line.rfind("Warning (performance): ", 0) != 0)
            kept += line;
        begin = end;
    }
    return kept;
}

// The document of a project file, for looking at single keys.
inline bool loadDocumentFile(DomXMLFile& document, const std::string& path)
{
    const std::string bytes = readFileBytes(path);
    return document.loadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), "KVTP data");
}

class ProjectFileFixture : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }

    // Writes the text as dir/name and returns its path.
    std::string writeProject(const std::string& text, const std::string& name = "project.kvtp")
    {
        const std::string path = dir.file(name);
        writeFileBytes(path, text);
        return path;
    }

    // A short 16-bit mono loop at 44100 Hz.
    std::string loopWav(const std::string& name, int16_t level = 1000)
    {
        return writeWav(dir, name, std::vector<int16_t>(100, level));
    }

    TempDir dir;
};
