// What the desktop around the windows does for them.
//
// A window manager draws title bars (with their close buttons) and keeps a
// dialog above the window it belongs to; a compositing manager blends the
// transparent parts of a window with what lies behind it. On a bare X
// server (a private Xvfb) neither runs: the kit then draws a close control
// into its windows itself and cuts the transparent parts out of a
// window's shape, so they show what is behind instead of black. The
// offscreen platform has neither either; its pictures keep their
// transparency.
//
// Both answers are asked of the X server each time (a manager may start or
// stop while the program runs).
//
// REQUIRES: the main thread, with the kit's application made.
#ifndef UIKIT_DESKTOP_H
#define UIKIT_DESKTOP_H

namespace uikit {

// True when a window manager decorates the windows: on X when one announces
// itself on the root window (_NET_SUPPORTING_WM_CHECK); on Wayland always
// (Qt draws the decorations there); false offscreen.
bool hasWindowManager();

// True when transparent parts of a window blend with what lies behind it:
// on X when a compositing manager owns its selection (_NET_WM_CM_S<n>); on
// Wayland and offscreen always.
bool hasCompositor();

}  // namespace uikit

#endif  // UIKIT_DESKTOP_H
