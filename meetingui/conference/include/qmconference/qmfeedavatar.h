// A feed's member avatar in an image view, by the rules of
// QMAvatorImageUtils (qmsdk/qmavatorimageutils.h): the feed's employee id
// and its participant's member type (0 without a participant).
//
// REQUIRES: the main thread.
#ifndef QMCONFERENCE_QMFEEDAVATAR_H
#define QMCONFERENCE_QMFEEDAVATAR_H

#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmavatorimageutils.h"

namespace uikit {
class ImageView;
}

QMAvatorMember QMAvatorMemberOfClient(const QMFeedClient& client);
void loadAvatorImage(uikit::ImageView& view, const QMFeedClient& client);

#endif  // QMCONFERENCE_QMFEEDAVATAR_H
