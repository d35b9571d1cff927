#pragma once

#include <string>

class wxString;
class wxWindow;

// Input made through the X server's XTEST extension (wxUIActionSimulator), the
// way a user's mouse and keyboard reach the windows.

// Checks once per process that a synthetic click reaches a window of this
// process. Empty when it does; otherwise what is missing. Tests that drive the
// windows with synthetic input assert on it, so they fail loudly instead of
// silently testing nothing.
std::string syntheticInputProblem();

// Moves the pointer to the middle of the shown window and clicks the left
// button there. Without a window manager the keyboard follows the pointer,
// so a click also gives a text field the keyboard.
void clickOn(wxWindow* window);
// Types text (ASCII) into whatever holds the keyboard, followed by no other key.
void typeText(const wxString& text);
void pressEnter();
// Moves the pointer to the point (x, y) of the shown window and turns the
// mouse wheel by notches: positive away from the user (X button 4), negative
// towards the user (X button 5), one press and release per notch.
void turnWheel(wxWindow* window, int x, int y, int notches);
