// Basic types of the terminal stack. Every library above the platform uses them.
#ifndef NEX_NEXTYPES_H
#define NEX_NEXTYPES_H

#include <cstddef>
#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;
typedef int32_t BOOL32;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Instance address: app id << 16 | instance id.
typedef u32 IID;
#define MAKEIID(app, ins) ((static_cast<u32>(app) << 16) | static_cast<u16>(ins))
#define GETAPP(iid) (static_cast<u16>(static_cast<u32>(iid) >> 16))
#define GETINS(iid) (static_cast<u16>(static_cast<u32>(iid) & 0xFFFF))

#endif  // NEX_NEXTYPES_H
