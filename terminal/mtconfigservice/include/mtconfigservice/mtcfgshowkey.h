// The key printers of the debug console: what the data-share store holds
// under a configuration or run-time key, decoded as the key's message and
// shown as protobuf text with every secret field masked.
//
// One printer serves every key; the show-key table gives per key its value
// type and the printer's name (the name appears in the failure line
// "[CFuncShowKey::<name>]mtDscGetData failed!\n"). The table has
// MTCFG_PRINTER_COUNT rows in byte order of the keys.
//
// Output goes to the platform console (NexPrintf, screen only).
//
// Thread safety: the printers only read constant tables and the data-share
// store (whose client serialises its calls); any task, typically the
// console's. RegShowKeyFuncs may run at any time.
#ifndef MTCONFIGSERVICE_MTCFGSHOWKEY_H
#define MTCONFIGSERVICE_MTCFGSHOWKEY_H

#include <string>

#include "nex/nextypes.h"

#define MTCFG_VERSION "mtconfig-1.1.20150613"
// Longest text one console print carries whole (the platform's line buffer
// less its terminator); a longer value is shown in several prints, cut at
// line ends.
#define MTCFG_PRINT_CHUNK_MAX 5998u

struct TMtShowKeyRow {
  const char* pchKey;       // "emMt_Cfg_SipSvrManu"
  const char* pchType;      // "mt.TMtSipSvrAddr"
  const char* pchPrinter;   // "CfgShowSipManu"
  const char* pchFailName;  // name in the failure line when not the printer's, else null
};

// Rows in byte order of the keys; null past the end.
u32 MtCfgShowKeyCount();
const TMtShowKeyRow* MtCfgShowKeyAt(u32 dwIndex);

// Fills the show-key table (ShowKeyFuncMap); until then ShowKey finds no
// printer. A second call changes nothing.
void RegShowKeyFuncs();
// The printer registered for the key: null when absent or before
// RegShowKeyFuncs. Exact, case-sensitive.
const TMtShowKeyRow* MtCfgFindShowKey(const char* pchKey);

// What a printer prints for its row: the failure line when the data-share
// read fails, else the value's text (empty for a value with no field set).
std::string MtCfgRenderShowKey(const TMtShowKeyRow& tRow);

class CFuncShowKey {
 public:
  // The printer: prints MtCfgRenderShowKey of the row.
  static void Show(const TMtShowKeyRow& tRow);
  // "mtconfigshowkey": the key's printout between two lines of 65 "=";
  // "[CFuncShowKey::ShowKey]not find the showfunc!\n" for a key without one.
  static void ShowKey(const char* pchKey);
  // "mtconfigshowallkey": every registered printer in key order, each under
  // "key = <key>" and a line of 65 "-", followed by a line of 65 "=".
  static void ShowAllKey();
};

// Registers the console commands "mtconfighelp", "mtconfigver",
// "mtconfigshowkey KEY" (a text argument) and "mtconfigshowallkey".
// Once per process; later calls do nothing.
void MtCfgRegCommands();

// The command functions (also callable directly).
s32 mtconfighelp();
s32 mtconfigver();
s32 mtconfigshowkey(const char* pchKey);
s32 mtconfigshowallkey();

#endif  // MTCONFIGSERVICE_MTCFGSHOWKEY_H
