#ifndef LORIS_EXPORT_H
#define LORIS_EXPORT_H

// The library is built with hidden symbols: what a host may call says so.
#define LORIS_EXPORT __attribute__((visibility("default")))

#endif  // LORIS_EXPORT_H
