// The loopback fake of the cloud platform: everything in one include.
#ifndef CLOUDSIM_CLOUDSIM_H
#define CLOUDSIM_CLOUDSIM_H

#include "cloudsim/aps_accounts.h"
#include "cloudsim/aps_server.h"
#include "cloudsim/cloud_meetings.h"
#include "cloudsim/common.h"
#include "cloudsim/digest.h"
#include "cloudsim/forms.h"
#include "cloudsim/http_proxy.h"
#include "cloudsim/http_server.h"
#include "cloudsim/log_service.h"
#include "cloudsim/media_signalling.h"
#include "cloudsim/meeting_api.h"
#include "cloudsim/meeting_demo.h"
#include "cloudsim/meeting_signalling.h"
#include "cloudsim/script_server.h"
#include "cloudsim/signalling.h"
#include "cloudsim/socks5_proxy.h"
#include "cloudsim/stun_server.h"
#include "cloudsim/test_ca.h"
#include "cloudsim/websocket_fake.h"
#include "cloudsim/projection_service.h"
#include "cloudsim/page_host.h"

#endif  // CLOUDSIM_CLOUDSIM_H
