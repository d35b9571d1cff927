#pragma once

class wxWindow;

// Inside a scrolled page the mouse wheel scrolls the page: a slider, spin
// control or choice that the pointer passes over while the designer scrolls
// would otherwise take the remaining notches as edits. Such a control takes the
// wheel only while it holds the keyboard focus (the designer clicked or tabbed
// into it); otherwise the notches go to its nearest scrolled ancestor. Outside
// any scrolled window the control keeps the wheel.

// Guards every slider, spin control, choice and combo box under root; guarding
// a control again changes nothing.
void letWheelScrollPages(wxWindow* root);

#ifdef __WXGTK__
typedef struct _GtkWidget GtkWidget;
// The native scale under widget, widget itself included: under GTK a slider
// with labels is a box around it. Null when there is none.
GtkWidget* nativeScaleIn(GtkWidget* widget);
#endif
