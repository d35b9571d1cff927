#include "SliderValueLabel.h"

#include "EventLoopWaits.h"

#include "sonovar/panels/WheelScrollsPage.h"

#include <wx/slider.h>

#include <gtk/gtk.h>

#include <sstream>

namespace
{
// Where GTK draws the value's layout, in the coordinates of the slider's allocation.
int valueOffset(GtkWidget* scale)
{
    int x = 0;
    gtk_scale_get_layout_offsets(GTK_SCALE(scale), &x, nullptr);
    return x;
}
}

std::string cutValueAtMaximum(wxSlider* slider)
{
    GtkWidget* scale = nativeScaleIn(static_cast<GtkWidget*>(slider->GetHandle()));
    if (scale == nullptr || !gtk_scale_get_draw_value(GTK_SCALE(scale)))
        return "the slider shows no value";
    slider->SetValue(slider->GetMax());
    // The maximum is on the right, or on the left of an inverted slider; GTK
    // places the value there at its next layout (a new slider's first one).
    GtkAllocation shown;
    const bool inverted = gtk_range_get_inverted(GTK_RANGE(scale));
    const bool placed = waitUntil([&] {
        gtk_widget_get_allocation(scale, &shown);
        if (shown.width < slider->GetSize().x / 2)
            return false;
        const int middle = shown.x + shown.width / 2;
        return inverted ? valueOffset(scale) < middle : valueOffset(scale) > middle;
    });
    if (!placed)
        return "GTK did not place the value over the knob";
    PangoLayout* layout = gtk_scale_get_layout(GTK_SCALE(scale));
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    const int left = valueOffset(scale) + ink.x;
    const int right = left + ink.width;
    if (left >= shown.x && right <= shown.x + shown.width)
        return std::string();
    std::ostringstream out;
    out << "\"" << pango_layout_get_text(layout) << "\" drawn from " << left - shown.x << " to " << right - shown.x
        << " of a slider " << shown.width << " pixels wide";
    return out.str();
}
