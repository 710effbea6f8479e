// The GBK tables, generated at build time (gen/mtgbkgen.cpp).
#ifndef MTUTILS_SRC_MTGBK_H
#define MTUTILS_SRC_MTGBK_H

#include "nex/nextypes.h"

#define MT_GBK_LEAD_FIRST 0x81u
#define MT_GBK_LEAD_NUM 126u   // 0x81..0xFE
#define MT_GBK_TRAIL_FIRST 0x40u
#define MT_GBK_TRAIL_NUM 191u  // 0x40..0xFE

struct TMtUcs2GbkPair {
  u16 wUcs2;
  u16 wGbk;  // lead byte high; a value below 0x100 is the one byte 0x80
};

// Ordered by wUcs2.
extern const TMtUcs2GbkPair g_atMtUcs2Gbk[];
extern const u32 g_dwMtUcs2GbkNum;
// (lead - 0x81) * 191 + (trail - 0x40); 0 where GBK maps nothing.
extern const u16 g_awMtGbkToUcs2[MT_GBK_LEAD_NUM * MT_GBK_TRAIL_NUM];
// The character of the single byte 0x80, 0 when none.
extern const u16 g_wMtGbkByte80;

#endif  // MTUTILS_SRC_MTGBK_H
