#include "cloudsim/page_host.h"

namespace cloudsim {

// One row per page: where it is served and its file in pages/.
const PageRow kPageRows[] = {
    {PageHost::kSubtitlePath, "subtitle.html"},
    {PageHost::kChatRoomPath, "chatroom.html"},
    {PageHost::kRatePath, "rate.html"},
    {PageHost::kHelpGuidePath, "help.html"},
    {PageHost::kFeedbackEnglishPath, "feedback_en.html"},
    {PageHost::kFeedbackPath, "feedback_zh.html"},
};
const size_t kPageRowCount = sizeof(kPageRows) / sizeof(kPageRows[0]);

}  // namespace cloudsim
