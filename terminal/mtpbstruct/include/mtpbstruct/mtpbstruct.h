// Registration of the terminal message schema with the protobuf runtime.
//
// The message classes come from the fifteen schema files (package mt, and mt.port
// for TPort); include their generated headers directly, e.g. "message.pb.h" or
// "structcfg.pb.h". Every file registers itself from a static initialiser; the
// calls here add the runtime check and make sure all of them are linked in.
#ifndef MTPBSTRUCT_MTPBSTRUCT_H
#define MTPBSTRUCT_MTPBSTRUCT_H

// Checks that the protobuf runtime accepts the code generated for this schema
// and ties all fifteen schema files into the program, so that a lookup by full
// name (DescriptorPool::generated_pool() and MessageFactory::generated_factory())
// finds every message even when the caller includes no generated header.
// A runtime that does not accept the generated code ends the process with the
// runtime's own message. Safe to call more than once and from any thread.
void MtPbStructInit();

// Frees the default instances, descriptors and reflection of every schema file
// (and of the whole protobuf library). No message may be created, parsed or
// looked up afterwards; only the last user of protobuf in the process calls it,
// at exit. Further calls do nothing.
void MtPbStructShutdown();

#endif  // MTPBSTRUCT_MTPBSTRUCT_H
