// The layout arithmetic of panels whose rows wrap, on sizers of spacers: how
// narrow a column of rows can get, and how tall it is at a given width.

#include "sonovar/panels/WrappedRows.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/wrapsizer.h>

#include <memory>

namespace
{
// A column: a spacer row 120 wide; a wrapping row of items 100, 150 and 80
// wide, 20 tall, each with a border of 5 around; a row that does not wrap of
// two items 90 and 60 wide, 10 tall; the column gives each row a border of 8.
std::unique_ptr<wxBoxSizer> makeColumn()
{
    auto column = std::make_unique<wxBoxSizer>(wxVERTICAL);
    column->Add(120, 30, 0, wxALL, 8);
    wxWrapSizer* wrapping = new wxWrapSizer(wxHORIZONTAL);
    for (int width : {100, 150, 80})
        wrapping->Add(width, 20, 0, wxALL, 5);
    column->Add(wrapping, 0, wxALL, 8);
    wxBoxSizer* fixed = new wxBoxSizer(wxHORIZONTAL);
    fixed->Add(90, 10);
    fixed->Add(60, 10);
    column->Add(fixed, 0, wxLEFT | wxRIGHT, 8);
    return column;
}
}

TEST(WrappedRowsTest, TheNarrowestWidthIsTheWidestItemThatCannotWrap)
{
    std::unique_ptr<wxBoxSizer> column = makeColumn();
    // The wrapping row's widest item, 150 and its borders, inside the column's 8 on each side.
    EXPECT_EQ(narrowestWidth(column.get()), 150 + 2 * 5 + 2 * 8);

    // A wider row that does not wrap sets it: its items side by side.
    wxBoxSizer* wide = new wxBoxSizer(wxHORIZONTAL);
    wide->Add(200, 10);
    wide->Add(100, 10, 0, wxLEFT, 4);
    column->Add(wide);
    EXPECT_EQ(narrowestWidth(column.get()), 304);
}

TEST(WrappedRowsTest, TheHeightFollowsTheLinesTheRowsTakeAtTheWidth)
{
    // Every line of the wrapping row is 30 tall with its borders; the rest of the
    // column takes 30 + 16, 16 and 10.
    const struct
    {
        int width;
        int lines;
    } cases[] = {{2000, 1}, {16 + 110 + 160 + 90, 1}, {16 + 110 + 160, 2}, {16 + 160, 3}, {10, 3}};
    for (const auto& c : cases)
    {
        std::unique_ptr<wxBoxSizer> column = makeColumn();
        EXPECT_EQ(heightAtWidth(column.get(), c.width), 46 + 16 + 30 * c.lines + 10) << "at width " << c.width;
    }
}
