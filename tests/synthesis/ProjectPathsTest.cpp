/*
 * Checks makeProjectRelativePath against a table of folder, file and expected stored path. The
 * stored form uses forward slashes throughout, climbs with "../" where the two paths share more
 * than a root, and otherwise stays absolute, as with D:/snd/a.wav seen from C:.
 */
#include "synthesis/ProjectPaths.h"

#include <gtest/gtest.h>

TEST(ProjectPathsTest, SoundPathsAreStoredRelativeToTheProjectFolderWhenTheyShareOne)
{
    struct Case
    {
        const char* folder;
        const char* file;
        const char* stored;
    };
    const Case cases[] = {
        {"/home/u/car/", "/home/u/car/a.wav", "a.wav"},
        {"/home/u/car/", "/home/u/car/sounds/a.wav", "sounds/a.wav"},
        {"/home/u/car/", "/home/u/snd/a.wav", "../snd/a.wav"},
        {"/home/u/car/sub/", "/home/u/snd/a.wav", "../../snd/a.wav"},
        // Only the root in common: the absolute path stays.
        {"/home/u/car/", "/opt/snd/a.wav", "/opt/snd/a.wav"},
        {"/home/u/car/", "/homes/a.wav", "/homes/a.wav"},
        // The project file's own path works as the folder too.
        {"C:/proj/sub/car.kvtp", "C:/proj/snd/a.wav", "../snd/a.wav"},
        {"C:\\proj\\sub\\", "C:\\proj\\snd\\a.wav", "../snd/a.wav"},
        {"C:\\proj\\", "D:\\snd\\a.wav", "D:/snd/a.wav"},
        {"/home/u/car/", "a.wav", "a.wav"},
        {"/home/u/car/", "", ""},
        {"", "/home/u/a.wav", "/home/u/a.wav"},
    };
    for (const Case& test : cases)
    {
        // Starts non-empty so that the row with an empty file shows the result being overwritten,
        // not left alone or appended to.
        std::string out = "previous";
        makeProjectRelativePath(out, test.folder, test.file);
        EXPECT_EQ(out, test.stored) << test.folder << " + " << test.file;
    }
}
