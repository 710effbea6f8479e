// The configuration application "cfgsrv" (app 126): keeps every persistent
// configuration key (mtcfgkeys.h) as a row of the SQLite file
// "/conf/mtcfg.db" below the configuration root, and the live copy in the
// data-share store.
//
// Start (ConfigServiceStart, from the stack's start): after the platform,
// the path table (MtCfgMakePaths), the message library, the data-share store
// and "dispatch" are up. It loads the file on the calling thread before the
// application exists: every key gets its stored value, or its default (which
// is then stored too, all in one transaction), in the data-share store, so
// other services can read them as soon as it returns. Keys without a default
// and without a row get no value.
//
// A damaged file (not a database, or corrupt pages) is moved aside to
// "/conf/mtcfg.corrupt" (or "/conf/mtcfg.corrupt.<n>" when that name is
// taken: no earlier backup is ever removed) and a fresh file filled with the
// defaults. A file that is locked or can't be opened is left alone: the
// service runs on the defaults in memory and changes are not stored
// (MtCfgSrvDbState() says so). A file it may read but not write is loaded;
// changes are not stored.
//
// Changing a value: write it into the data-share store under the key, then
// post the key's set command to "dispatch". The service stores the store's
// bytes (at most MTCFG_VALUE_MAX, zero bytes included, also for keys without
// a default) and then broadcasts the key's notification with the set
// command's bodies. When the value is missing from the store, does not parse
// as the key's message or can't be written, the failure is logged and no
// notification goes out; the stored row stays as it was.
//
// Restoring defaults ("Ev_MT_RestoreDefaultCfg_Cmd" with a
// mt.TMTRestoreDefaultCfgInfo): for each named key with a default the row and
// then the data-share store get the default, then the key's notification
// goes out with it; "Ev_MT_RestoreDefaultCfg_Ntf" (no body) ends the request.
//
// Thread safety: ConfigServiceStart and ConfigServiceStop from the stack's
// start and stop thread, never from an application task; they are
// serialised. Messages are handled on the application's task.
#ifndef MTCONFIGSERVICE_MTCONFIGSERVICE_H
#define MTCONFIGSERVICE_MTCONFIGSERVICE_H

#include "nex/nextypes.h"

#define MTCFG_APP_ID 126
#define MTCFG_APP_PRIORITY 80
#define MTCFG_APP_QUEUE_LEN 500
#define MTCFG_APP_STACK_SIZE 204800
#define MTCFG_IID MAKEIID(MTCFG_APP_ID, 1)
#define MTCFG_TABLE_NAME "mtcfg"
#define MTCFG_KEEPALIVE_MS 15000u
#define EV_MT_CFG_KEEPALIVE_TIMER 29412
#define MTCFG_RESTORE_CMD "Ev_MT_RestoreDefaultCfg_Cmd"
#define MTCFG_RESTORE_NTF "Ev_MT_RestoreDefaultCfg_Ntf"
// The instance's encode buffer: the largest message it posts.
#define MTCFG_POST_BUF_LEN 24576u

// The state of the database after the last start.
#define MTCFG_DB_STATE_NONE 0u       // not started
#define MTCFG_DB_STATE_OPEN 1u       // open, changes are stored
#define MTCFG_DB_STATE_READONLY 2u   // loaded; changes are not stored
#define MTCFG_DB_STATE_MEMORY 3u     // no database: defaults in memory only

// pvParam: the stack start's parameter; not read. 1 started (or already
// running); 0 when the application could not be created (logged; the
// data-share store has been filled all the same).
BOOL32 ConfigServiceStart(const void* pvParam);
// Stops the application and closes the database. 1 when it is gone (or was
// never started), 0 when it is still there after QuitApp's waits.
BOOL32 ConfigServiceStop();

u32 MtCfgSrvDbState();

#endif  // MTCONFIGSERVICE_MTCONFIGSERVICE_H
