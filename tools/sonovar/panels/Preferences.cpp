#include "sonovar/panels/Preferences.h"

#include "base/Logger.h"
#include "base/io/FileCopy.h"
#include "base/io/FileUtil.h"
#include "base/xml/DomXMLFile.h"
#include "platform/PlatformFileSystem.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace
{
const char* const kWriterName = "PreferenceDialog::exportSettings";
const char* const kRootName = "sonovarTool";
const char* const kAutoSaveEnableKey = "sonovarTool.autoSave#enable";
const char* const kAutoSaveTimeKey = "sonovarTool.autoSave#timeMs";
const char* const kUpdateEnableKey = "sonovarTool.notificationUpdate#enable";

bool hasPreferencesRoot(DomXMLFile& document)
{
    const tinyxml2::XMLElement* root = document.getDocument()->FirstChildElement();
    return root != nullptr && strcasecmp(root->Name(), kRootName) == 0;
}

bool readEnable(DomXMLFile& document, const char* key)
{
    const char* text = document.get(key, false);
    return text != nullptr && strcasecmp(text, "true") == 0;
}

// A stored interval in whole milliseconds. Nothing at or below 0 ms (which
// would save without pause), nothing below a second (a save with its sync
// many times a second) and nothing that overflows the timer's int.
int boundedAutoSaveMs(double stored)
{
    const double whole = std::trunc(stored);
    if (!(whole > 0.0))
        return Preferences::kDefaultAutoSaveMs;
    if (whole < Preferences::kMinAutoSaveMs)
        return Preferences::kMinAutoSaveMs;
    if (whole > Preferences::kMaxAutoSaveMs)
        return Preferences::kMaxAutoSaveMs;
    return static_cast<int>(whole);
}
}

bool Preferences::loadPreferences(const std::string& path)
{
    if (path.empty())
        return false;
    DomXMLFile document;
    bool fileRead = false;
    if (!loadXmlDocumentFile(path, document, "Settings", fileRead))
    {
        if (fileRead)
            Logger::instance()->error("Error: XML fail to load: %s\n", path.c_str());
        return false;
    }

    autoSaveEnabled = readEnable(document, kAutoSaveEnableKey);
    if (const char* time = document.get(kAutoSaveTimeKey, false))
        autoSaveMs = boundedAutoSaveMs(std::atof(time));
    updateNotificationEnabled = readEnable(document, kUpdateEnableKey);
    return true;
}

bool Preferences::exportSettings(const std::string& path) const
{
    if (path.empty())
    {
        Logger::instance()->error("Error: %s: output file not set.\n", kWriterName);
        return false;
    }

    if (platformIsLink(path.c_str()))
    {
        Logger::instance()->error("Error: %s: '%s' is a link: it is not written through.\n", kWriterName,
                                  path.c_str());
        return false;
    }

    // Updating the existing document keeps whatever this writer does not know.
    // A document with another root would take none of the values and the save
    // would still report success: it is replaced like a broken one.
    DomXMLFile document;
    bool fileRead = false;
    const bool updateInPlace =
        loadXmlDocumentFile(path, document, "KVTP data", fileRead) && hasPreferencesRoot(document);
    // A file there that is not our document is kept before it is replaced.
    if (!updateInPlace && fileRead)
    {
        // Under a name of its own: a copy kept earlier is never replaced.
        std::string copyPath;
        if (!keepFileCopyAside(path, kUnreadableCopySuffix, kWriterName, copyPath))
        {
            Logger::instance()->error("Error: %s: '%s' is not a preferences file and could not be kept: it is "
                                      "not replaced.\n",
                                      kWriterName, path.c_str());
            return false;
        }
        Logger::instance()->warning("Warning: %s: '%s' could not be read; it was kept as '%s'.\n", kWriterName,
                                    path.c_str(), copyPath.c_str());
    }
    if (!updateInPlace && !document.create(kRootName))
    {
        Logger::instance()->error("Error: %s: Cannot create XML.\n", kWriterName);
        return false;
    }

    document.setBool(kAutoSaveEnableKey, autoSaveEnabled);
    document.setFloat(kAutoSaveTimeKey, static_cast<float>(autoSaveMs), 2);
    document.setBool(kUpdateEnableKey, updateNotificationEnabled);
    // The file lives in the user folder: a link planted there is not written through.
    return saveXmlDocument(document.getDocument(), path.c_str(), kWriterName, true);
}

int Preferences::autoSaveMsFromSeconds(long seconds)
{
    if (seconds <= 0)
        return kDefaultAutoSaveMs;
    if (seconds > kMaxAutoSaveSeconds)
        return kMaxAutoSaveMs;
    return static_cast<int>(seconds) * 1000;
}
