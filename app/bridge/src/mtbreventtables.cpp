// The event tables, transcribed once. A second value that the terminal
// sends under a key the first already uses goes under the key with "_2".
#include "bridge/mtbreventtables.h"

#include <vector>

#include "bridge/mtbridgepost.h"

namespace {

// These builders fill a value in the order kind, source argument, key, record name, number. A
// record uses one string both as key and as record name, so changing the spelling changes both.
// Scalars leave the name null, which is why their keys can be free text such as "u32_2".
constexpr TMtBrValue Rec(const char* k) { return {emMtBrRecord, emMtBrData1, k, k, 0}; }
constexpr TMtBrValue Rec2(const char* k) { return {emMtBrRecord, emMtBrData2, k, k, 0}; }
// Differs from Rec in the kind alone; source, key and name are filled the same way. Rows 2070 and
// 2079 of the conference table use it, and swapping in Rec there would select the other kind
// without any compile error.
constexpr TMtBrValue ZeroRec(const char* k) { return {emMtBrZeroRec, emMtBrData1, k, k, 0}; }
constexpr TMtBrValue I32(const char* k) { return {emMtBrI32, emMtBrData1, k, nullptr, 0}; }
// The suffix b or 2 on a builder means that the value comes from the event's second data argument;
// without it the first is used. The key has no say in this.
constexpr TMtBrValue I32b(const char* k) { return {emMtBrI32, emMtBrData2, k, nullptr, 0}; }
constexpr TMtBrValue U32(const char* k) { return {emMtBrU32, emMtBrData1, k, nullptr, 0}; }
constexpr TMtBrValue U32b(const char* k) { return {emMtBrU32, emMtBrData2, k, nullptr, 0}; }
constexpr TMtBrValue U16(const char* k) { return {emMtBrU16, emMtBrData1, k, nullptr, 0}; }
// The width is set by the kind, not by the key. Event 2035 carries a 16-bit value here under the
// key "u32", so a row's builder must be picked by what the terminal sends and not by the key's
// wording.
constexpr TMtBrValue U16b(const char* k) { return {emMtBrU16, emMtBrData2, k, nullptr, 0}; }
constexpr TMtBrValue U64b(const char* k) { return {emMtBrU64, emMtBrData2, k, nullptr, 0}; }
constexpr TMtBrValue S8b(const char* k) { return {emMtBrS8, emMtBrData2, k, nullptr, 0}; }
// The bound goes into the last field, the one that holds the capacity in Fixed2 and the element
// limit in Items. What the number means therefore depends on the kind beside it.
constexpr TMtBrValue Text(const char* k, u16 wBound) { return {emMtBrText, emMtBrData1, k, nullptr, wBound}; }
constexpr TMtBrValue Text2(const char* k, u16 wBound) { return {emMtBrText, emMtBrData2, k, nullptr, wBound}; }
// Unlike Text2 this one repeats the key in the record-name field. The capacity differs from row to
// row: 65 for 4120, 256 for 4053 and 33 for 4137.
constexpr TMtBrValue Fixed2(const char* k, u16 wCap) { return {emMtBrFixed, emMtBrData2, k, k, wCap}; }
// Used by row 2213, where the record after it names the first data argument as well. The two
// values there differ in kind, not in source.
constexpr TMtBrValue Zero32(const char* k) { return {emMtBrZeroU32, emMtBrData1, k, nullptr, 0}; }
// List entries: the element record, at most wMax of them.
constexpr TMtBrValue Items(u8 bySrc, const char* k, const char* pchElem, u16 wMax) {
  // Key and element record are separate here: event 2050 uses the key "uint64_t" with elements of
  // "TMTEntityInfo_Api". The source is a parameter because lists differ in it: 2050 has its items
  // in the first argument, while 2215 to 2217 have them in the second.
  return {emMtBrRecord, bySrc, k, pchElem, wMax};
}

// The number after the kind tells how many of the three slots are filled. The rest are
// value-initialised padding, so a reader of the row must stop at that count.
constexpr TMtBrEventRow Post(u32 id, TMtBrValue a) { return {id, emMtBrPost, 1, {a, {}, {}}}; }
// Slot order and source are independent. Row 2141 puts the second argument first under "u32" and
// the first argument after it under "u32_2", so swapping the two builders would change which
// number each key carries.
constexpr TMtBrEventRow Post(u32 id, TMtBrValue a, TMtBrValue b) { return {id, emMtBrPost, 2, {a, b, {}}}; }
constexpr TMtBrEventRow Post(u32 id, TMtBrValue a, TMtBrValue b, TMtBrValue c) {
  // Three values have to share two data arguments. Row 2137 takes its u32 from the first and both
  // the s8 and the text from the second.
  return {id, emMtBrPost, 3, {a, b, c}};
}
// Rows 2130, 2131 and 2218 use this form, and in each of them all three values name the first data
// argument. The row stores no offsets, so the order of the values is the only record of their
// order; keep it as the terminal sends them.
constexpr TMtBrEventRow Packed(u32 id, TMtBrValue a, TMtBrValue b, TMtBrValue c) {
  return {id, emMtBrPacked, 3, {a, b, c}};
}
// The count sits in slot 0 and the items in slot 1, whichever argument each comes from. Event 2050
// has the count in the second argument and the items in the first; 2215 has them the other way
// round.
constexpr TMtBrEventRow List(u32 id, TMtBrValue tCount, TMtBrValue tItems) {
  return {id, emMtBrList, 2, {tCount, tItems, {}}};
}
// Only the meeting table's row 4056 uses this kind. It has one value, the record that arrives in
// the first argument.
constexpr TMtBrEventRow ByKind(u32 id, TMtBrValue a) { return {id, emMtBrByKind, 1, {a, {}, {}}}; }
// A silent row is still a registered row: HandleMsg finds the id and passes it to MtBrPostRow
// instead of returning 0 as for an unknown id. Deleting the row is therefore not the same as
// keeping it silent.
constexpr TMtBrEventRow Silent(u32 id) { return {id, emMtBrSilent, 0, {}}; }
// Has no values either, so the kind alone separates it from Silent. Many of these rows stand
// beside a list row, such as 6070 after 6069.
constexpr TMtBrEventRow Bare(u32 id) { return {id, emMtBrBare, 0, {}}; }

// The row count is deduced from the array, so adding or removing a row needs no other edit. The
// table holds a pointer to the rows, so it must be given an array that lasts as long as the table,
// as the namespace-scope ones here do.
template <size_t N>
constexpr TMtBrEventTable Table(const TMtBrEventRow (&at)[N]) {
  return TMtBrEventTable{at, static_cast<u32>(N)};
}

// ---- Login ---------------------------------------------------------------------------------

constexpr TMtBrEventRow kLogin[] = {
    Post(1375, Rec("TMtApsLoginErrcode_Api")),
    Post(1400, Rec("TNMSLogInResult_Api")),
    Post(1402, Rec("TRestErrorInfo_Api")),
    Post(4147, Rec("TMTPushSrvResult_Api")),
    Post(4148, Rec("TMTPushSrvResult_Api")),
};

// ---- Contacts and organisation -------------------------------------------------------------

constexpr const char* kErr = "TRestErrorInfo_Api";

// Each row with values starts with the error record from the first argument; a payload, where
// there is one, comes from the second. Rows 6073 and 6075 carry the same two records, so only the
// event id tells them apart. The rows are not sorted by id and need not be, because registration
// puts them in a map.
constexpr TMtBrEventRow kContact[] = {
    Post(6067, Rec(kErr), U64b("uint64_t")),
    Post(6068, Rec(kErr), Rec2("TMTVersion_Api")),
    Post(6069, Rec(kErr), Rec2("TMTAddressBooks_Api")),
    Bare(6070),
    Post(6073, Rec(kErr), Rec2("TMTWbParse_Velt_departmentUsers_Api")),
    Bare(6074),
    Post(6071, Rec(kErr), Rec2("TMTWbParse_Velt_Departments_Api")),
    Bare(6072),
    Post(6075, Rec(kErr), Rec2("TMTWbParse_Velt_departmentUsers_Api")),
    Bare(6076),
    Post(6077, Rec(kErr), Rec2("TMTWBParse_Velt_QueryUsers_Api")),
    Post(6078, Rec(kErr), Rec2("TMTWbParse_Velt_EntUsers_Api")),
    Bare(6079),
    Post(6080, Rec(kErr)),
    Post(6081, Rec(kErr)),
    Post(6082, Rec(kErr)),
    Post(6083, Rec(kErr), Rec2("TMTWbParse_Velt_SearchUsers_Api")),
    Post(6084, Rec(kErr)),
    Post(6085, Rec(kErr)),
    Post(6086, Rec(kErr), Rec2("TMTWbParse_Velt_EntUser_Api")),
    Post(6087, Rec(kErr), U32b("uint32_t")),
    Post(6088, Rec(kErr)),
    Post(6089, Rec(kErr)),
};

// Follows the same pattern as the contact rows: error record first, payload from the second
// argument. The payload is not always a record: 6115 brings text, and 6114 and 6116 bring a plain
// number.
constexpr TMtBrEventRow kOrganization[] = {
    Post(6115, Rec(kErr), Text2("NSString", 0)),
    Post(6116, Rec(kErr), U32b("u32")),
    Post(6117, Rec(kErr), Rec2("TMTPublicGroups_Api")),
    Bare(6118),
    Post(6119, Rec(kErr), Rec2("TMTPublicGroupUsers_Api")),
    Bare(6120),
    Post(6114, Rec(kErr), U32b("u32")),
    Post(6108, Rec(kErr), Rec2("TMTUserDomains_Api")),
    Bare(6109),
    Post(6110, Rec(kErr), Rec2("TMTUserDomainDepartments_Api")),
    Bare(6111),
    Post(6112, Rec(kErr), Rec2("TMTWbParse_Velt_departmentUsers_Api")),
    Bare(6113),
};

// ---- The small controllers -----------------------------------------------------------------

constexpr TMtBrEventRow kCamera[] = {
    Silent(2172), Silent(2173), Silent(2191), Silent(2196), Silent(2204), Silent(2197), Silent(2190),
};
// Both events deliver one record from the first argument, with no error record before it.
constexpr TMtBrEventRow kCallInfo[] = {
    Post(7033, Rec("TMTTotalUsedPort_Api")),
    Post(7034, Rec("TMtCodecStatistic_Api")),
};
// The conference table holds 2154 and 2155 too, there as Post rows with an "int". Each handler has
// its own event map, so both can register the same id without replacing each other's row; the row
// that carries the value is the conference one.
constexpr TMtBrEventRow kAudio[] = {Silent(2154), Silent(2155)};
// Ids 1171 and 1172 lie among the configuration ids but are absent from kConfig, so this table
// alone describes them here. Both put a BOOL32 from the first argument before the payload from the
// second.
constexpr TMtBrEventRow kService[] = {
    Post(1171, I32("BOOL32"), Rec2("TSrvKeepLiveInfo_Api")),
    Post(1172, I32("BOOL32"), U32b("u32")),
    Bare(1450),
};

// ---- Conference --------------------------------------------------------------------------

constexpr const char* kId = "TMtId_Api";
// Serves only as a key, since I32 leaves the record name null; kId above is key and record name at
// once. A row with two flags has to give the second its own key, as 2091 to 2096 do with
// "BOOL32_2".
constexpr const char* kB = "BOOL32";

// Neighbouring rows that look alike can differ in source or width, so check each before copying
// it. Event 2078 has the flag in the first argument and the id record in the second, while 2116
// has them reversed. Events 2064, 2065 and 2089 are 16-bit values although their key says "u32",
// and 2059 under the same key is a 32-bit one. The audio events 2154 and 2155 are also in the
// audio table, as silent rows.
constexpr TMtBrEventRow kConf[] = {
    // Calls, link state and registration.
    Post(2026, I32("EmConfProtocol_Api"), I32b("EmStackInitFailReason_Api")),
    Post(2027, I32("EmMtCallDisReason_Api")),
    Post(2028, I32("EmMtCallDisReason_Api")),
    Post(2029, I32("EmMtCallDisReason_Api")),
    Post(2030, Rec("TMtCallLinkSate_Api")),
    Post(2031, Rec("TMtCallLinkSate_Api")),
    Post(2032, Rec("TMtCallLinkSate_Api")),
    Post(2033, Rec("TMtCallLinkSate_Api")),
    Silent(2034),
    Post(2035, I32("EmMtConfType_Api"), U16b("u32")),
    Post(2036, Rec("TMtMissCallParam_Api")),
    Post(2037, I32(kB)),
    Post(2039, Rec("TMtAssVidStatusList_Api")),
    Post(2041, Rec("TMtAssVidStatusList_Api")),
    // Conference list, information and members.
    Post(2042, I32("EmConfListType_Api"), I32b("EmConfListRspErr_Api")),
    Post(2043, I32("EmMtJoinCreateConfRsp_Api")),
    Post(2044, I32("EmMtJoinCreateConfRsp_Api")),
    Post(2045, I32("EmMtConfDetailErr_Api"), Rec2("TMtConfDetailInfo_Api")),
    Post(2046, U32("u32"), U32b("u32_2")),
    Post(2047, U32("u32")),
    Post(2048, Rec(kId)),
    List(2050, U32b("uint32_t"), Items(emMtBrData1, "uint64_t", "TMTEntityInfo_Api", 256)),
    Silent(2053),
    Post(2052, Rec(kId)),
    Post(2051, Rec("TMTEntityInfo_Api")),
    Post(2057, Rec("TMtSimpConfInfo_Api")),
    Silent(2054),
    Silent(2055),
    Post(2056, Rec("TMtConfInfo_Api")),
    Post(2058, Rec("TMtConfInfo_Api")),
    Post(2059, U32("u32")),
    Bare(2060),
    Silent(2061),
    Post(2062, Rec("TMtAddr_Api"), I32b("EmMtCallDisReason_Api")),
    Silent(2063),
    Post(2064, U16("u32")),
    Post(2065, U16("u32")),
    Post(2066, I32(kB)),
    Silent(2067),
    // Speaker, chair and seeing.
    Post(2068, Rec(kId)),
    Post(2069, Rec(kId)),
    Post(2070, ZeroRec("TMTEntityInfo_Api")),
    Silent(2071),
    Post(2072, I32(kB)),
    Post(2073, Rec("TMTChanVidSrcList_Api")),
    Post(2074, Rec("TMTChanVidSrcList_Api")),
    Post(2075, Rec(kId)),
    Post(2076, Rec(kId)),
    Post(2077, I32("int")),
    Post(2078, I32(kB), Rec2(kId)),
    Post(2079, ZeroRec("TMTEntityInfo_Api")),
    Silent(2080),
    Post(2081, Rec(kId)),
    Post(2082, I32(kB)),
    Silent(2083),
    Post(2084, Rec("TMtEntityStatus_Api")),
    Silent(2085),
    Post(2086, Rec("TMtPollInfo_Api")),
    Post(2089, U16("u32")),
    Post(2090, I32(kB)),
    // Voice activation, discussion, mixing and picture composition.
    Post(2091, I32(kB), I32b("BOOL32_2")),
    Post(2092, I32(kB), I32b("BOOL32_2")),
    Post(2093, I32(kB), I32b("BOOL32_2")),
    Post(2094, I32(kB), I32b("BOOL32_2")),
    Post(2095, I32(kB), I32b("BOOL32_2")),
    Post(2096, I32(kB), I32b("BOOL32_2")),
    Post(2097, I32(kB)),
    Post(2098, I32(kB)),
    Post(2099, I32(kB)),
    Post(2100, I32("int")),
    Post(2101, I32("int")),
    Post(2103, Rec("TMtVmpParam_Api")),
    Post(2105, I32(kB)),
    Post(2106, Rec("TMtMixParam_Api")),
    Post(2107, Rec("TMtMixParam_Api")),
    Post(2108, Rec("TShortMsg_Api")),
    // Codec monitor and audio devices.
    Post(2150, Rec("TMTStreamParam_Api")),
    Post(2151, I32(kB)),
    Post(2152, Rec("TDevInfoList_Api")),
    Post(2154, I32("int")),
    Post(2155, I32("int")),
    Post(2156, Rec("TDevInfoList_Api")),
    Post(2157, Rec("TDevInfoList_Api")),
    Post(2109, I32("EmConfProtocol_Api"), I32b("EmRegFailedReason_Api")),
    Silent(2110),
    Post(2205, I32(kB)),
    Post(2116, Rec(kId), I32b(kB)),
    Post(2214, I32("EmSrtpCryptoType_Api")),
    // RTC streams.
    List(2215, U32("u32"), Items(emMtBrData2, "u64", "TRtcStream_Api", 256)),
    List(2216, U32("u32"), Items(emMtBrData2, "u64", "TRtcStream_Api", 256)),
    List(2217, U32("u32"), Items(emMtBrData2, "u64", "TRtcStream_Api", 256)),
    // Video on demand.
    Post(2125, U32("u32")),
    Post(2126, U32("u32")),
    Post(2127, U32("u32")),
    Post(2128, U32("u32"), Rec2("TVodFoldersInfo_Api")),
    Bare(2129),
    Packed(2130, U32("u32"), Rec("TVodPrgsBaseInfo_Api"), Rec("TVodGetPrgsReq_Api")),
    Packed(2131, U32("u32"), Rec("TVodPrgsDetailInfo_Api"), Rec("TVodGetPrgsReq_Api")),
    Bare(2132),
    Post(2133, U32("u32"), Rec2("TVodRoomsState_Api")),
    Bare(2134),
    Post(2135, U32("u32"), Rec2("TVodRoomsCfg_Api")),
    Bare(2136),
    Post(2137, U32("u32"), S8b("s8"), Text2("NSString", 513)),
    Post(2138, Rec("TVodPlayInfo_Api")),
    Post(2139, Rec("TMultiVodPlayInfo_Api")),
    Post(2140, U32("u32"), Rec2("TVodPlayInfo_Api")),
    Post(2141, U32b("u32"), U32("u32_2")),
    Post(2142, U32b("u32"), U32("u32_2")),
    Post(2143, U32b("u32"), U32("u32_2")),
    Post(2144, U32b("u32"), U32("u32_2")),
    Post(2145, U32b("u32"), U32("u32_2")),
    Post(2146, U32("u32"), Rec2("TMTVodStream_Api")),
    Post(2147, U32("u32"), Rec2("TStreamInfo_Api")),
    Post(2149, U32("u32"), Rec2("TMTVodStream_Api")),
    Post(2148, U32("u32"), Rec2("TMTVodStreamInfo_Api")),
    Post(2213, Zero32("u32"), Rec("TMTVrsUserInfo_Api")),
    // Cloud meetings.
    Post(4120, Rec(kErr), Fixed2("StructString", 65)),
    Packed(2218, I32(kB), U32("u32"), Rec("TQenJoinConfParam_Api")),
    Post(2223, I32("EmCvsErrorCode_Api")),
    Post(2224, Rec("TQenConfWillEndInfo_Api")),
    Post(2221, Rec("TInvitedFromCsvParam_Api")),
};

// ---- Meeting management ----------------------------------------------------------------

constexpr const char* kKp = "TMgErrKeyPair_Api";
// One of three result records that open rows of the meeting table; 4149, 4150 and 4152 use it, the
// others kKp or kErr. The string is also the record name, so picking the wrong constant would name
// a different record type and not just another key.
constexpr const char* kVc = "TMTVConfResult_Api";

// Rows with a result record take it from the first argument and their payload from the second.
// Others have no result record at all: 4072 to 4080 deliver just their data record, and 4043 and
// 4044 two plain numbers, the second under "uint32_t_2". Event 4053 brings a fixed-size string of
// capacity 256 under "DeadLine". For 4056 the record is handled by kind, so its row names only the
// incoming record.
constexpr TMtBrEventRow kMeeting[] = {
    Post(4028, Rec(kKp), Rec2("TMTMeetingLists_Api")),
    Post(4029, Rec(kErr), Rec2("TMTConfInfoById_Api")),
    Post(4030, Rec("TMTConfInfoParticipants_Api")),
    Post(4031, Rec(kKp), Rec2("TMTMeetingLists_Api")),
    Post(4032, Rec(kKp), Rec2("TMTMeetingLists_Api")),
    Post(4033, Rec(kKp)),
    Post(4034, Rec(kKp)),
    Post(4035, Rec(kKp)),
    Post(4036, Rec(kKp)),
    Post(4037, Rec(kKp)),
    Post(4038, Rec(kErr), Rec2("TMTMeetingFeed_Api")),
    // The terminal delivers the rooms part alone (no total after it).
    Post(4039, Rec(kKp), Rec2("TMTRooms_Api")),
    Bare(4040),
    Post(4041, Rec(kKp)),
    Post(4042, Rec(kKp), Rec2("TMTNormalRoomList_Api")),
    Post(4043, U32("uint32_t"), U32b("uint32_t_2")),
    Post(4044, U32("uint32_t"), U32b("uint32_t_2")),
    // The terminal delivers the room's detail record.
    Post(4045, Rec(kKp), Rec2("TMTRoomInfoById_Api")),
    Post(4046, Rec(kKp), Rec2("TMTShortRooms_Api")),
    Bare(4047),
    Post(4048, Rec(kKp), Rec2("TMTShortRooms_Api")),
    Post(4049, Rec(kKp), Rec2("TMTTemplateList_Api")),
    Post(4050, Rec(kKp), Rec2("TMTTemplateInfo_Api")),
    Post(4051, U32("uint32_t")),
    Post(4052, Rec(kKp)),
    Post(4053, Rec(kErr), Fixed2("DeadLine", 256)),
    Post(4054, Rec(kErr)),
    Post(4055, Rec(kErr)),
    ByKind(4056, Rec("TGetNotifyById_Api")),
    Post(4057, Rec(kErr)),
    Post(4058, Rec(kErr)),
    Post(4059, Rec(kKp), Rec2("TMTRegularInfo_Api")),
    Post(4060, Rec(kErr)),
    Post(4061, Rec(kErr), Rec2("TRegularFeedAck_Api")),
    Post(4062, Rec(kKp), Rec2("TMTRegions_Api")),
    Bare(4063),
    Post(4064, Rec(kKp), Rec2("TMTRoomLockResultItems_Api")),
    Bare(4065),
    Post(4066, Rec(kErr)),
    Post(4067, U32("uint32_t"), Rec2("TMeetingNotify_Api")),
    Post(4068, Rec(kKp), Rec2("TMTMeetingLists_Api")),
    Post(4069, Rec(kErr)),
    // The terminal delivers the whole list of notification counts.
    Post(4070, Rec(kErr), Rec2("TAppGetAllNotifysAckList_Api")),
    Post(4071, Rec(kErr)),
    Post(4072, Rec("TMTShortRooms_Api")),
    Post(4073, Rec("TMTShortRooms_Api")),
    Post(4074, Rec("TMTShortRooms_Api")),
    Post(4075, Rec("TMTRoomIDs_Api")),
    Post(4076, Rec("TMTShortRooms_Api")),
    Post(4077, Rec("TMTShortRooms_Api")),
    Post(4078, Rec("TMTShortMeetings_Api")),
    Post(4079, Rec("TMTShortMeetings_Api")),
    Post(4080, Rec("TMTShortMeetings_Api")),
    Bare(4081),
    Bare(4082),
    Bare(4083),
    Post(4084, Rec(kErr), Rec2("TMTPerTemplateList_Api")),
    Bare(4085),
    Post(4086, Rec(kErr), Rec2("TMTPerTemplateInfo_Api")),
    Post(4093, Rec(kErr), Rec2("TMTPubTemplateList_Api")),
    Bare(4094),
    Post(4095, Rec(kErr), Rec2("TMTPubTemplateInfo_Api")),
    Post(4102, Rec("TMTCometdMessageList_Api")),
    Post(4137, Rec(kErr), Fixed2("RecordId", 33)),
    Post(4139, Rec(kErr)),
    Post(4141, Rec(kErr), Rec2("TMTRecordStateInfo_Api")),
    Post(4142, Rec(kErr)),
    Post(4143, Rec(kErr), Rec2("TMTRecordList_Api")),
    Bare(4144),
    Bare(4121),
    Post(4122, Rec(kErr)),
    Post(4107, Rec(kErr), Rec2("TMTPersonalTemplatesList_Api")),
    Bare(4108),
    Post(4109, Rec(kErr), Rec2("TMTPeronalTemplate_Api")),
    Post(4110, Rec(kErr), Rec2("TMTCommonTemplatesList_Api")),
    Bare(4111),
    Post(4114, Rec(kErr), Rec2("TMTCommonTemplate_Api")),
    Post(4125, Rec(kErr), Rec2("TMTInstantConferenceInfo_Api")),
    Post(4149, Rec(kVc), Rec2("TMTVConfDetailInfo_Api")),
    Post(4152, Rec(kVc), Rec2("TMTVConfResources_Api")),
    Post(4150, Rec(kVc), Rec2("TMTVConfList_Api")),
    Bare(4151),
    Post(4117, Rec(kErr), Rec2("TMTBookConferenceList_Api")),
    Bare(4118),
    Post(4123, Rec(kErr), Rec2("TMTInstantConferenceList_Api")),
    Bare(4124),
};

// The content record of a meeting notification, by message type 102 to 119.
constexpr const char* kNotifyContent[] = {
    "TMTContentCreateMeeting_Api",    // 102
    "TMTContentUpdateMeeting_Api",    // 103
    "TMTContentOutMeeting_Api",       // 104
    "TMTContentRegularMeeting_Api",   // 105
    "TMTContentRegularId_Api",        // 106
    "TMTContentRegularId_Api",        // 107
    "TMTContentOutMeeting_Api",       // 108
    "TMTContentMeetingId_Api",        // 109
    "TMTContentNotStartMeeting_Api",  // 110
    "TMTContentDeadlineChanged_Api",  // 111
    "TMTContentFeedback_Api",         // 112
    "TMTContentRoomId_Api",           // 113
    "TMTContentRoomId_Api",           // 114
    "TMTContentStartMeeting_Api",     // 115
    "TMTContentOutMeeting_Api",       // 116
    "TMTContentStartMeeting_Api",     // 117
    "TMTContentStartMeeting_Api",     // 118
    "TMTContentStartMeeting_Api",     // 119
};

// ---- Configuration: one row per callback; a key's change and answer ids ------------------

struct TCfgRow {
  // Both ids share the one row below, so a change and its answer deliver the same values under the
  // same keys. If the two ever need different values, they need separate entries, each with 0 as
  // its second id.
  u32 adwId[2];  // change id, answer id (0: none)
  TMtBrEventRow tRow;
};

// The rows are built with event id 0 as a placeholder, so they must not be registered directly;
// MtBrConfigEvents writes the real ids into copies. For example, {1057, 1058} becomes two rows
// with the "TMTIPQoS_Api" record, and {1067, 0} becomes one silent row. Adding a callback takes
// one entry here and no other edit in this table.
constexpr TCfgRow kConfig[] = {
    // Network and transport.
    {{1057, 1058}, Post(0, Rec("TMTIPQoS_Api"))},
    {{1059, 1060}, Post(0, U32("u32"))},
    {{1061, 1062}, Post(0, Rec("TMTNat_Api"))},
    {{1099, 1100}, Post(0, Rec("TSocks5ProxyCfg_Api"))},
    {{1117, 1118}, Post(0, I32(kB))},
    {{1143, 1144}, Post(0, Rec("TAsymmetricNetInfo_Api"))},
    {{1147, 1148}, Post(0, I32(kB))},
    {{1149, 1150}, Post(0, Rec("TMTMcRSParam_Api"))},
    {{1159, 1160}, Post(0, U32("u32"))},
    {{1161, 1162}, Post(0, Rec("TMTFecInfo_Api"))},
    {{1182, 1183}, Post(0, I32(kB))},
    {{1224, 1225}, Post(0, Rec("TMTNetStatus_Api"))},
    // Servers, addresses and sign-in.
    {{1063, 1064}, Post(0, Rec("TMtXAPSvrList_Api"))},
    {{1065, 1066}, Post(0, Rec("TMtXAPSvr_Api"))},
    {{1067, 0}, Silent(0)},
    {{1068, 0}, Post(0, Rec("TMtNSADDRInfo_Api"))},
    {{1070, 1071}, Post(0, Rec("TMtCSUAddr_Api"))},
    {{1072, 0}, Post(0, Rec("TMtRtcSvrAddr_Api"))},
    {{1074, 1075}, Post(0, Rec("TMTSUSAddr_Api"))},
    {{1078, 1079}, Post(0, Rec("TMtNMAAddr_Api"))},
    {{1082, 1083}, Post(0, Rec("TMtNTSAddr_Api"))},
    {{1086, 1087}, Post(0, Rec("TMtNTPAddr_Api"))},
    {{1090, 1091}, Post(0, Rec("TMtVODSvrCfg_Api"))},
    {{1092, 1093}, Post(0, Rec("TMtVRSSvrCfg_Api"))},
    {{1094, 1095}, Post(0, Rec("TMTStreamMedia_Api"))},
    {{1096, 1097}, Post(0, Rec("TMtSipSvrAddr_Api"))},
    // The change and the answer of the platform address are not a pair of
    // neighbouring ids and have a callback each.
    {{1190, 0}, Post(0, Rec("TMtPlatformApiAddr_Api"))},
    {{1098, 0}, Post(0, Rec("TMtPlatformApiAddr_Api"))},
    {{1191, 1192}, Post(0, Rec("TMtMicroBlogAddr_Api"))},
    {{1240, 1241}, Post(0, Rec("TMtH323PxyCfg_Api"))},
    {{1242, 1243}, Post(0, Rec("TMtMeetingSvrAddr_Api"))},
    {{1317, 0}, Post(0, Rec("TMtDCSSvrAddr_Api"))},
    {{1101, 1102}, Post(0, Rec("TMtSvrStateList_Api"))},
    {{1193, 1194}, Post(0, Rec("TMtLoginTacticsTable_Api"))},
    {{1180, 1181}, Post(0, I32(kB))},
    {{1205, 1206}, Post(0, Rec("TMtLoginPlatformPwdCfg_Api"))},
    {{1103, 1104}, Post(0, Rec("TMtUserPrevilege_Api"))},
    {{1141, 1142}, Post(0, I32(kB))},
    {{1342, 1343}, Post(0, Text("achEmail", 50))},
    // Calls.
    {{1107, 1108}, Post(0, Rec("TMtH323Cfg_Api"))},
    {{1111, 1112}, Post(0, I32(kB))},
    {{1137, 1138}, Post(0, I32(kB))},
    {{1139, 1140}, Post(0, Rec("TMTAutoCall_Api"))},
    {{1145, 1146}, Post(0, I32(kB))},
    {{1153, 1154}, Post(0, I32(kB))},
    {{1155, 1156}, Silent(0)},
    {{1157, 1158}, Silent(0)},
    {{1163, 1164}, Post(0, U32("u32"))},
    {{1165, 1166}, Silent(0)},
    {{1173, 1174}, Silent(0)},
    {{1176, 1177}, Post(0, Rec("TMTCallBitRate_Api"))},
    {{1178, 1179}, Post(0, I32(kB))},
    {{1340, 1341}, Post(0, I32(kB))},
    {{1457, 0}, Post(0, U32("u32"))},
    {{1461, 0}, Post(0, Rec("TMTSipConnection_Api"))},
    // Audio, video and pictures.
    {{1113, 1114}, Post(0, U32("u32"))},
    {{1115, 1116}, Post(0, U32("u32"))},
    {{1119, 1120}, Silent(0)},
    {{1121, 1122}, Post(0, Rec("TMTAudioPriorCfg_Api"))},
    // The whole main-video priority list arrives; its first entry is boxed.
    {{1123, 1124}, Post(0, Rec("TVidPriorParam_Api"))},
    {{1125, 1126}, Post(0, Rec("TVidPriorParam_Api"))},
    {{1127, 1128}, Post(0, Rec("TVidPriorParam_Api"))},
    {{1195, 1196}, Post(0, I32(kB))},
    {{1197, 1198}, Post(0, I32(kB))},
    {{1199, 1200}, Post(0, Rec("TAdjustAecParamCfg_Api"))},
    {{1135, 1136}, Post(0, I32(kB))},
    {{1324, 1325}, Post(0, I32(kB))},
    {{1480, 0}, Post(0, I32("EmVideoQuality_Api"))},
    // Conference display.
    {{1131, 1132}, Post(0, I32(kB))},
    {{1133, 1134}, Post(0, I32(kB))},
    {{1330, 1331}, Post(0, Rec("TMTChrmanPollSchemeList_Api"))},
    {{1332, 1333}, Post(0, I32(kB))},
    {{1334, 1335}, Post(0, I32(kB))},
    {{1336, 1337}, Post(0, I32(kB))},
    {{1338, 1339}, Post(0, I32(kB))},
    // Run-time state.
    {{1129, 1130}, Post(0, Rec("TMtCallLinkSate_Api"))},
    {{1167, 1168}, Post(0, Rec("TTerminalInfo_Api"))},
    {{1201, 1202}, Post(0, Rec("TInnerMCRunInfo_Api"))},
    {{1203, 1204}, Post(0, Rec("TMutiChanDsInfo_Api"))},
    {{1209, 1210}, Post(0, I32(kB))},
    {{1211, 1212}, Post(0, Rec("TMTUsedPortList_Api"))},
    {{1213, 1214}, Post(0, Rec("TMTUsedPortList_Api"))},
    {{1215, 1216}, Post(0, Rec("TMTUsedPortList_Api"))},
    {{1217, 1218}, Post(0, Rec("TMTUsedPortList_Api"))},
    {{1234, 1235}, Post(0, Rec("TMTSatelliteFlag_Api"))},
    // Service tables of system control.
    {{1226, 1227}, Post(0, Rec("TMutiTServiceInfoRtData_Api"))},
    {{1228, 1229}, Post(0, U32("u32"))},
    {{1230, 1231}, Post(0, Rec("TMutiTServiceDefInfo_Api"))},
    {{1232, 1233}, Post(0, U32("u32"))},
    // Debug services.
    {{1184, 1185}, Post(0, I32(kB))},
    {{1186, 1187}, Post(0, I32(kB))},
    {{1188, 1189}, Post(0, I32(kB))},
    // Security and certificates.
    {{1458, 0}, Post(0, I32(kB))},
    {{1459, 0}, Post(0, Rec("TMtSecCertInfo_Api"))},
    {{1460, 0}, Post(0, Rec("TMTSecDynPwdCerRet_Api"))},
    {{1462, 0}, Bare(0)},
    {{1464, 0}, Post(0, I32(kB))},
    {{1465, 0}, Post(0, I32(kB))},
    {{1466, 0}, Post(0, Rec("TMtCertIDList_Api"))},
    {{1467, 0}, Bare(0)},
    {{1468, 1469}, Post(0, I32(kB))},
    {{1470, 0}, Post(0, I32(kB), I32b("EmMtCancelAuth_Api"))},
    {{1471, 0}, Post(0, I32("EmSecCertType_Api"), I32b("EmSecErrorCode_Api"))},
    {{1472, 0}, Post(0, Rec("TGmAndRandomNumTest_Api"))},
    {{1473, 0}, Post(0, Rec("TGmAndRandomNumTest_Api"))},
    // Log packing and upload.
    {{1474, 0}, Post(0, U32("u32"))},
    {{1475, 0}, Post(0, U32("u32"))},
    {{1476, 0}, Bare(0)},
    {{1477, 0}, Bare(0)},
};

}  // namespace

// These accessors return a reference to a function-local static that is a compile-time constant,
// so it is valid from any caller at any time, even during static initialisation. That lifetime
// matters because handlers keep the addresses of the rows after RegisterRows returns.
const TMtBrEventTable& MtBrLoginEvents() { static constexpr TMtBrEventTable t = Table(kLogin); return t; }
const TMtBrEventTable& MtBrContactEvents() { static constexpr TMtBrEventTable t = Table(kContact); return t; }
// Pairs each controller with its own array by hand. Every accessor has the same return type, so
// naming the wrong array would compile and register another controller's events.
const TMtBrEventTable& MtBrOrganizationEvents() {
  static constexpr TMtBrEventTable t = Table(kOrganization);
  return t;
}
const TMtBrEventTable& MtBrCameraEvents() { static constexpr TMtBrEventTable t = Table(kCamera); return t; }
const TMtBrEventTable& MtBrCallInfoEvents() { static constexpr TMtBrEventTable t = Table(kCallInfo); return t; }
const TMtBrEventTable& MtBrAudioEvents() { static constexpr TMtBrEventTable t = Table(kAudio); return t; }
const TMtBrEventTable& MtBrServiceEvents() { static constexpr TMtBrEventTable t = Table(kService); return t; }
// Has to be registered by a different handler than the audio table if both are to hold: in one map
// the later of the two would replace the rows 2154 and 2155.
const TMtBrEventTable& MtBrConfEvents() { static constexpr TMtBrEventTable t = Table(kConf); return t; }
const TMtBrEventTable& MtBrMeetingEvents() { static constexpr TMtBrEventTable t = Table(kMeeting); return t; }

// Expands kConfig into one row per id on the first call and returns that same table afterwards.
// C++ guarantees that the static is built once even when threads call together. The vector is
// const once built, so the row addresses handed to handlers stay valid; adding rows to it later
// could move them.
const TMtBrEventTable& MtBrConfigEvents() {
  static const std::vector<TMtBrEventRow> s_vecRows = [] {
    std::vector<TMtBrEventRow> vec;
    for (const TCfgRow& t : kConfig) {
      for (u32 dwId : t.adwId) {
        // A 0 means that the callback has no answer id. Without the skip each such entry would add
        // a row for event 0, and all of those would land on the same map key.
        if (dwId == 0) continue;
        // Works on a copy because kConfig is constant and the same row is needed again for the
        // entry's second id.
        TMtBrEventRow tRow = t.tRow;
        tRow.dwEventId = dwId;
        // Growth may move the rows already added, which does no harm here: nobody takes their
        // addresses until the vector is complete.
        vec.push_back(tRow);
      }
    }
    return vec;
  }();
  // Must follow s_vecRows, since it stores that vector's data pointer and size. Statics in a
  // function are initialised in the order in which control reaches them, so the rows are complete
  // by now.
  static const TMtBrEventTable s_tTable{s_vecRows.data(), static_cast<u32>(s_vecRows.size())};
  return s_tTable;
}

// Counts entries, not ids, so it is smaller than the row count of MtBrConfigEvents: {1057, 1058}
// counts once here and gives two rows there. Don't use it as the length of that table.
u32 MtBrConfigCallbackNum() { return static_cast<u32>(sizeof kConfig / sizeof kConfig[0]); }

// Returns a string literal that the caller must not free, or null for a type without a content
// record, so the result has to be checked before use.
const char* MtBrNotifyContentType(u32 dwMessageType) {
  // The test must come before the subtraction: the type is unsigned, and 101 - 102 would wrap to a
  // huge index. A new type at either end needs this range and the array changed together, because
  // the array has exactly one entry for each of the 18 types.
  if (dwMessageType < 102 || dwMessageType > 119) return nullptr;
  // Type 112 gives index 10, "TMTContentFeedback_Api". The position in the array is the type, so
  // an entry inserted in the middle would shift every later type to the wrong record. Types that
  // share a record, such as 106 and 107, still need an entry each.
  return kNotifyContent[dwMessageType - 102];
}
