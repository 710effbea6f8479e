// The member row's two looks as tables: names, microphone pictures, the
// request line, and the call controls of offline members.
#include "qmparticipants/qmmembercellview.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <ctime>

#include "members_fixture.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmparticipants/qmmembernames.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmviewutils.h"
#include "uikit/window.h"

namespace {

using memberstest::Feed;
using memberstest::Meeting;

// Fills one member row by hand and reads back its widgets, while the name cutting is checked as a
// plain function with no window. RowFixture owns a meeting, a window and one row; its show() hands
// the row a member and ends in the normal look, and mouseEntered() gives the look under the
// pointer. The row and the test share the member record, so a test changes a field and then calls
// mouseEntered() or mouseExited() again to have the row read it. Role, host setting and own audio
// live in the meeting and are likewise set before a fill.
TEST(MemberNames, CutsByPlaceAndNeverInsideACharacter) {
  // A place has two numbers, the longest name shown whole and the length kept once that is passed.
  // For plain letters in kRowNormal they are 14 and 12, so 15 letters become 12 and three dots;
  // nine Chinese characters there become seven and the dots.
  const struct {
    const char* name;
    QMNamePlace place;
    const char* shown;
  } kRows[] = {
      {"Abcdefghijklmn", QMNamePlace::kRowNormal, "Abcdefghijklmn"},     // 14 plain: whole
      {"Abcdefghijklmn", QMNamePlace::kRowHover, "Abcdefghij..."},       // cut to 10
      {"Abcdefghijklmno", QMNamePlace::kRowNormal, "Abcdefghijkl..."},   // 15 plain: 12
      {"Abcdefghijklm", QMNamePlace::kRowHover, "Abcdefghijklm"},        // 13: whole
      {"王五赵六钱七孙八", QMNamePlace::kRowNormal, "王五赵六钱七孙八"},  // 8: whole
      {"王五赵六钱七孙八", QMNamePlace::kRowHover, "王五赵六钱七..."},    // 8 > 7: 6
      {"王五赵六钱七孙", QMNamePlace::kRowHover, "王五赵六钱七孙"},
      {"王五赵六钱七孙八九", QMNamePlace::kRowNormal, "王五赵六钱七孙..."},
      {"%@%d%s%n", QMNamePlace::kRowNormal, "%@%d%s%n"},
      {"Abcdefgh", QMNamePlace::kDialog, "Abcdefgh"},
      {"Abcdefghij", QMNamePlace::kDialog, "Abcdefgh..."},
      {"😀😀😀😀😀😀😀😀😀", QMNamePlace::kDialog, "😀😀😀😀😀😀😀😀..."},
      {"", QMNamePlace::kRowHover, ""},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    // "%@%d%s%n" has eight characters and comes back as it went in: a name is text, not a format.
    // The nine emoji keep eight whole ones, so the cut counts characters and not bytes or UTF-16
    // units.
    EXPECT_EQ(QMShortName(std::string(row.name), row.place), row.shown);
  }
  // No name at all gives an empty text, without dots.
  EXPECT_EQ(QMShortName(std::nullopt, QMNamePlace::kRowNormal), "");
  // Pins the size of the cut table: a row added or dropped there fails here until this test is
  // looked at again.
  EXPECT_EQ(sizeof(kQMNameCutRows) / sizeof(kQMNameCutRows[0]), 4u);
  const std::string longName(500, 'x');
  EXPECT_EQ(QMShortName(longName, QMNamePlace::kRowNormal), std::string(12, 'x') + "...");
}

// The row is a child of the window, which deletes it, so it needs no delete here. The window must
// stay declared before the row, whose initializer takes its address, and after the meeting, so
// that the row goes while the meeting still lives.
struct RowFixture {
  Meeting meeting;
  uikit::Window window{uikit::Size{400, 200}};
  QMMemberCellView* row = new QMMemberCellView(&window);
  RowFixture() {
    // Parks the real pointer away from the row before the window shows, because a row can take its
    // hover look from where the pointer is.
    QCursor::setPos(QPoint(790, 590));
    row->setGeometry(0, 0, 300, 56);
    window.makeKeyAndOrderFront();
    meeting.loop.runUntilIdle();
  }
  // Sets the member and the request mode first and calls mouseExited() last, so the fill sees
  // both. The default false also takes back a request mode left by an earlier call.
  void show(const Feed& f, bool requestMode = false) {
    row->setClient(f);
    row->setIsRequestForMasterMode(requestMode);
    row->mouseExited();
  }
};

// One row is filled again for every line of the table, so a picture or animation left from the
// line before would show up as a failure.
TEST(MemberCellView, NamesAndMicrophonePicturesOfBothLooks) {
  const struct {
    bool self;
    // 0 shows the open microphone, 1 the muted one and 2 the speaking animation; 7, a value
    // outside these, is shown like 0.
    int64_t mute;
    // Decides the own row alone. With it on, the own member shows the open microphone even at mute
    // 1.
    bool selfAudio;
    bool master;
    // For another member who is not speaking, the hover picture ends in "_host" when the user is
    // master or when this is false; with neither it stays the resting picture.
    bool hostOpen;
    const char* normal;
    const char* hover;
  } kRows[] = {
      {false, 0, false, false, true, "conf_member_mic_normal", "conf_member_mic_normal"},
      {false, 0, false, true, true, "conf_member_mic_normal", "conf_member_mic_normal_host"},
      {false, 0, false, false, false, "conf_member_mic_normal", "conf_member_mic_normal_host"},
      {false, 1, false, false, true, "conf_member_mic_mute", "conf_member_mic_mute"},
      {false, 1, false, true, true, "conf_member_mic_mute", "conf_member_mic_mute_host"},
      {false, 2, false, false, true, "speakGif", "speakGif"},
      {false, 7, false, true, true, "conf_member_mic_normal", "conf_member_mic_normal_host"},
      {true, 0, true, false, true, "conf_member_mic_normal", "conf_member_mic_normal_host"},
      {true, 2, true, false, true, "speakGif", "speakGif"},
      // The own microphone is off, whatever the server last heard.
      {true, 2, false, false, true, "conf_member_mic_mute", "conf_member_mic_mute_host"},
      {true, 0, false, false, true, "conf_member_mic_mute", "conf_member_mic_mute_host"},
      {true, 1, true, false, true, "conf_member_mic_normal", "conf_member_mic_normal_host"},
      {true, 1, false, false, true, "conf_member_mic_mute", "conf_member_mic_mute_host"},
  };
  RowFixture f;
  for (const auto& r : kRows) {
    SCOPED_TRACE(std::string(r.normal) + " / " + r.hover + " mute " + std::to_string(r.mute));
    // The host setting, the role and the own audio are all set anew before the fill: the fixture
    // is shared, and a value skipped here would carry over from the previous line.
    f.meeting.config->setIsMeetingHostOpen(r.hostOpen);
    QMConferenceStateWriter(*f.meeting.service).setIsMaster(r.master);
    f.meeting.selfAudioOn = r.selfAudio;
    Feed m = r.self ? f.meeting.self("Me") : f.meeting.make({"u-1", "Alice"});
    m->participant->callState->mute = r.mute;
    f.show(m);
    EXPECT_EQ(f.row->microphoneImageView()->imageName(), r.normal);
    // The same image view serves stills and the animation, so a still after "speakGif" must also
    // stop it.
    EXPECT_EQ(f.row->microphoneImageView()->animates(), std::string(r.normal) == "speakGif");
    f.row->mouseEntered();
    EXPECT_EQ(f.row->microphoneImageView()->imageName(), r.hover);
    EXPECT_EQ(f.row->microphoneImageView()->animates(), std::string(r.hover) == "speakGif");
  }
  // The checks above compare names only; this one shows that a picture really loads under such a
  // name.
  EXPECT_FALSE(QMParticipantsImage("conf_member_mic_mute_host").isNull());
}

// Takes a single row through offline, online, hover, pinned, host, self and room, so each step
// also checks that the step before left nothing behind.
TEST(MemberCellView, TheTwoLooksOfAnOnlineMember) {
  RowFixture f;
  // The row served an offline person before: its call controls go.
  f.show(f.meeting.make({"u-p", "Pia", 1, false}));
  // Without this the later check that the call control is hidden would also pass for a row that
  // had never shown it.
  ASSERT_FALSE(f.row->callStaffBackView()->isHidden());
  // Fourteen letters are whole at rest and cut to ten under the pointer, so one name tells the two
  // looks apart.
  Feed m = f.meeting.make({"u-1", "Abcdefghijklmn"});
  f.show(m);
  // The pin under the pointer, or on the pinned member.
  const auto onlyOnlineControls = [&](bool pin) {
    EXPECT_FALSE(f.row->microphoneView()->isHidden());
    EXPECT_FALSE(f.row->itemMoreView()->isHidden());
    EXPECT_EQ(f.row->lockButton()->isHidden(), !pin);
    EXPECT_TRUE(f.row->callStaffBackView()->isHidden());
    EXPECT_TRUE(f.row->callBackView()->isHidden());
    EXPECT_TRUE(f.row->callStatus()->isHidden());
  };
  onlyOnlineControls(false);
  EXPECT_EQ(f.row->name()->stringValue(), "Abcdefghijklmn");
  EXPECT_TRUE(f.row->hangupBackView()->isHidden());
  EXPECT_TRUE(f.row->desc()->isHidden());
  // A single line sits at 20. With a description below, the name moves to 30 and the description
  // takes 10, as the own row shows further down.
  EXPECT_EQ(f.row->nameOrigin().y, 20);
  EXPECT_EQ(f.row->backgroundColor(), QMColor(QMColorUtils::colorWithHex("#292929", 1.0)));
  EXPECT_TRUE(f.row->ownRoundView()->isHidden());

  f.row->mouseEntered();
  EXPECT_EQ(f.row->name()->stringValue(), "Abcdefghij...");
  // The tool tip keeps the whole name when the label is cut.
  EXPECT_EQ(f.row->name()->toolTip().toStdString(), "Abcdefghijklmn");
  EXPECT_FALSE(f.row->hangupBackView()->isHidden());
  EXPECT_EQ(f.row->backgroundColor(), QMColor(QMColorUtils::colorWithHex("#363636", 0.8)));
  EXPECT_EQ(f.row->microphoneButton()->toolTip().toStdString(), QMParticipantsText("MUTE_MEMBER"));
  EXPECT_EQ(f.row->hangupButton()->toolTip().toStdString(), QMParticipantsText("HANGUP_TIPS"));
  onlyOnlineControls(true);
  // The flag is set straight on the record and sends no notice, hence the mouseExited() that makes
  // the row read it; the pin then stays without the pointer.
  m->isLocked = true;
  f.row->mouseExited();
  onlyOnlineControls(true);
  m->isLocked = false;
  f.row->mouseExited();
  onlyOnlineControls(false);

  // A host shows its badge; self shows two lines with its description.
  f.meeting.setHosts({"u-1"});
  // A host change alone is not awaited here; this fill reads the new host list.
  f.row->mouseExited();
  EXPECT_FALSE(f.row->ownRoundView()->isHidden());
  f.meeting.selfAudioOn = true;
  Feed me = f.meeting.self("Me");
  f.show(me);
  EXPECT_EQ(f.row->nameOrigin().y, 30);
  EXPECT_EQ(f.row->descOrigin().y, 10);
  EXPECT_EQ(f.row->desc()->stringValue(), QMParticipantsText("MEETING_MEMBER_LIST_SELF"));
  f.row->mouseEntered();
  EXPECT_EQ(f.row->hangupButton()->toolTip().toStdString(), QMParticipantsText("HANGUP_TIPS_SELF"));
  EXPECT_EQ(f.row->microphoneButton()->toolTip().toStdString(), QMParticipantsText("MUTA_MEMBER_SELF"));
  // Its own microphone off while the server holds it open: the tip offers
  // what a press does.
  f.meeting.selfAudioOn = false;
  // A second mouseEntered() with no exit between fills the hover look again, which is enough to
  // pick up the changed audio.
  f.row->mouseEntered();
  EXPECT_EQ(f.row->microphoneButton()->toolTip().toStdString(),
            QMParticipantsText("UMMUTE_MEMBER"));

  // A room shows its badge instead of a picture.
  Feed room = f.meeting.make({"u-r", "Room 1", 2});
  f.show(room);
  EXPECT_TRUE(f.row->avator()->isHidden());
  EXPECT_FALSE(f.row->avatorView()->isHidden());
}

// The line is built from applyTime and operationType, and the row reads both again at every fill.
TEST(MemberCellView, ARequestLineShowsTheTimeAndTheRequestsJoinedByCommas) {
  RowFixture f;
  // The time is built from local fields because the row shows local time: 09:05 is then expected
  // in whatever zone the test runs. tm_mon counts from 0, so 11 is December.
  struct tm local {};
  local.tm_year = 126;
  local.tm_mon = 11;
  local.tm_mday = 18;
  local.tm_hour = 9;
  local.tm_min = 5;
  // Lets mktime work out daylight saving itself; a fixed value could move the hour.
  local.tm_isdst = -1;
  // applyTime is in milliseconds. The extra 123 must not change the minute shown.
  const int64_t at = static_cast<int64_t>(mktime(&local)) * 1000 + 123;
  Feed m = f.meeting.make({"u-1", "Alice"});
  // Share comes first in the record but unmute comes first in the expected text: the row has its
  // own order for requests.
  m->operationType = std::string("share,unAudioMute");
  m->applyTime = at;
  f.show(m, true);
  const std::string request = QMParticipantsText("REQUEST_LABEL") + QMParticipantsText("REQUEST_UNMUTE") +
                              "," + QMParticipantsText("REQUEST_SHARE");
  // The cut applies to the request text alone and the time is put in front afterwards, so the time
  // is never shortened. The tool tip carries the text whole.
  EXPECT_EQ(f.row->desc()->stringValue(), "09:05 " + QMShortName(request, QMNamePlace::kRequestText));
  EXPECT_EQ(f.row->desc()->toolTip().toStdString(), "09:05 " + request);
  EXPECT_FALSE(f.row->desc()->isHidden());
  EXPECT_EQ(f.row->nameOrigin().y, 30);

  // Words the row does not know add nothing.
  m->operationType = std::string("fly,unVideoMute,");
  f.row->mouseExited();
  EXPECT_EQ(f.row->desc()->toolTip().toStdString(), "09:05 " + QMParticipantsText("REQUEST_LABEL") +
                                                        QMParticipantsText("REQUEST_UNMUTE_VIDEO"));
  m->operationType = std::string("fly");
  f.row->mouseExited();
  // With no known word left, the time and the label remain.
  EXPECT_EQ(f.row->desc()->toolTip().toStdString(), "09:05 " + QMParticipantsText("REQUEST_LABEL"));

  // Zero, a negative time and the first whole number past 2^53, which a double cannot hold
  // exactly, have no time to show.
  for (int64_t bad : {int64_t{0}, int64_t{-5}, (int64_t{1} << 53) + 1}) {
    m->applyTime = bad;
    f.row->mouseExited();
    // "--:-- " has the same six characters as "09:05 ", so the rest of the line keeps its place.
    EXPECT_EQ(f.row->desc()->stringValue().substr(0, 6), "--:-- ") << bad;
  }
}

TEST(MemberCellView, AHiddenRowReturnsToTheNormalLook) {
  RowFixture f;
  f.show(f.meeting.make({"u-1", "Alice"}));
  // Here the real pointer is moved over the row and updateTrackingAreas() has the row notice it,
  // with no call to mouseEntered().
  QCursor::setPos(f.row->mapToGlobal(QPoint(10, 10)));
  f.row->updateTrackingAreas();
  EXPECT_EQ(f.row->backgroundColor(), QMColor(QMColorUtils::colorWithHex("#363636", 0.8)));
  // The pointer has not moved, so the hiding itself must end the hover look; otherwise the row
  // would come back highlighted.
  f.row->hide();
  EXPECT_EQ(f.row->backgroundColor(), QMColor(QMColorUtils::colorWithHex("#292929", 1.0)));
  EXPECT_TRUE(f.row->hangupBackView()->isHidden());
  // The pointer belongs to the whole process and outlives this fixture, so it is parked again for
  // later tests.
  QCursor::setPos(QPoint(790, 590));
}

// A member's every mute repaints the microphone's picture: at rest it
// covers its place in the row's own colour, with nothing over it (so its
// repaint starts from itself), looks as it did when clear, and a press there
// still reaches the button; under the pointer's translucent colour it is
// clear.
TEST(MemberCellView, TheMicrophonePictureCoversItsPlaceInTheRowsColourAtRest) {
  RowFixture f;
  Feed m = f.meeting.make({"u-1", "Alice"});
  m->participant->callState->mute = 1;
  f.show(m);
  f.meeting.loop.runUntilIdle();
  QMNamedImageView* picture = f.row->microphoneImageView();
  QWidget* place = f.row->microphoneView();
  const uikit::Color rest = QMColorUtils::colorWithHex("#292929", 1.0);
  // The attribute and the background must change together. WA_OpaquePaintEvent promises Qt that
  // the widget paints all of its area, so with a clear background old pixels could stay behind the
  // picture.
  const auto covers = [&](bool expected) {
    EXPECT_EQ(picture->testAttribute(Qt::WA_OpaquePaintEvent), expected);
    EXPECT_EQ(picture->layerStyle().background == rest, expected);
    EXPECT_EQ(picture->layerStyle().background.isClear(), !expected);
  };
  covers(true);
  // Qt stacks later children above earlier ones, so the last child has nothing of its place over
  // it.
  EXPECT_EQ(place->children().last(), picture);
  EXPECT_EQ(picture->geometry(), place->rect());
  const QPoint centre = place->mapTo(&f.window, place->rect().center());
  // The picture lies on top and fills the place, yet the lookup gives the button: the picture must
  // let the mouse through.
  EXPECT_EQ(f.window.childAt(centre), f.row->microphoneButton());

  // The same pixels as the clear picture over the row gave.
  const QImage covered = f.row->grab().toImage();
  picture->setAttribute(Qt::WA_OpaquePaintEvent, false);
  picture->setBackgroundColor(uikit::Color::clear());
  const QImage clear = f.row->grab().toImage();
  EXPECT_EQ(covered, clear);

  f.row->mouseEntered();
  covers(false);
  f.row->mouseExited();
  // Returning to the covered state shows that the row sets the attribute and the colour itself,
  // undoing the change made by hand above.
  covers(true);
}

// Goes from a person to a ringing person to a room on the same row, which swaps between the two
// kinds of call control.
TEST(MemberCellView, CallControlsOfOfflineMembers) {
  RowFixture f;
  Feed person = f.meeting.make({"u-p", "王五赵六钱七孙八九十", 1, false});
  f.show(person);
  // Offline names are cut by another helper, by width and with the limit 13, not by QMShortName.
  EXPECT_EQ(f.row->name()->stringValue(), StringUtils::stringWithAvailableBitWidth(person->display(), 13));
  EXPECT_FALSE(f.row->callStaffBackView()->isHidden());
  EXPECT_TRUE(f.row->callBackView()->isHidden());
  EXPECT_TRUE(f.row->callStatus()->isHidden());
  // Nothing of an online member's controls.
  for (QWidget* control :
       {static_cast<QWidget*>(f.row->microphoneView()),
        static_cast<QWidget*>(f.row->itemMoreView()), static_cast<QWidget*>(f.row->lockButton()),
        static_cast<QWidget*>(f.row->hangupBackView())})
    EXPECT_TRUE(control->isHidden());
  // The pointer must not bring the hang-up or microphone controls to someone who is not in the
  // meeting.
  f.row->mouseEntered();
  EXPECT_TRUE(f.row->hangupBackView()->isHidden());
  EXPECT_TRUE(f.row->microphoneView()->isHidden());
  f.row->mouseExited();

  // While ringing, the status text and the button share the row in turn: the text at rest, the
  // button under the pointer. The button now cancels the call, so its picture is already the
  // hang-up one while it is still hidden.
  person->participant->callState->ringing = 1;
  f.row->mouseExited();
  EXPECT_FALSE(f.row->callStatus()->isHidden());
  EXPECT_EQ(f.row->callStatus()->stringValue(), QMParticipantsText("RING_MEMBER_TIPS"));
  EXPECT_EQ(QMButtonImageName(f.row->callExtPhoneButton()), "conf_member_hangup_normal");
  EXPECT_TRUE(f.row->callBackView()->isHidden());
  f.row->mouseEntered();
  EXPECT_FALSE(f.row->callBackView()->isHidden());
  EXPECT_TRUE(f.row->callStatus()->isHidden());
  EXPECT_EQ(f.row->callExtPhoneButton()->toolTip().toStdString(), QMParticipantsText("CANCEL_CALL_TIPS"));

  Feed room = f.meeting.make({"u-r", "Room", 2, false});
  f.show(room);
  // The room is not ringing, so the button must drop the hang-up picture left by the person
  // before. A room's call control shows without the pointer.
  EXPECT_EQ(QMButtonImageName(f.row->callExtPhoneButton()), "conf_member_call_normal");
  EXPECT_FALSE(f.row->callBackView()->isHidden());
  EXPECT_EQ(f.row->callBackView()->backgroundColor(), QMColor(uikit::Color::rgb255(23, 126, 230)));
  f.row->mouseEntered();
  EXPECT_EQ(f.row->callExtPhoneButton()->toolTip().toStdString(), QMParticipantsText("CALL_TIPS"));
}

}  // namespace
