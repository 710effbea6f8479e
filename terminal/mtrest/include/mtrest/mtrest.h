// The "rest" application: turns the bus's REST requests into HTTP requests to
// the platform and keeps the platform session (account token, login,
// heartbeat, push server).
//
// System control starts it with RestStart and ends it with RestStop. Requests
// reach it through the dispatch application by subscription; every answer is
// posted by the reply side (mtrestreply.h). A request that cannot be sent is
// answered at once with its "_Rsp" and an mt::TRestErrorInfo whose errorid is
// one of MT_REST_ERR_* below.
//
// Thread safety: RestStart/RestStop from one controlling thread; the console
// commands from the console's task; the counters from any thread.
#ifndef MTREST_MTREST_H
#define MTREST_MTREST_H

#include "nex/nextypes.h"

#define MTREST_VERSION "mtrest-1.1.20140317"
#define MT_REST_APPID 121
#define MT_REST_APP_PRIORITY 80
#define MT_REST_APP_QUEUE_LEN 200
#define MT_REST_APP_STACK 204800
#define MT_REST_LOG_TAG "MDL_REST"

// Timer events of the "rest" instance.
#define EV_REST_TIMER_KEEP_PLATFORM_ALIVE 29411u  // platform heartbeat
#define EV_REST_TIMER_SRV_KEEP_ALIVE 29412u       // service keep-alive
#define EV_REST_TIMER_GET_COMETD 29469u           // pushed-message fetch
#define EV_REST_TIMER_RETRY_LOGIN 29470u
#define EV_REST_TIMER_RETRY_TOKEN 29472u

#define MT_REST_KEEP_ALIVE_MS 5000u
#define MT_REST_HEARTBEAT_MS 1500000u
#define MT_REST_COMETD_MS 60000u
// Retries start here, double after each failure and stop growing at the cap.
#define MT_REST_RETRY_FIRST_MS 10000u
#define MT_REST_RETRY_MAX_MS 300000u
// The login retry gives up after this many failures in a row.
#define MT_REST_LOGIN_RETRY_LIMIT 5u

// errorid of the answers to requests that were not sent (1000 is success).
#define MT_REST_ERR_PAYLOAD 19001u      // payload missing or of another type
#define MT_REST_ERR_LIMIT 19002u        // a text, list, URL or address over its limit
#define MT_REST_ERR_REFUSED 19003u      // the HTTP client refused the request
#define MT_REST_ERR_PLAIN_HTTP 19004u   // plain http while it is not allowed
#define MT_REST_ERR_CRYPTO 19005u       // random source, cipher or MAC failed
#define MT_REST_ERR_BAD_VALUE 19006u    // empty id, unsafe text
#define MT_REST_ERR_NO_OBJECT 19007u    // no web SDK request object

// Settings read from the environment (never from the stored configuration).
// Plain http is refused unless this is "1" (or the build defines
// MTREST_ALLOW_PLAIN_HTTP); each plain request then logs a warning.
#define MT_REST_ALLOW_HTTP_ENV "NIMBO_REST_ALLOW_HTTP"
// OAuth consumer pairs of the account-token request; factory values when unset.
#define MT_REST_OAUTH_KEY_ENV "NIMBO_REST_OAUTH_KEY"
#define MT_REST_OAUTH_SECRET_ENV "NIMBO_REST_OAUTH_SECRET"
#define MT_REST_OAUTH_PLEXION_KEY_ENV "NIMBO_REST_OAUTH_PLEXION_KEY"
#define MT_REST_OAUTH_PLEXION_SECRET_ENV "NIMBO_REST_OAUTH_PLEXION_SECRET"
// A port for the push server's address (which has none); unset = none.
#define MT_REST_PUSH_PORT_ENV "NIMBO_REST_PUSH_PORT"

// pParam: a pointer to a 32-bit flag; not 0 connects to the kernel node first.
// 1 when the application was created; 0 when the kernel node could not be
// reached or the platform refused the application.
s32 RestStart(void* pParam);
// Quits the application (waits for it to end). Returns 1.
s32 RestStop();

// Console commands (registered by RestStart).
s32 mtresthelp();
s32 mtrestver();
// 1 plain http on the configured HTTP port, 0 https on the platform port.
// 1 when the addresses were rebuilt; the flag when the login handler does
// not exist; 2 for a flag other than 0 or 1 (nothing changes).
s32 restusehttp(u32 dwFlag);
// Posts the platform logout to the "rest" task. 0 posted, 1 not running.
s32 restlogout();
// Prints the four platform login-state flags. Returns 0.
s32 restloginstate();

// 1 while the instance runs (started, manager present).
BOOL32 MtRestIsRunning();
// Messages and platform events the instance has handled so far (tests wait
// on it after advancing the clock).
u32 MtRestPassCount();

#endif  // MTREST_MTREST_H
