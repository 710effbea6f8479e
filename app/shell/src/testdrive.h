// The program's test build only (Nimbo_Qen_Mac_test): once the stack has
// started it does, on the main queue, what NIMBO_TEST_DRIVE names, as a user
// would in the windows:
//   telnet  opens the settings window and ticks its telnet box;
//   link    opens the help page from the menu (the desktop's handler is
//           whatever xdg-open PATH gives);
//   close   closes the login window, as its close button does;
//   keyring remembers a password in the Secret Service, reads it back and
//           forgets it;
//   signin  types NIMBO_TEST_USER and NIMBO_TEST_PASSWORD into the login
//           window, writes its screenshot "login window", presses the
//           sign-in button, waits (at most 90 s) for the main panel with the
//           account's name, writes "main panel", and quits;
//   projection  signs in as signin does, then opens the projection panel
//           from the main panel, types NIMBO_TEST_PROJECTION_CODE, starts,
//           waits (at most 90 s) for the projecting look, writes
//           "projection journey projecting", holds the projection until the
//           file NIMBO_TEST_PROJECTION_HOLD names exists (when it is set),
//           stops, waits for the idle look, writes "projection journey
//           idle", and quits.
//   idle    signs in as signin does and stays at the main panel, doing
//           nothing more ("test drive: idle at the main panel"), until the
//           program is ended (the idle benchmark counts its wake-ups);
//   join    signs in the same way, opens the join panel, types
//           NIMBO_TEST_MEETING_NUMBER, joins, answers the password sheet
//           with a wrong and then the right NIMBO_TEST_MEETING_PASSWORD,
//           waits for the meeting, then for a pushed invitation (accepted,
//           joined the same way) and a pushed will-end notice, writing a
//           screenshot of each window, and quits; when the meeting library
//           opens its window, the will-end notice comes in the meeting
//           instead and the drive quits from there.
//   create  signs in the same way, presses the main panel's 发起会议, waits
//           for the account's own meeting (no password), writes "own
//           meeting window", leaves through the hub and quits.
//   steps   signs in the same way, prints "ready for steps", then runs the
//           commands a test appends to the file NIMBO_TEST_COMMANDS, one a
//           line, in order (the file is read again every 100 ms): "join
//           [<number> <password>]" (the join panel, the number, the password,
//           by default NIMBO_TEST_MEETING_NUMBER's and
//           NIMBO_TEST_MEETING_PASSWORD's, until in the meeting), "enter"
//           (the same until the meeting window shows), "camera" and
//           "microphone" (the tool bar's switches), "leave" (through the
//           hub), "close" (the meeting window's close dot: the entering
//           screen's, or the header's and its dialog), "settings" and
//           "settings close" (the settings window from the settings menu),
//           "samples <n>" (until the publish watchdog heard n samples of the
//           statistics), "speaker" (the tool bar's speaker button), "heard
//           loud" and "heard quiet" (until the speaker plays the far side
//           above or at a level of 1 while its packets keep coming), "frames" (what the main view, the own tile and the
//           settings preview got, and how many the main view drew),
//           "member <uuid>" (whether the member list holds that member's
//           microphone muted), "mark" (a time mark), "first-frame"
//           (until the main view drew a frame, with the milliseconds since
//           the mark), "project <code>" (the projection panel, the code,
//           the start, until projecting), "stop-projecting" (until the
//           idle look) and "quit"; they look every 10 ms. Each ends with "test drive: step <n> ..." or "test
//           drive: step <n> failed: ...", with the buttons' labels, the
//           dialog on screen and the counts it read.
// Screenshots go to $NIMBO_SCREENSHOT_DIR or the build tree's screenshots
// folder. Every step prints a "test drive:" line, among the person's lines
// (shellmodel/personout.h); the password never.
//
// The shipped program has none of this: its console is off at every start.
#pragma once

class AppDelegate;

void StartTestDrive(AppDelegate* delegate);
