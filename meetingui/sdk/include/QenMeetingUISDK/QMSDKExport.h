// What the meeting library shows to the program that links it. The library
// builds with hidden visibility; QMSDK_EXPORT marks the entries the .so
// exports, which meetingui/exports.txt lists: the plain functions and data
// with C linkage, and the host interface's C++ classes. Everything else is
// reachable only inside the library and from the tests, which link its
// static parts.
#ifndef QENMEETINGUISDK_QMSDKEXPORT_H
#define QENMEETINGUISDK_QMSDKEXPORT_H

#define QMSDK_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define QMSDK_EXTERN_C extern "C"
#else
#define QMSDK_EXTERN_C
#endif

#endif  // QENMEETINGUISDK_QMSDKEXPORT_H
