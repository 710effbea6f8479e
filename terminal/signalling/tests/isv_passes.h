// What tests above the signalling client wait on: whether the instance of
// "mtisv" exists, and the messages and events it has handled so far.
#ifndef SIGNALLING_TESTS_ISV_PASSES_H
#define SIGNALLING_TESTS_ISV_PASSES_H

#include "nex/nextypes.h"

namespace isvtest {

bool InsExists();
// 0 without the instance.
u32 Handled();

}  // namespace isvtest

#endif  // SIGNALLING_TESTS_ISV_PASSES_H
