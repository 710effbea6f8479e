// What the library's files share among themselves stays out of its exports.
#ifndef FOUNDATION_SRC_HIDDEN_H
#define FOUNDATION_SRC_HIDDEN_H

#define FOUNDATION_HIDDEN __attribute__((visibility("hidden")))

#endif  // FOUNDATION_SRC_HIDDEN_H
