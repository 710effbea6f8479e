// The lines for the person who started the program (the demo account's
// sign-in, where the windows open, the console's state, errors they can act
// on). Everything else the process prints (the stack's traces, the media
// layer's and the libraries' own lines, the web engine's and the sound
// system's chatter, child processes') belongs in the log file: once
// PersonKeepTerminal has run, descriptors 1 and 2 write there, and these
// lines still reach the standard output the program started with, with a
// copy in the log so that it reads whole.
//
// Thread safety: any thread; a line is written whole.
#ifndef SHELLMODEL_PERSONOUT_H
#define SHELLMODEL_PERSONOUT_H

#include <string>

void PersonPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text as one line.
void PersonLine(const std::string& text);

// Keeps the present standard output for the person's lines and sends
// descriptors 1 and 2 to logFile (appended to). On failure nothing changes
// and error says why.
bool PersonKeepTerminal(const std::string& logFile, std::string* error);

#endif  // SHELLMODEL_PERSONOUT_H
