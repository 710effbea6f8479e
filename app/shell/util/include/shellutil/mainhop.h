// The shell's one hop to the main thread, for work that arrives on the
// bridge's queue, a resolver's or any other thread and touches a model.
//
// RunOnMain runs the block at once when the caller is on the main thread,
// else queues it on the main queue, behind every block queued before it.
// So a call from the main thread is synchronous (a model's state has
// changed when the call returns), and calls from one serial queue (the
// bridge's) reach the main thread in the order they were made.
//
// Either way the block runs only while its owner lives: the owner holds a
// shared token and passes it here; once the owner has reset or destroyed it
// (first thing in its destructor), a queued block is dropped with its
// captures. The check is the main thread's: an owner is destroyed there.
//
// Thread safety: any thread. An empty block does nothing.
#ifndef SHELLUTIL_MAINHOP_H
#define SHELLUTIL_MAINHOP_H

#include <functional>
#include <memory>

namespace shellutil {

void RunOnMain(std::weak_ptr<const void> owner, std::function<void()> block);

}  // namespace shellutil

#endif  // SHELLUTIL_MAINHOP_H
