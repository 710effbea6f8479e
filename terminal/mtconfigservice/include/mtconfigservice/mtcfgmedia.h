// Constant media lookup tables of the configuration layer and a few small
// utilities: address types, audio bit rates, RTP payload types, resolution
// sizes and the media layer's resolution codes, H.281 pan/tilt codes, codec
// components and channel types, far-control video source ids, peer version
// tests, the H.323 calling port picker and the debug settings file.
//
// Formats, resolutions, components and channel types are the schema's enum
// numbers (EmAudFormat, EmVidFormat, EmMtResolution, EmCodecComponent,
// EmMtChanType, EmMtVideoPort). Lookups take the first matching row;
// payload types and media codes compare only the low 8 bits of the argument.
//
// Thread safety: the lookups are reentrant. The far-control readers read the
// data-share store. The calling port picker shares MtGetRandom's state.
// LoadDebugCfgFile is meant for the configuration service's start.
#ifndef MTCONFIGSERVICE_MTCFGMEDIA_H
#define MTCONFIGSERVICE_MTCFGMEDIA_H

#include <string>

#include "nex/nextypes.h"

namespace mt {
class TMTVidSrc2FarCtrlIdGroup;
}  // namespace mt

#define MTCFG_AUD_FORMAT_END 13u    // emAudEnd
#define MTCFG_VID_FORMAT_END 7u     // emVEnd
#define MTCFG_RES_END 100u          // emMtVResEnd
#define MTCFG_PAYLOAD_NONE 255u
#define MTCFG_FECC_DIR_NONE 10u
#define MTCFG_CHAN_TYPE_END 12u     // emChanTypeEnd
#define MTCFG_CODEC_INVALID 20u     // emCodecInvalid
#define MTCFG_FARCTRL_ID_NONE 0xFFFFFFFFu
#define MTCFG_DEF_H225_PORT 1720u
#define MTCFG_DEBUGCFG_MAX 4096u    // largest debug settings file read
#define MTCFG_DEBUGCFG_KEY "KEY_DEBUGCFG_TCommonDebug"
#define MTCFG_CALLING_PORT_TRIES 21u

// MtParseAddrType of the first dwLen characters (at most up to a
// terminator) when it is 0..4, else 2 (emAddrAlias); 2 for a null text.
u32 MtGetAddrType(const char* pchText, u32 dwLen);

// 0 always; *pwBitrate := kbit/s of the format, 64 for one not in the table.
u32 MtAudFormatToBitrate(u32 dwFormat, u16* pwBitrate);

// 0 found, 1 not; the outputs are set to 0 first.
u32 MtResolutionToSize(u32 dwRes, u32* pdwWidth, u32* pdwHeight);
// "<width>*<height>" ("0*0" for a resolution not in the table), terminated.
// 0 written; 1 when the buffer can't hold the text and its terminator
// (nothing is written) or is null.
u32 MtResolutionToSizeStr(u32 dwRes, char* pchBuf, u32 dwSize);
// The lowest resolution value with that size: 0 found, 1 not (*pdwRes kept).
u32 MtSizeToResolution(u32 dwWidth, u32 dwHeight, u32* pdwRes);

u8 MtAudFormatToPayload(u32 dwFormat);   // 255 when not in the table
u32 MtPayloadToAudFormat(u32 dwPayload); // 13 when not in the table
u32 MtPayloadToVidFormat(u32 dwPayload); // 7 when not in the table
u8 MtVidFormatToPayload(u32 dwFormat);   // 255 when not in the table
u8 MtResolutionToMediaRes(u32 dwRes);    // 0 when not in the table
u32 MtMediaResToResolution(u32 dwCode);  // 100 when not in the table

// Camera direction 0..3 (tilt up, tilt down, pan left, pan right) and its
// H.281 code; 0 for a direction above 3, 10 for an unknown code.
u8 MtFeccDirToH281Code(u32 dwDir);
u32 MtH281CodeToFeccDir(u32 dwCode);

u32 MtCodecComponentToChanType(u32 dwComponent);  // 12 for an unknown one
u32 MtChanTypeToCodecComponent(u32 dwChanType);   // 20 for an unknown one
// 0 always; strKey is set only for channel types 0..9 ("PORTS_SendAud0" ...).
u32 MtGetChanPortsKey(u32 dwChanType, std::string& strKey);

// Far-control ids from the run-time key "emHD_Rt_VidSrc2FarCtrlId".
// The first group of that video type and id: 1 with a copy in *ptGroup
// (may be null), else 0.
BOOL32 MtFindFarCtrlGroup(mt::TMTVidSrc2FarCtrlIdGroup* ptGroup, u32 dwVideoType, u32 dwVideoId);
u32 MtGetFarCtrlSrcId(u32 dwInnerPort, u32 dwVideoType, u32 dwVideoId);   // 0xFFFFFFFF absent
u32 MtGetFarCtrlVidPort(u32 dwSrcId, u32 dwVideoType, u32 dwVideoId);     // 0 absent

// Whether the decimal number after the first "MT-" (or "mcu") of a peer's
// product text is at least 50; 0 for null, no marker or no digits.
BOOL32 MtIsMtVerAtLeast50(const char* pchText);
BOOL32 MtIsMcuVerAtLeast50(const char* pchText);

u32 MtCfgGetSixty();

// A random port of [wLow, wHigh] free for TCP whose port below is free for
// UDP; at most 21 tries, the last candidate is returned even when busy.
// A range that holds fewer than two ports (wHigh <= wLow) is refused: 0,
// with a console line.
u16 MtGetH323CallingPortFromRange(u16 wLow, u16 wHigh);

// Reads "/conf/mtdbgcfg.json" below the configuration root (at most 4096
// bytes, JSON with comments) and publishes the debug values
// (PublishCommonDebug). A missing, over-long or broken file publishes the
// defaults.
void LoadDebugCfgFile();
// Writes the H.225 listen port as 2 little-endian bytes under
// "KEY_DEBUGCFG_TCommonDebug": "TCommonDebug"/"wH225ListenPort" of the file
// when it is a number in 1..65535, else 1720.
void PublishCommonDebug();
// Whether the last LoadDebugCfgFile parsed its file.
BOOL32 MtCfgDebugCfgParsed();
void MtGetDefH225ListenPort(u16* pwPort);

#endif  // MTCONFIGSERVICE_MTCFGMEDIA_H
