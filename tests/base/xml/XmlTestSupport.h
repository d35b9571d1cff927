#pragma once

#include "base/ILogSink.h"
#include "base/Logger.h"
#include "base/io/FileSystem.h"
#include "base/io/NativeFileLoader.h"
#include "base/xml/DomXMLFile.h"
#include "base/xml/TinyXMLPrinter.h"

#include <tinyxml2.h>

#include <string>
#include <vector>

// Collects what reaches the logger while it is alive.
class CapturedLog : public ILogSink
{
public:
    CapturedLog() { Logger::instance()->addSink(this); }
    ~CapturedLog() override { Logger::instance()->removeSink(this); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    void log(const char* text, uint32_t length) override { logs.emplace_back(text, length); }
    void warning(const char* text, uint32_t length) override { warnings.emplace_back(text, length); }
    void error(const char* text, uint32_t length) override { errors.emplace_back(text, length); }

    bool hasLog(const std::string& text) const
    {
        for (const std::string& line : logs)
        {
            if (line == text)
                return true;
        }
        return false;
    }

    std::vector<std::string> logs;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

// The file system serves native paths as start-up would set it up.
inline void ensureNativeFileLoader()
{
    static const bool registered = [] {
        FileSystem::instance().addFileLoader(new NativeFileLoader(-1, "", "", ""));
        return true;
    }();
    (void)registered;
}

inline std::string printDocument(const tinyxml2::XMLDocument& document, bool crlf)
{
    TinyXMLPrinter printer(crlf);
    document.Accept(&printer);
    return printer.output();
}

inline bool loadText(DomXMLFile& file, const std::string& text, const char* dataName = "Test data")
{
    return file.loadFromMemory(text.data(), static_cast<uint32_t>(text.size()), dataName);
}

inline const char* const kBom = "\xEF\xBB\xBF";
inline const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
