#pragma once

#include <string>

class SteadyLoopSettings;

// A preset adds every row's loop to a list built aside, so that one box can
// name every file that fails. A row whose recording is refused still holds its
// RPM range in that list, as a loop without sound: the rows after it are then
// checked against the range they were preset to cross, and only a range of
// their own that does not fit blames them. A list that received such a stand-in
// is for checking only and must not be played.
//
// Returns what SteadyLoopSettings::addLoopData returns; lastRefusal() of built
// still names the refused file. keepWithoutSound is passed on: a loop of the
// project whose recording did not load stays in the list without sound.
bool addPresetLoop(SteadyLoopSettings& built, const std::string& path, float rpmMin, float rpmMax, float rpmRoot,
                   float gain, float curveAlpha, bool keepWithoutSound = false);
