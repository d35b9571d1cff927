#pragma once

#include <string>

// The three values that outlive a project, and their file ("sonovarTool.xml"
// in the user folder): root `sonovarTool`, `autoSave#enable`, `autoSave#timeMs`
// and `notificationUpdate#enable`.
class Preferences
{
public:
    static constexpr int kDefaultAutoSaveMs = 60000;
    // Appended to the file's name for the copy of a file that did not read as
    // preferences, kept before a save replaces it.
    static constexpr const char* kUnreadableCopySuffix = ".unreadable";
    // The shortest interval: a whole second, as the dialog's seconds give.
    static constexpr int kMinAutoSaveMs = 1000;
    // The longest interval whose milliseconds still fit an int after the
    // auto-save timer's float has rounded them (2147483 s).
    static constexpr int kMaxAutoSaveSeconds = 2147483;
    static constexpr int kMaxAutoSaveMs = kMaxAutoSaveSeconds * 1000;

    // False when the file is missing or does not parse; the values read so
    // far stay. A missing enable value reads as false, not as the default.
    bool loadPreferences(const std::string& path);
    // Updates the file in place (keeping what this writer does not know), or
    // writes a new document when it is missing or broken; a broken one is
    // first kept beside it (kUnreadableCopySuffix). The file is replaced
    // whole, never left truncated, and never written through a link.
    bool exportSettings(const std::string& path) const;

    // The interval of a typed whole number of seconds: 0 or less means 60 s,
    // more than the largest interval means the largest.
    static int autoSaveMsFromSeconds(long seconds);

    bool autoSaveEnabled = true;
    int autoSaveMs = kDefaultAutoSaveMs;
    bool updateNotificationEnabled = true;
};
