// What the framework's sources share among themselves and with no one else.
#ifndef QMRTC_SRC_QMRTC_INTERNAL_H
#define QMRTC_SRC_QMRTC_INTERNAL_H

// Keeps a class or function of the framework's own out of the library's
// exports, whatever namespace it stands in.
#define QMRTC_INTERNAL __attribute__((visibility("hidden")))

#endif  // QMRTC_SRC_QMRTC_INTERNAL_H
