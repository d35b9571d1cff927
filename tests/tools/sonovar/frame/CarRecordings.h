#pragma once

#include "LoopFixtures.h"
#include "RampFixtures.h"

#include <string>

// The recordings of the car projects the window tests write by hand: a rising
// and a falling ramp (acc.wav, dec.wav), three engine loops (e1000.wav,
// e2000.wav, e3000.wav) and three exhaust loops (x1000.wav, x1500.wav,
// x2500.wav), each a sine of its own pitch.
inline void writeCarRecordings(const std::string& folder)
{
    writeRampWav(folder + "/acc.wav", harmonicChirp(1.0, 40.0, 80.0));
    writeRampWav(folder + "/dec.wav", harmonicChirp(1.0, 80.0, 40.0));
    const struct
    {
        const char* name;
        double frequency;
    } loops[] = {{"e1000.wav", 100.0}, {"e2000.wav", 150.0}, {"e3000.wav", 200.0},
                 {"x1000.wav", 50.0},  {"x1500.wav", 75.0},  {"x2500.wav", 90.0}};
    for (const auto& l : loops)
        writeSineLoop(folder + "/" + l.name, l.frequency, 0.25);
}

// A project file's loop element.
inline std::string loopElement(const char* file, int rpmMin, int rpmMax, int rpmRoot, const char* gainDb)
{
    return std::string("<loop filename=\"") + file + "\" rpmMin=\"" + std::to_string(rpmMin) + "\" rpmMax=\"" +
           std::to_string(rpmMax) + "\" rpmRecorded=\"" + std::to_string(rpmRoot) + "\" gainDb=\"" + gainDb +
           "\" curveAlpha=\"0.5\"/>";
}
