// What the library's files share among themselves stays out of its exports.
#ifndef HTTP_STACK_SRC_HIDDEN_H
#define HTTP_STACK_SRC_HIDDEN_H

#define HTTP_STACK_HIDDEN __attribute__((visibility("hidden")))

#endif  // HTTP_STACK_SRC_HIDDEN_H
