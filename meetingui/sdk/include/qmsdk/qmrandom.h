// Random bytes and identifiers from the system's generator, for request ids,
// record ids and nonces.
#ifndef QMSDK_QMRANDOM_H
#define QMSDK_QMRANDOM_H

#include <cstddef>
#include <cstdint>
#include <string>

// n bytes from getrandom; should the system refuse (it does not on a running
// Linux), the C++ library's random device fills the rest, with a log line.
void QMRandomBytes(unsigned char* out, size_t n);
uint32_t QMRandomNumber();
// A version 4 UUID in upper case with its four hyphens (36 characters).
std::string QMCreateUUIDString();

#endif  // QMSDK_QMRANDOM_H
