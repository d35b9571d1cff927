/*
 * These tests pin down how a LoadSimulationRuntimeSettings object keeps its list of load points:
 * the neutral default state, where new points land, which point a setter touches, removal, copying
 * and the printed text. Most tests build a settings object, often overwrite loadPoints directly to
 * get an awkward starting order, call one member function, then compare the loads in stored order
 * before indexing into the list. That comparison comes first because the later index checks rely
 * on its size and order. The helpers below build points and define what counts as neutral and as
 * default.
 */
#include "synthesis/LoadSimulationRuntimeSettings.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Fields other than load and gain keep LoadPoint's own defaults. Tests pass such points to
// expectNeutral later, so those defaults must stay neutral. A non-zero gain also serves as a tag
// to tell points apart after sorting or removal.
LoadPoint pointAt(float load, float gainDb = 0.0f)
{
    LoadPoint point;
    point.load = load;
    point.gainDb = gainDb;
    return point;
}

// Keeps the stored order and duplicates, so comparing the result with a literal list checks count,
// values and ordering in one step.
std::vector<float> loads(const LoadSimulationRuntimeSettings& settings)
{
    std::vector<float> values;
    for (const LoadPoint& point : settings.loadPoints)
        values.push_back(point.load);
    return values;
}

// Neutral isn't all zeros: wet is 1 and dry is 0. The load itself isn't checked, so one helper
// serves points anywhere in the list.
void expectNeutral(const LoadPoint& point, const std::string& what)
{
    EXPECT_EQ(point.lfoAmplitudeDb, 0.0f) << what;
    EXPECT_EQ(point.lfoOffsetDb, 0.0f) << what;
    EXPECT_TRUE(point.bands.empty()) << what;
    EXPECT_EQ(point.driveLow, 0.0f) << what;
    EXPECT_EQ(point.driveMid, 0.0f) << what;
    EXPECT_EQ(point.driveHigh, 0.0f) << what;
    EXPECT_EQ(point.wet, 1.0f) << what;
    EXPECT_EQ(point.dry, 0.0f) << what;
    EXPECT_EQ(point.gainDb, 0.0f) << what;
}

// Three defaults are easy to miss because they aren't zero or false: both gains are linear 1, the
// LFO starts enabled, and harmonic starts at 6. A new setting needs a line here, otherwise neither
// the constructor nor reset() is checked for it.
void expectDefaults(const LoadSimulationRuntimeSettings& settings)
{
    EXPECT_EQ(settings.inputGain, 1.0f);
    EXPECT_EQ(settings.outputGain, 1.0f);
    EXPECT_FALSE(settings.distortionBeforeEqualizer);
    EXPECT_FALSE(settings.invertWet);
    EXPECT_EQ(settings.lowMaxFrequency, 0.0f);
    EXPECT_EQ(settings.midMaxFrequency, 0.0f);
    EXPECT_EQ(settings.lowType, 0);
    EXPECT_EQ(settings.midType, 0);
    EXPECT_EQ(settings.highType, 0);
    EXPECT_TRUE(settings.lfoEnabled);
    EXPECT_EQ(settings.waveform, 0);
    EXPECT_EQ(settings.harmonic, 6);
    EXPECT_EQ(settings.fadeStartRpm, 0.0f);
    EXPECT_EQ(settings.fadeEndRpm, 0.0f);
    EXPECT_EQ(settings.fadeMinScale, 0.0f);
    // ASSERT rather than EXPECT, since the next two lines index the list. It returns from this
    // helper alone; the calling test carries on.
    ASSERT_EQ(loads(settings), (std::vector<float>{0.0f, 1.0f}));
    expectNeutral(settings.loadPoints[0], "point at 0");
    expectNeutral(settings.loadPoints[1], "point at 1");
}

// Each entry is frequency, gain, quality. The quality 4.318 has three decimals on purpose of the
// print test, where it must appear rounded as 4.32.
std::vector<EqBand> twoBands()
{
    return {{100.0f, 3.0f, 4.318f}, {1000.0f, -6.0f, 2.0f}};
}
}

TEST(LoadSimulationRuntimeSettingsTest, ConstructorAndResetGiveTwoNeutralPoints)
{
    LoadSimulationRuntimeSettings settings;
    expectDefaults(settings);

    // Each value differs from its default, so a field that reset() forgot would show up in the
    // second expectDefaults call.
    settings.inputGain = 2.0f;
    settings.outputGain = 0.5f;
    settings.distortionBeforeEqualizer = true;
    settings.invertWet = true;
    settings.lowMaxFrequency = 200.0f;
    settings.midMaxFrequency = 2000.0f;
    settings.lowType = 1;
    settings.midType = 2;
    settings.highType = 3;
    settings.lfoEnabled = false;
    settings.waveform = 4;
    settings.harmonic = 2;
    settings.fadeStartRpm = 1000.0f;
    settings.fadeEndRpm = 3000.0f;
    settings.fadeMinScale = 0.5f;
    // The first call edits the existing point at 0, the second adds one at -1. reset() therefore
    // has to clear bands and also shrink the list from three points back to two.
    settings.setLoadPointEqualizer(0.0f, twoBands());
    settings.setLoadPointGainDb(-1.0f, 3.0f);
    settings.reset();
    expectDefaults(settings);
}

TEST(LoadSimulationRuntimeSettingsTest, EnsureBoundaryLoadPointsAddsZeroAndOne)
{
    struct Case
    {
        std::vector<float> before;
        std::vector<float> after;
    };
    // Negative loads don't count as a boundary: {-0.5} gains both 0 and 1, and {-1, 0} gains just
    // 1. Boundaries already there must not be duplicated, as {0, 1} staying unchanged shows.
    const Case cases[] = {
        {{0.5f, 0.8f}, {0.0f, 0.5f, 0.8f, 1.0f}},
        {{-1.0f, 0.5f}, {-1.0f, 0.0f, 0.5f, 1.0f}},
        {{}, {0.0f, 1.0f}},
        {{0.0f, 1.0f}, {0.0f, 1.0f}},
        {{-1.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 1.0f}},
        {{-0.5f}, {-0.5f, 0.0f, 1.0f}},
        {{1.0f}, {0.0f, 1.0f}},
        {{-1.0f, 0.0f}, {-1.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        LoadSimulationRuntimeSettings settings;
        // The constructor has already put points at 0 and 1, so without this the missing-boundary
        // cases could never arise.
        settings.loadPoints.clear();
        // Gain 7 marks the points that were there beforehand; an added point must have gain 0
        // instead.
        for (float load : c.before)
            settings.loadPoints.push_back(pointAt(load, 7.0f));
        settings.ensureBoundaryLoadPoints();
        std::string what = "from";
        for (float load : c.before)
            what += " " + std::to_string(load);
        ASSERT_EQ(loads(settings), c.after) << what;
        for (const LoadPoint& point : settings.loadPoints)
        {
            // Exact float comparison works here because the stored loads come from the same values
            // in the before list, with no arithmetic in between.
            const bool existed = std::find(c.before.begin(), c.before.end(), point.load) != c.before.end();
            if (existed)
                EXPECT_EQ(point.gainDb, 7.0f) << what << ": existing points keep their values";
            else
                expectNeutral(point, what + ": added point " + std::to_string(point.load));
        }
    }
}

TEST(LoadSimulationRuntimeSettingsTest, SettersChangeTheExactPointOrAddANeutralOne)
{
    // One row per single-purpose setter. The set function fixes the value and leaves the load
    // open, so the same row can run against a missing load and an existing one; expectSet looks
    // just at the fields that setter writes.
    struct Case
    {
        const char* name;
        std::function<void(LoadSimulationRuntimeSettings&, float)> set;
        std::function<void(const LoadPoint&)> expectSet;
    };
    const Case cases[] = {
        {"wet/dry", [](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointWetDry(load, 0.25f, 0.75f); },
         [](const LoadPoint& p) {
             EXPECT_EQ(p.wet, 0.25f);
             EXPECT_EQ(p.dry, 0.75f);
         }},
        {"gain", [](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointGainDb(load, -3.0f); },
         [](const LoadPoint& p) { EXPECT_EQ(p.gainDb, -3.0f); }},
        {"lfo amplitude",
         [](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointLfoAmplitudeDb(load, 4.0f); },
         [](const LoadPoint& p) { EXPECT_EQ(p.lfoAmplitudeDb, 4.0f); }},
        {"lfo offset", [](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointLfoOffsetDb(load, -2.0f); },
         [](const LoadPoint& p) { EXPECT_EQ(p.lfoOffsetDb, -2.0f); }},
        {"equalizer", [](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointEqualizer(load, twoBands()); },
         [](const LoadPoint& p) {
             // Returns from this lambda alone if the size is wrong, which keeps bands[1] from
             // being read out of range.
             ASSERT_EQ(p.bands.size(), 2u);
             EXPECT_EQ(p.bands[1].frequency, 1000.0f);
             EXPECT_EQ(p.bands[1].gain, -6.0f);
             EXPECT_EQ(p.bands[1].quality, 2.0f);
         }},
        {"drive low", [](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointDriveLow(load, 0.1f); },
         [](const LoadPoint& p) { EXPECT_EQ(p.driveLow, 0.1f); }},
        {"drive mid", [](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointDriveMid(load, 0.2f); },
         [](const LoadPoint& p) { EXPECT_EQ(p.driveMid, 0.2f); }},
        {"drive high", [](LoadSimulationRuntimeSettings& s, float load) { s.setLoadPointDriveHigh(load, 0.3f); },
         [](const LoadPoint& p) { EXPECT_EQ(p.driveHigh, 0.3f); }},
    };
    for (const Case& c : cases)
    {
        // The failing checks sit in shared helpers and lambdas, so the trace is what tells which
        // setter was being tested.
        SCOPED_TRACE(c.name);
        // A load without a point: a new point, sorted in, neutral apart from the value.
        LoadSimulationRuntimeSettings settings;
        settings.loadPoints = {pointAt(1.0f), pointAt(-1.0f), pointAt(0.0f)};  // setters sort first
        c.set(settings, 0.5f);
        // From the starting order 1, -1, 0 the list must come out ascending, with 0.5 between 0
        // and 1 at index 2.
        ASSERT_EQ(loads(settings), (std::vector<float>{-1.0f, 0.0f, 0.5f, 1.0f}));
        // This reference points into the vector, so it may be used just until the next setter
        // call, which can rearrange or grow the list.
        const LoadPoint& added = settings.loadPoints[2];
        c.expectSet(added);
        LoadPoint neutralised = added;
        neutralised.wet = 1.0f;
        neutralised.dry = 0.0f;
        neutralised.gainDb = 0.0f;
        neutralised.lfoAmplitudeDb = 0.0f;
        neutralised.lfoOffsetDb = 0.0f;
        neutralised.bands.clear();
        neutralised.driveLow = neutralised.driveMid = neutralised.driveHigh = 0.0f;
        expectNeutral(neutralised, c.name);
        expectNeutral(settings.loadPoints[1], "untouched neighbour");

        // A load with a point: only that point changes and no point is added.
        c.set(settings, 0.0f);
        ASSERT_EQ(loads(settings), (std::vector<float>{-1.0f, 0.0f, 0.5f, 1.0f}));
        // Load 0 sits at index 1 in the sorted list. Its neighbours at -1 and 1 are checked next
        // to show that the write didn't spill over.
        c.expectSet(settings.loadPoints[1]);
        expectNeutral(settings.loadPoints[0], "point at -1");
        expectNeutral(settings.loadPoints[3], "point at 1");
    }
}

// Setting just the gain must still leave the new point at wet 1, rather than at a zeroed mix. The
// constructor's points at 0 and 1 remain, so 0.25 lands at index 1.
TEST(LoadSimulationRuntimeSettingsTest, GainSetterAtANewLoadCreatesAWetPoint)
{
    LoadSimulationRuntimeSettings settings;
    settings.setLoadPointGainDb(0.25f, -6.0f);
    ASSERT_EQ(loads(settings), (std::vector<float>{0.0f, 0.25f, 1.0f}));
    EXPECT_EQ(settings.loadPoints[1].wet, 1.0f);
    EXPECT_EQ(settings.loadPoints[1].gainDb, -6.0f);
}

TEST(LoadSimulationRuntimeSettingsTest, SettersMatchTheFirstPointOfEqualLoadAndKeepTheOrder)
{
    LoadSimulationRuntimeSettings settings;
    // The two points at 0.5 differ by gain, 1 and 2. Sorting must be stable: they end at indices 1
    // and 2 in their original order, and the drive goes to the one with gain 1. An unstable sort
    // could change which of them counts as first.
    settings.loadPoints = {pointAt(0.5f, 1.0f), pointAt(0.0f), pointAt(0.5f, 2.0f), pointAt(1.0f)};
    settings.setLoadPointDriveMid(0.5f, 0.9f);
    ASSERT_EQ(loads(settings), (std::vector<float>{0.0f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(settings.loadPoints[1].gainDb, 1.0f);
    EXPECT_EQ(settings.loadPoints[1].driveMid, 0.9f);
    EXPECT_EQ(settings.loadPoints[2].gainDb, 2.0f);
    EXPECT_EQ(settings.loadPoints[2].driveMid, 0.0f);

    // Exact float equality: a load a hair away is a new point.
    settings.setLoadPointDriveMid(0.50001f, 0.4f);
    // Floats just above 0.5 are about 0.00000006 apart, so 0.50001 is a distinct value and the
    // list grows from four points to five.
    EXPECT_EQ(settings.loadPoints.size(), 5u);
}

TEST(LoadSimulationRuntimeSettingsTest, SetLoadPointReplacesTheWholePoint)
{
    LoadSimulationRuntimeSettings settings;
    LoadPoint point = pointAt(1.0f, -4.0f);
    point.wet = 0.5f;
    point.dry = 0.5f;
    point.bands = twoBands();
    point.driveHigh = 0.7f;
    // Load 1 already exists from the constructor, so the point is overwritten in place and the
    // count stays at two.
    settings.setLoadPoint(point);
    ASSERT_EQ(loads(settings), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(settings.loadPoints[1].gainDb, -4.0f);
    EXPECT_EQ(settings.loadPoints[1].wet, 0.5f);
    EXPECT_EQ(settings.loadPoints[1].bands.size(), 2u);
    EXPECT_EQ(settings.loadPoints[1].driveHigh, 0.7f);

    // The same local point is reused with another load. The list holds its own copy, so the entry
    // stored at 1 keeps its load while a new one appears in front at -0.5.
    point.load = -0.5f;
    settings.setLoadPoint(point);
    ASSERT_EQ(loads(settings), (std::vector<float>{-0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(settings.loadPoints[0].dry, 0.5f);

    // A point taken from the list itself, which the setter's sorting rearranges.
    LoadSimulationRuntimeSettings aliased;
    aliased.loadPoints = {pointAt(1.0f, 5.0f), pointAt(0.0f, 3.0f)};
    // Before sorting, index 0 is load 1 with gain 5; afterwards it is load 0 with gain 3. A setter
    // that located the slot for load 1 and then read its argument through a reference would copy
    // the wrong point there, leaving two points at 0.
    aliased.setLoadPoint(aliased.loadPoints[0]);
    ASSERT_EQ(loads(aliased), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(aliased.loadPoints[0].gainDb, 3.0f);
    EXPECT_EQ(aliased.loadPoints[1].gainDb, 5.0f);

    aliased.loadPoints[1].bands = twoBands();
    // Puts the list back out of order, with the banded point at load 1 first. The braces copy both
    // points before the assignment replaces the list, so reading from it here is well defined.
    aliased.loadPoints = {aliased.loadPoints[1], aliased.loadPoints[0]};
    // After sorting, index 0 is the target itself, whose bands are empty. Reading the argument
    // that late would store nothing, so the setter needs the bands before it rearranges the list.
    aliased.setLoadPointEqualizer(0.0f, aliased.loadPoints[0].bands);
    ASSERT_EQ(loads(aliased), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(aliased.loadPoints[0].bands.size(), 2u) << "bands of another point of the list";
    EXPECT_EQ(aliased.loadPoints[1].bands.size(), 2u);
}

TEST(LoadSimulationRuntimeSettingsTest, RemoveLoadPointRemovesTheFirstMatchOnly)
{
    LoadSimulationRuntimeSettings settings;
    // Deliberately unsorted: unlike the setters, removal must not sort. Taking out the first 0.5
    // leaves 1, -1, 0.5, and the gain of 2 on the last proves that the earlier duplicate went.
    settings.loadPoints = {pointAt(1.0f), pointAt(0.5f, 1.0f), pointAt(-1.0f), pointAt(0.5f, 2.0f)};
    settings.removeLoadPoint(0.5f);
    ASSERT_EQ(loads(settings), (std::vector<float>{1.0f, -1.0f, 0.5f})) << "the others keep their order";
    EXPECT_EQ(settings.loadPoints[2].gainDb, 2.0f);

    settings.removeLoadPoint(0.25f);
    EXPECT_EQ(loads(settings), (std::vector<float>{1.0f, -1.0f, 0.5f})) << "no point, no change";
}

TEST(LoadSimulationRuntimeSettingsTest, CopiesAreIndependent)
{
    LoadSimulationRuntimeSettings original;
    original.inputGain = 2.0f;
    original.waveform = 3;
    original.harmonic = 4;
    original.lfoEnabled = false;
    original.setLoadPointEqualizer(0.0f, twoBands());
    original.setLoadPointWetDry(-1.0f, 0.5f, 0.5f);

    LoadSimulationRuntimeSettings assigned;
    // Kept apart from the declaration so that the assignment operator runs; an initialiser would
    // use the copy constructor, which the next line covers.
    assigned = original;
    LoadSimulationRuntimeSettings constructed(original);
    for (LoadSimulationRuntimeSettings* copy : {&assigned, &constructed})
    {
        EXPECT_EQ(copy->inputGain, 2.0f);
        EXPECT_EQ(copy->waveform, 3);
        EXPECT_EQ(copy->harmonic, 4);
        EXPECT_FALSE(copy->lfoEnabled);
        ASSERT_EQ(loads(*copy), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
        ASSERT_EQ(copy->loadPoints[1].bands.size(), 2u);
        EXPECT_EQ(copy->loadPoints[0].dry, 0.5f);
        // Changes both levels of the copy, a band inside a point and then the list itself. If
        // either were shared, the original would show gain 12 or two points instead of three.
        copy->loadPoints[1].bands[0].gain = 12.0f;
        copy->removeLoadPoint(-1.0f);
    }
    ASSERT_EQ(original.loadPoints.size(), 3u);
    EXPECT_EQ(original.loadPoints[1].bands[0].gain, 3.0f);
}

TEST(LoadSimulationRuntimeSettingsTest, PrintShowsSettingsAndPoints)
{
    // The expected text shows the conversions: linear gains appear in decibels, 20·log10(2) = 6.02
    // and -6.02 for 0.5, while type and waveform indices become names, such as 8 to CUBIC_DRIVE.
    LoadSimulationRuntimeSettings settings;
    settings.inputGain = 2.0f;
    settings.outputGain = 0.5f;
    settings.distortionBeforeEqualizer = true;
    settings.invertWet = true;
    settings.lowMaxFrequency = 250.5f;
    settings.midMaxFrequency = 2500.0f;
    settings.lowType = 1;
    settings.midType = 8;
    settings.highType = 4;
    settings.lfoEnabled = false;
    settings.waveform = 2;
    settings.harmonic = 3;
    settings.fadeStartRpm = 1000.0f;
    settings.fadeEndRpm = 2500.25f;
    // 0.125 is exactly representable, so two decimals is a true tie; the expected 0.12 is the
    // round-half-to-even result.
    settings.fadeMinScale = 0.125f;
    // The setters all use load 1, which exists already, so the output has two points: an untouched
    // one at 0, with no band lines under EQ, and a fully filled one.
    settings.setLoadPointEqualizer(1.0f, twoBands());
    settings.setLoadPointLfoAmplitudeDb(1.0f, 3.5f);
    settings.setLoadPointLfoOffsetDb(1.0f, -1.25f);
    settings.setLoadPointDriveLow(1.0f, 0.1f);
    settings.setLoadPointDriveMid(1.0f, 0.2f);
    settings.setLoadPointDriveHigh(1.0f, 0.3f);
    settings.setLoadPointWetDry(1.0f, 0.75f, 0.25f);
    settings.setLoadPointGainDb(1.0f, -2.5f);

    CapturedLog log;
    settings.print();
    // The whole text is compared, so any change to wording, spacing, order or number format in
    // print() has to be repeated here.
    EXPECT_EQ(log.logged, "==== LoadSimulationRuntimeSettings ====\n"
                          "distortion before EQ=1\n"
                          "input gain dB=6.02\n"
                          "output gain dB=-6.02\n"
                          "reverse phase=1\n"
                          "== LFO general settings ==\n"
                          "waveform=SAWTOOTH harmonic=3 fadeStartRpm=1000.00 fadeRpmEnd=2500.25 "
                          "fadeRpmMinScaleValue=0.12\n"
                          "== Distortion general settings ==\n"
                          "low band: max freq=250.50Hz type=ARCTAN\n"
                          "mid band: max freq=2500.00Hz type=CUBIC_DRIVE\n"
                          "high band: type=INYOURFUZZ\n"
                          "== Load points (numPoints=2) ==\n"
                          "load point=0.00\n"
                          "\tEQ:\n"
                          "\n"
                          "\tlfo: amplitudeDb=0.00 offsetDb=0.00\n"
                          "\tdistortion drive: 0.00 0.00 0.00\n"
                          "\twet=1.00 dry=0.00 gainDb=0.00\n"
                          "\n"
                          "load point=1.00\n"
                          "\tEQ:\n"
                          "\tfrequency=100.00 gain=3.00 quality=4.32\n"
                          "\tfrequency=1000.00 gain=-6.00 quality=2.00\n"
                          "\n"
                          "\tlfo: amplitudeDb=3.50 offsetDb=-1.25\n"
                          "\tdistortion drive: 0.10 0.20 0.30\n"
                          "\twet=0.75 dry=0.25 gainDb=-2.50\n"
                          "\n");
    EXPECT_EQ(log.errors, "");
}

TEST(LoadSimulationRuntimeSettingsTest, PrintNamesIndicesOutsideTheTablesUnknown)
{
    LoadSimulationRuntimeSettings settings;
    // These values probe both ends of the name lookup: -1 lies below the first index, 9 is one
    // past the 8 that prints as CUBIC_DRIVE, and 1000 is far beyond. A check of the upper bound
    // alone would miss the negative one.
    settings.waveform = 5;  // what the project reader gives for an unlisted waveform name
    settings.lowType = -1;
    settings.midType = 9;
    settings.highType = 1000;
    CapturedLog log;
    settings.print();
    EXPECT_TRUE(log.hasLog("waveform=UNKNOWN harmonic=6 ")) << log.logged;
    EXPECT_TRUE(log.hasLog("low band: max freq=0.00Hz type=UNKNOWN\n")) << log.logged;
    EXPECT_TRUE(log.hasLog("mid band: max freq=0.00Hz type=UNKNOWN\n")) << log.logged;
    EXPECT_TRUE(log.hasLog("high band: type=UNKNOWN\n")) << log.logged;
}
