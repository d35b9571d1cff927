#pragma once

// The time zoom and pan that the centre wave view and every spectrum view
// share, and the frequency zoom and pan of the spectrum views. One instance
// lives for the whole process (shared()); resetting it resets every view.
struct ViewTransform
{
    // Samples per view width are zoomX x the ramp's sample count; 1 shows the
    // whole ramp, smaller values zoom in.
    double zoomX = 1.0;
    // Bins per view height are zoomY x the spectrum's bin count.
    double zoomY = 1.0;
    // Time offset in pixels of the view width (0: ramp start at the left edge).
    int panX = 0;
    // Frequency offset in pixels of the view height (0: bin 0 at the bottom edge).
    int panY = 0;

    void reset();

    static ViewTransform& shared();
};

// Sample position under pixel column x of a view viewWidth pixels wide showing
// sampleCount samples: (x * zoomX + panX) / viewWidth * sampleCount. 0 for a
// view without width.
double sampleAtPixel(double x, int viewWidth, int sampleCount, const ViewTransform& transform);

// Pixel column of a sample position: (viewWidth * sample / sampleCount - panX)
// / zoomX; -1 when there are no samples.
double pixelOfSample(double sample, int viewWidth, int sampleCount, const ViewTransform& transform);

// A pixel coordinate as an int, truncated or rounded to the nearest. A deep
// zoom puts far-off points billions of pixels away; they are held within
// +-1e6 pixels, off the view but drawable. NaN gives -1.
int truncatedPixel(double value);
int roundedPixel(double value);
