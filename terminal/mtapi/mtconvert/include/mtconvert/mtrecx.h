// The macros of the record files (rec/*.def). Each record file is read
// several times, once per pass; this header gives its macros the meaning of
// the pass named by MTREC_PASS, so the struct, its table and its overloads
// all come from the same lines and cannot disagree. No include guard: it is
// meant to be included once per pass; included with MTREC_PASS undefined it
// only removes the macros again.
//
// A record file holds, per record:
//   MT_RECORD(Record, Message, Dirs [, record options])  Dirs: BOTH, P2S, S2P, NONE
//     member rows, in memory order
//   MT_END(Record)
// Member rows (f is the carrying field's name as a string, or nullptr; the
// last argument takes chained row options such as .Limit(5), see
// TMtFieldRow):
//   MT_S32 MT_U32 MT_U16 MT_U8 MT_U64 MT_FLOAT MT_BOOL (member, f, ...)
//   MT_ENUM(member, f, SchemaEnum, ...)        s32 holding the enum's numbers
//   MT_TEXT(member, N, f, ...)                 char[N]
//   MT_REC(member, Record, f, ...)             nested record
//   MT_BYTES(member, N, f, lenmember, ...)     u8[N] raw bytes and their length
//   MT_S32S MT_U32S(member, N, f, countmember, ...), MT_ENUMS(member, N, f, Enum, countmember, ...)
//   MT_TEXTS(member, N, L, f, countmember, ...)   char[N][L]
//   MT_RECS(member, Record, N, f, countmember, ...)
//   the same with _F and no count member (the array has none)
//   MT_CNT8 MT_CNT16 MT_CNT32 MT_CNTS32(member) count member of an array row (u8..u32, s32)
//   MT_PAD(member, N)                          N bytes that no field carries
// Steps without a member:
//   MT_HOOK(p2s, s2p)                          code at this point of the walk
//   MT_CONST(f, value)                         Struct2Proto sets f to value

#undef MT_RECORD
#undef MT_END
#undef MT_VIEW
#undef MT_VIEW_END
#undef MT_S32
#undef MT_U32
#undef MT_U16
#undef MT_U8
#undef MT_U64
#undef MT_FLOAT
#undef MT_BOOL
#undef MT_ENUM
#undef MT_TEXT
#undef MT_REC
#undef MT_BYTES
#undef MT_S32S
#undef MT_U32S
#undef MT_ENUMS
#undef MT_TEXTS
#undef MT_RECS
#undef MT_S32S_F
#undef MT_U32S_F
#undef MT_ENUMS_F
#undef MT_TEXTS_F
#undef MT_RECS_F
#undef MT_CNT8
#undef MT_CNT16
#undef MT_CNT32
#undef MT_CNTS32
#undef MT_PAD
#undef MT_HOOK
#undef MT_CONST

#ifdef MTREC_PASS

#define MTREC_PASS_STRUCT 1  // the plain structs
#define MTREC_PASS_EXTERN 2  // table declarations
#define MTREC_PASS_FWD 3     // forward declarations of the messages
#define MTREC_PASS_DECL 4    // the overload declarations of CConvertTool
#define MTREC_PASS_TABLE 5   // the field tables
#define MTREC_PASS_DEF 6     // the overload definitions
#define MTREC_PASS_LIST 7    // the registry of all tables

#define MT_DIR_BOTH emMtConvBoth
#define MT_DIR_P2S emMtConvP2S
#define MT_DIR_S2P emMtConvS2P
#define MT_DIR_NONE emMtConvNone

#if MTREC_PASS == MTREC_PASS_STRUCT

#define MT_RECORD(r, m, dir, ...) struct r {
#define MT_END(r) };
#define MT_S32(mb, f, ...) s32 mb;
#define MT_U32(mb, f, ...) u32 mb;
#define MT_U16(mb, f, ...) u16 mb;
#define MT_U8(mb, f, ...) u8 mb;
#define MT_U64(mb, f, ...) u64 mb;
#define MT_FLOAT(mb, f, ...) float mb;
#define MT_BOOL(mb, f, ...) BOOL32 mb;
#define MT_ENUM(mb, f, E, ...) s32 mb;
#define MT_TEXT(mb, N, f, ...) char mb[N];
#define MT_REC(mb, T, f, ...) T mb;
#define MT_BYTES(mb, N, f, cnt, ...) u8 mb[N];
#define MT_S32S(mb, N, f, cnt, ...) s32 mb[N];
#define MT_U32S(mb, N, f, cnt, ...) u32 mb[N];
#define MT_ENUMS(mb, N, f, E, cnt, ...) s32 mb[N];
#define MT_TEXTS(mb, N, L, f, cnt, ...) char mb[N][L];
#define MT_RECS(mb, T, N, f, cnt, ...) T mb[N];
#define MT_S32S_F(mb, N, f, ...) s32 mb[N];
#define MT_U32S_F(mb, N, f, ...) u32 mb[N];
#define MT_ENUMS_F(mb, N, f, E, ...) s32 mb[N];
#define MT_TEXTS_F(mb, N, L, f, ...) char mb[N][L];
#define MT_RECS_F(mb, T, N, f, ...) T mb[N];
#define MT_CNT8(mb) u8 mb;
#define MT_CNT16(mb) u16 mb;
#define MT_CNT32(mb) u32 mb;
#define MT_CNTS32(mb) s32 mb;
#define MT_PAD(mb, N) u8 mb[N];
#define MT_HOOK(p2s, s2p)
#define MT_CONST(f, v)

#elif MTREC_PASS == MTREC_PASS_TABLE

#define MT_RECORD(r, m, dir, ...)                                                  \
  namespace mtrec_##r {                                                            \
  using R = r;                                                                     \
  constexpr TMtRecOpt kOpt = TMtRecOpt{#r, #m, #r, MT_DIR_##dir, 0} __VA_ARGS__; \
  constexpr TMtFieldRow kRows[] = {
#define MT_END(r)                                                                    \
  }                                                                                  \
  ;                                                                                  \
  }                                                                                  \
  const TMtRecordDesc g_tMtDesc_##r = MtMakeDesc(mtrec_##r::kOpt, mtrec_##r::kRows, \
                                                 sizeof(r), alignof(r));
// A second table of record r for message m, defined in a source file.
#define MT_VIEW(v, r, m, dir, ...)                                                 \
  namespace mtrec_##v {                                                            \
  using R = r;                                                                     \
  constexpr TMtRecOpt kOpt = TMtRecOpt{#v, #m, #r, MT_DIR_##dir, 0} __VA_ARGS__; \
  constexpr TMtFieldRow kRows[] = {
#define MT_VIEW_END(v, r)                                                            \
  }                                                                                  \
  ;                                                                                  \
  }                                                                                  \
  const TMtRecordDesc g_tMtDesc_##v = MtMakeDesc(mtrec_##v::kOpt, mtrec_##v::kRows, \
                                                 sizeof(r), alignof(r));

#define MTREC_SCALAR(kind, mb, f, w) MtRow(kind, #mb, f, offsetof(R, mb), w, 1, false)
#define MTREC_ARRAY(kind, mb, f, w, N) MtRow(kind, #mb, f, offsetof(R, mb), w, N, true)
#define MTREC_COUNT(cnt) .Count(offsetof(R, cnt), sizeof(R::cnt))

#define MT_S32(mb, f, ...) MTREC_SCALAR(emMtMemberS32, mb, f, 4) __VA_ARGS__,
#define MT_U32(mb, f, ...) MTREC_SCALAR(emMtMemberU32, mb, f, 4) __VA_ARGS__,
#define MT_U16(mb, f, ...) MTREC_SCALAR(emMtMemberU16, mb, f, 2) __VA_ARGS__,
#define MT_U8(mb, f, ...) MTREC_SCALAR(emMtMemberU8, mb, f, 1) __VA_ARGS__,
#define MT_U64(mb, f, ...) MTREC_SCALAR(emMtMemberU64, mb, f, 8) __VA_ARGS__,
#define MT_FLOAT(mb, f, ...) MTREC_SCALAR(emMtMemberFloat, mb, f, 4) __VA_ARGS__,
#define MT_BOOL(mb, f, ...) MTREC_SCALAR(emMtMemberBool, mb, f, 4) __VA_ARGS__,
#define MT_ENUM(mb, f, E, ...) MtEnumRow(#mb, f, #E, offsetof(R, mb), 1, false) __VA_ARGS__,
#define MT_TEXT(mb, N, f, ...) MTREC_SCALAR(emMtMemberText, mb, f, N) __VA_ARGS__,
#define MT_REC(mb, T, f, ...) \
  MTREC_SCALAR(emMtMemberRecord, mb, f, sizeof(T)).Rec(&g_tMtDesc_##T) __VA_ARGS__,
#define MT_BYTES(mb, N, f, cnt, ...) \
  MTREC_ARRAY(emMtMemberBytes, mb, f, 1, N) MTREC_COUNT(cnt) __VA_ARGS__,
#define MT_S32S(mb, N, f, cnt, ...) \
  MTREC_ARRAY(emMtMemberS32, mb, f, 4, N) MTREC_COUNT(cnt) __VA_ARGS__,
#define MT_U32S(mb, N, f, cnt, ...) \
  MTREC_ARRAY(emMtMemberU32, mb, f, 4, N) MTREC_COUNT(cnt) __VA_ARGS__,
#define MT_ENUMS(mb, N, f, E, cnt, ...) \
  MtEnumRow(#mb, f, #E, offsetof(R, mb), N, true) MTREC_COUNT(cnt) __VA_ARGS__,
#define MT_TEXTS(mb, N, L, f, cnt, ...) \
  MTREC_ARRAY(emMtMemberText, mb, f, L, N) MTREC_COUNT(cnt) __VA_ARGS__,
#define MT_RECS(mb, T, N, f, cnt, ...) \
  MTREC_ARRAY(emMtMemberRecord, mb, f, sizeof(T), N).Rec(&g_tMtDesc_##T) MTREC_COUNT(cnt) __VA_ARGS__,
#define MT_S32S_F(mb, N, f, ...) MTREC_ARRAY(emMtMemberS32, mb, f, 4, N) __VA_ARGS__,
#define MT_U32S_F(mb, N, f, ...) MTREC_ARRAY(emMtMemberU32, mb, f, 4, N) __VA_ARGS__,
#define MT_ENUMS_F(mb, N, f, E, ...) MtEnumRow(#mb, f, #E, offsetof(R, mb), N, true) __VA_ARGS__,
#define MT_TEXTS_F(mb, N, L, f, ...) MTREC_ARRAY(emMtMemberText, mb, f, L, N) __VA_ARGS__,
#define MT_RECS_F(mb, T, N, f, ...) \
  MTREC_ARRAY(emMtMemberRecord, mb, f, sizeof(T), N).Rec(&g_tMtDesc_##T) __VA_ARGS__,
#define MT_CNT8(mb) MTREC_SCALAR(emMtMemberCount, mb, nullptr, 1),
#define MT_CNT16(mb) MTREC_SCALAR(emMtMemberCount, mb, nullptr, 2),
#define MT_CNT32(mb) MTREC_SCALAR(emMtMemberCount, mb, nullptr, 4),
#define MT_CNTS32(mb) MTREC_SCALAR(emMtMemberCount, mb, nullptr, 4).Flag(emMtRowSigned),
#define MT_PAD(mb, N) MTREC_ARRAY(emMtMemberU8, mb, nullptr, 1, N),
#define MT_HOOK(p2s, s2p) MtRow(emMtMemberHook, nullptr, nullptr, 0, 0, 0, false).HookP2S(p2s).HookS2P(s2p),
#define MT_CONST(f, v) MtRow(emMtMemberConst, nullptr, f, 0, 0, 0, false).Const(v),

#else  // passes that read only the record lines

#if MTREC_PASS == MTREC_PASS_EXTERN
#define MT_RECORD(r, m, dir, ...)           \
  extern const TMtRecordDesc g_tMtDesc_##r; \
  inline const TMtRecordDesc& MtRecordDescOf(const r*) { return g_tMtDesc_##r; }
#elif MTREC_PASS == MTREC_PASS_FWD
#define MTREC_FWD_BOTH(m) class m;
#define MTREC_FWD_P2S(m) class m;
#define MTREC_FWD_S2P(m) class m;
#define MTREC_FWD_NONE(m)
#define MT_RECORD(r, m, dir, ...) MTREC_FWD_##dir(m)
#elif MTREC_PASS == MTREC_PASS_DECL
#define MTREC_DECL_P2S(r, m) static BOOL32 Proto2Struct(const mt::m* ptMsg, r* ptRec);
#define MTREC_DECL_S2P(r, m) static BOOL32 Struct2Proto(const r* ptRec, mt::m* ptMsg);
#define MTREC_DECL_BOTH(r, m) MTREC_DECL_P2S(r, m) MTREC_DECL_S2P(r, m)
#define MTREC_DECL_NONE(r, m)
#define MT_RECORD(r, m, dir, ...) MTREC_DECL_##dir(r, m)
#elif MTREC_PASS == MTREC_PASS_DEF
#define MTREC_DEF_P2S(r, m)                                                \
  BOOL32 CConvertTool::Proto2Struct(const mt::m* ptMsg, r* ptRec) {        \
    return MtConvP2S(g_tMtDesc_##r, ptMsg, ptRec);                         \
  }
#define MTREC_DEF_S2P(r, m)                                                \
  BOOL32 CConvertTool::Struct2Proto(const r* ptRec, mt::m* ptMsg) {        \
    return MtConvS2P(g_tMtDesc_##r, ptRec, ptMsg);                         \
  }
#define MTREC_DEF_BOTH(r, m) MTREC_DEF_P2S(r, m) MTREC_DEF_S2P(r, m)
#define MTREC_DEF_NONE(r, m)
#define MT_RECORD(r, m, dir, ...) MTREC_DEF_##dir(r, m)
#elif MTREC_PASS == MTREC_PASS_LIST
#define MT_RECORD(r, m, dir, ...) &g_tMtDesc_##r,
#else
#error "MTREC_PASS names no pass"
#endif

#define MT_END(r)
#define MT_S32(...)
#define MT_U32(...)
#define MT_U16(...)
#define MT_U8(...)
#define MT_U64(...)
#define MT_FLOAT(...)
#define MT_BOOL(...)
#define MT_ENUM(...)
#define MT_TEXT(...)
#define MT_REC(...)
#define MT_BYTES(...)
#define MT_S32S(...)
#define MT_U32S(...)
#define MT_ENUMS(...)
#define MT_TEXTS(...)
#define MT_RECS(...)
#define MT_S32S_F(...)
#define MT_U32S_F(...)
#define MT_ENUMS_F(...)
#define MT_TEXTS_F(...)
#define MT_RECS_F(...)
#define MT_CNT8(...)
#define MT_CNT16(...)
#define MT_CNT32(...)
#define MT_CNTS32(...)
#define MT_PAD(...)
#define MT_HOOK(...)
#define MT_CONST(...)

#endif

#endif  // MTREC_PASS
