/*
 * Pins how an import names its sound files. The folder is derived from the runtime file's path,
 * and one naming object then joins folder, stem, RPM and kind into a path. It remembers the loop
 * paths it has handed out, so the order of the loop cases matters: a repeated path gets a counter
 * before its extension.
 */
#include "sonovar/frame/logic/ImportFileNames.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

TEST(ImportFileNamesTest, TheSoundFolderIsBesideTheRuntimeFile)
{
    EXPECT_EQ(makeImportFolder("D:/rt/car.kvt"), "D:/rt/soundSource/");
    EXPECT_EQ(makeImportFolder("/rt/car.kvt"), "/rt/soundSource/");
    EXPECT_EQ(makeImportFolder("/car.kvt"), "/soundSource/");
    // A path without a slash gives a relative folder, not one at the root.
    EXPECT_EQ(makeImportFolder("car.kvt"), "soundSource/");
}

TEST(ImportFileNamesTest, NamesFollowTheRuntimeFileAndNeverRepeat)
{
    ImportFileNames names("/rt/soundSource/", "car");
    EXPECT_EQ(names.staticSound("_start", true), "/rt/soundSource/car_start.ogg");
    EXPECT_EQ(names.staticSound("_startAlternative", false), "/rt/soundSource/car_startAlternative.wav");
    EXPECT_EQ(names.staticSound("_stop", true), "/rt/soundSource/car_stop.ogg");

    // The RPM is truncated, not rounded: 1500.2, 1500.7 and 1500.0 all give 1500, so the second
    // and third take _2 and _3. 2147483520 is the largest float below 2^31.
    const struct
    {
        float rpm;
        const char* kind;
        bool isOgg;
        const char* path;
    } loops[] = {
        {1500.2f, "_engine", false, "/rt/soundSource/car_1500rpm_engine.wav"},
        {1500.7f, "_engine", false, "/rt/soundSource/car_1500rpm_engine_2.wav"},
        {1500.0f, "_engine", false, "/rt/soundSource/car_1500rpm_engine_3.wav"},
        // Another extension is another name.
        {1500.9f, "_engine", true, "/rt/soundSource/car_1500rpm_engine.ogg"},
        {1500.2f, "_exhaust", false, "/rt/soundSource/car_1500rpm_exhaust.wav"},
        {3000.0f, "_engine", false, "/rt/soundSource/car_3000rpm_engine.wav"},
        {2147483520.0f, "_engine", true, "/rt/soundSource/car_2147483520rpm_engine.ogg"},
    };
    for (const auto& loop : loops)
    {
        std::string path;
        EXPECT_TRUE(names.loop(loop.rpm, loop.kind, loop.isOgg, path)) << loop.rpm;
        EXPECT_EQ(path, loop.path);
    }

    EXPECT_EQ(names.ramp("_acc_ramp"), "/rt/soundSource/car_acc_ramp.wav");
    EXPECT_EQ(names.ramp("_dec_ramp"), "/rt/soundSource/car_dec_ramp.wav");
}

TEST(ImportFileNamesTest, AnRpmBeyondThirtyTwoBitsHasNoName)
{
    ImportFileNames names("/rt/soundSource/", "car");
    // 2147483648 is 2^31, the first value past the signed 32-bit range.
    for (float rpm : {2147483648.0f, 3.0e9f, 1.0e30f})
    {
        CapturedLog log;
        std::string path = "unchanged";
        EXPECT_FALSE(names.loop(rpm, "_engine", false, path)) << rpm;
        EXPECT_EQ(path, "unchanged");
        EXPECT_NE(log.errors.find("out of range"), std::string::npos) << log.errors;
    }
}
