// Office photos of staff members from the photo service. The address carries
// the user's access token as its query, so it goes to https addresses only,
// no redirect is followed (the token would travel with it), and the memory
// cache and every log line know the address without its query.
//
// REQUIRES: the main thread; the download runs on the concurrent queue.
#ifndef QMPARTICIPANTS_SRC_QMPHOTOLOADER_H
#define QMPARTICIPANTS_SRC_QMPHOTOLOADER_H

#include <QImage>
#include <optional>
#include <string>

namespace uikit {
class ImageView;
}

namespace qmparticipants {

// Sets the cached photo at once, else downloads it; the view keeps what it
// shows when there is no photo host, the download fails or the bytes are no
// picture (each logged).
void loadStaffPhoto(uikit::ImageView& view, const std::string& empId);
// The photo's address without the token: the cache's key.
std::optional<std::string> staffPhotoKey(const std::string& empId);
// The picture in a photo reply's bytes; nothing (logged under key) for bytes
// that are none.
std::optional<QImage> photoFromBytes(const std::string& bytes, const std::string& key);

}  // namespace qmparticipants

#endif  // QMPARTICIPANTS_SRC_QMPHOTOLOADER_H
