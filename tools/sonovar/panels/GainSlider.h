#pragma once

// How a dB slider rounds the level of a linear gain.
enum class DbRounding
{
    Truncate, // towards zero, as the loop and start/stop sliders show a gain
    Nearest,  // half away from zero, as the load simulation's gain sliders do
};

// The value a dB slider shows for a linear gain: 20 log10(gain) rounded as
// asked and held inside [sliderMin, sliderMax]. A gain of zero, a negative or
// a NaN gain (a runtime file may hold any of them) shows sliderMin, an
// infinite one sliderMax. A level within 0.001 dB of a whole dB counts as
// that whole dB, so a slider value stored as 10^(dB/20) shows the same value.
int gainToSliderDb(float gain, int sliderMin, int sliderMax, DbRounding rounding = DbRounding::Truncate);
