/*
 * Tells whether the desktop has a window manager and whether it has a compositor. On xcb both
 * answers come from the X server over Qt's own connection: an atom is looked up, then a property
 * or a selection owner is read. Each of these waits for a reply, and nothing is cached, so a call
 * sees the state of that moment. On other platforms the platform name alone decides.
 */
#include "uikit/desktop.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <string>

namespace uikit {
namespace {

xcb_connection_t* xConnection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  return it.rem > 0 ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The 0 has the server create a name it does not know, so a valid atom says nothing about who uses
// it; XCB_ATOM_NONE means the request failed.
xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (r == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t a = r->atom;
  // xcb allocates replies with malloc and leaves them to the caller.
  free(r);
  return a;
}

// The window a WINDOW property of w names, or none.
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (r == nullptr) return XCB_WINDOW_NONE;
  xcb_window_t out = XCB_WINDOW_NONE;
  // A missing property still gets a reply, with no type and no bytes. The request asked for one
  // 32-bit unit, hence the 4.
  if (r->type == XCB_ATOM_WINDOW && r->format == 32 && xcb_get_property_value_length(r) >= 4)
    out = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
  free(r);
  return out;
}

}  // namespace

bool hasWindowManager() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return true;
  xcb_connection_t* c = xConnection();
  if (c == nullptr) return false;
  const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t root = rootOf(c);
  if (check == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) return false;
  const xcb_window_t wm = windowProperty(c, root, check);
  // A manager that went leaves the root's property behind; its own window
  // names itself only while it runs.
  return wm != XCB_WINDOW_NONE && windowProperty(c, wm, check) == wm;
}

bool hasCompositor() {
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("xcb")) return true;
  xcb_connection_t* c = xConnection();
  if (c == nullptr) return true;
  // The program's windows are on the display's first screen.
  const xcb_atom_t selection = atom(c, "_NET_WM_CM_S0");
  // From here on a failed request counts as no compositor, while a missing connection above counts
  // as one.
  if (selection == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* r =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (r == nullptr) return false;
  const bool owned = r->owner != XCB_WINDOW_NONE;
  free(r);
  return owned;
}

}  // namespace uikit
