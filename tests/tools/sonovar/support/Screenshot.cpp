/*
 * Captures a window as it appears on the X screen and saves it as a PNG named after the running
 * test. The window is raised and repainted first, then its rectangle is cut to the screen and read
 * from the root window. Each pixel is converted through the image's colour masks before the file
 * is written.
 */
#include "Screenshot.h"

#include "EventLoopWaits.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>

namespace
{
std::string screenshotPath(const std::string& suffix)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    if (!suffix.empty())
        name += "-" + suffix;
    for (char& c : name)
    {
        // Parameterized test names contain slashes, which would otherwise be taken as folders.
        if (c == '/' || c == ' ')
            c = '_';
    }
    return std::string(SONOVAR_SCREENSHOT_DIR) + "/" + name + ".png";
}

// 8-bit channel of a pixel under a colour mask.
unsigned char channel(unsigned long pixel, unsigned long mask)
{
    // Without this check the shift loop below would never find a set bit.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long maximum = mask >> shift;
    // Scales the channel's own range to 0..255: under the mask 0xF800 the maximum is 31, so 31
    // gives 255 and 16 gives 131.
    return static_cast<unsigned char>(value * 255u / maximum);
}
}

std::string takeScreenshot(wxTopLevelWindow* window, const std::string& suffix, std::string& error)
{
    if (window == nullptr || !window->IsShownOnScreen())
    {
        error = "the window is not shown";
        return "";
    }
    window->Raise();
    runUntilIdle();
    window->Update();

    Display* display = wxGetX11Display();
    // Waits until the X server has handled the requests sent so far, so the picture includes the
    // repaint.
    XSync(display, False);
    const wxRect rect = window->GetScreenRect();
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // XGetImage fails with an X error when the requested area reaches beyond the root window, so
    // only the visible part is read.
    const wxRect visible = rect.Intersect(wxRect(0, 0, screenWidth, screenHeight));
    if (visible.IsEmpty())
    {
        error = "the window lies outside the screen";
        return "";
    }
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), visible.x, visible.y,
                               static_cast<unsigned>(visible.width), static_cast<unsigned>(visible.height), AllPlanes,
                               ZPixmap);
    if (pixels == nullptr)
    {
        error = "the X server returned no image";
        return "";
    }
    // The pixel buffer is left uninitialized because the loops below set every pixel.
    wxImage image(visible.width, visible.height, false);
    for (int y = 0; y < visible.height; ++y)
    {
        for (int x = 0; x < visible.width; ++x)
        {
            const unsigned long pixel = XGetPixel(pixels, x, y);
            image.SetRGB(x, y, channel(pixel, pixels->red_mask), channel(pixel, pixels->green_mask),
                         channel(pixel, pixels->blue_mask));
        }
    }
    XDestroyImage(pixels);

    const std::string path = screenshotPath(suffix);
    std::error_code ignored;
    // A failure here is not reported on its own; saving the file then fails and gives the error.
    std::filesystem::create_directories(SONOVAR_SCREENSHOT_DIR, ignored);
    if (!image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG))
    {
        error = "cannot write " + path;
        return "";
    }
    return path;
}
