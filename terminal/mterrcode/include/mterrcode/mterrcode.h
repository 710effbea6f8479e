// Error codes of the terminal stack and their descriptions.
//
// A code is one u32: module * 10,000,000 + submodule * 100,000 +
// level * 10,000 + id, with module and submodule 0..99, level 0..4 and id
// 0..9999; 0 means success or no code. The largest code is 999,949,999.
//
// Descriptions come from an XML file whose root element is "mterrcodedesc":
//   <mterrcodedesc><module id="1"><submodule id="9"><levelgrp level="0">
//     <error id="10">text</error> ...
// Element names are compared without regard to case; attribute values are
// decimal numbers (anything else, or a number above 65535, matches nothing).
// An "error" element without text describes its code with an empty text.
//
// Thread safety: the code operations are pure. The process-wide description
// functions (MtErrDescInit, MtErrDescReset, MtGetErrDesc) are serialised by
// one lock and may be called from any task; a CErrCodeXmlHandler object of
// your own is used by one task at a time.
#ifndef MTERRCODE_MTERRCODE_H
#define MTERRCODE_MTERRCODE_H

#include "mterrcode/xmlcursordoc.h"
#include "nex/nextypes.h"

// Codes of the description lookup itself (module 1, submodule 9, level 0).
#define MT_ERRDESC_ERR_PATH 10900001u      // null or empty file path
#define MT_ERRDESC_ERR_LOAD 10900005u      // the file could not be loaded or parsed
#define MT_ERRDESC_ERR_BUFFER 10900006u    // null buffer, or the text does not fit
#define MT_ERRDESC_ERR_NOT_LOADED 10900007u  // no description file loaded
#define MT_ERRDESC_ERR_NOT_FOUND 10900010u   // wrong root element, or no element for the code

#define MT_ERRCODE_PATH_LEN 256

// 0 when module > 99, submodule > 99, id > 9999 or level > 4 (the id comes
// before the level).
u32 MtMakeErrCode(u8 byModule, u8 bySubModule, u16 wId, u8 byLevel);
// Each returns 0; null out pointers are skipped.
u32 MtSplitErrCode(u32 dwCode, u8* pbyModule, u8* pbySubModule, u16* pwId, u8* pbyLevel);
u32 MtGetErrModule(u32 dwCode, u8* pbyModule);
u32 MtGetErrSubModule(u32 dwCode, u8* pbySubModule);
u32 MtGetErrLevel(u32 dwCode, u8* pbyLevel);
u32 MtGetErrId(u32 dwCode, u16* pwId);

class CErrCodeXmlHandler {
 public:
  CErrCodeXmlHandler();
  virtual ~CErrCodeXmlHandler();
  CErrCodeXmlHandler(const CErrCodeXmlHandler&) = delete;
  CErrCodeXmlHandler& operator=(const CErrCodeXmlHandler&) = delete;

  // 0 loaded; MT_ERRDESC_ERR_PATH for a null or empty path;
  // MT_ERRDESC_ERR_LOAD when the file is missing, unreadable, too large
  // (MT_XML_FILE_MAX), nested too deep or not XML. A failed load leaves the
  // handler unloaded.
  u32 LoadFile(const char* pchPath);
  // pwSize in: buffer size. 0: the text and its terminator copied, *pwSize =
  // length + 1. MT_ERRDESC_ERR_NOT_LOADED, MT_ERRDESC_ERR_BUFFER (null
  // buffer or size, or a text of size characters or more) or
  // MT_ERRDESC_ERR_NOT_FOUND; on failure the buffer and size are untouched.
  u32 GetErrDesc(u32 dwCode, char* pchBuf, u16* pwSize);
  // A code of the lookup itself: MtMakeErrCode(1, 9, wId, 0).
  static u32 MakeErrCode(u16 wId);

  BOOL32 IsLoaded() const { return m_dwLoaded != 0 ? TRUE : FALSE; }
  const char* GetFilePath() const { return m_achFilePath; }

 private:
  // Moves the cursor among the cursor element's siblings to the first one
  // named pchName (any case) whose attribute pchAttr equals wValue; with
  // bStepIn the cursor then enters its first child element.
  BOOL32 FindElement(const char* pchName, const char* pchAttr, u16 wValue, BOOL32 bStepIn);

  char m_achFilePath[MT_ERRCODE_PATH_LEN];
  CXmlCursorDocument m_cDoc;
  u32 m_dwLoaded;
};

// Loads the process-wide descriptions once: while initialised it does
// nothing and returns 0 (also when the first load failed). An empty or null
// path marks it initialised without loading. Otherwise the result of
// CErrCodeXmlHandler::LoadFile.
u32 MtErrDescInit(const char* pchPath);
u32 MtErrDescIsInited();
// Clears the initialised flag (the loaded file stays until the next load); 0.
u32 MtErrDescReset();
// CErrCodeXmlHandler::GetErrDesc on the process-wide handler.
u32 MtGetErrDesc(u32 dwCode, char* pchBuf, u16* pwSize);

#endif  // MTERRCODE_MTERRCODE_H
