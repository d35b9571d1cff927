#pragma once

// The minimum sizes of the docked panes, in pixels, from the frame's client
// size W x H: a = 0.3 W (at most 935), b = 0.2 W (at most 640), c = 0.2 W (at
// most 700), d = 0.5 H (at most 420). Each is truncated from double precision
// and limited as an unsigned value, so a negative size gives the limit.
struct PaneSizes
{
    int a = 0;
    int b = 0;
    int c = 0;
    int d = 0;

    static PaneSizes fromClientSize(int width, int height);
};
