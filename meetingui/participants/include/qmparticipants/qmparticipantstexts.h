// The member pane's texts and pictures from the library's bundle: the pane
// keeps its texts in a table of its own ("QMParticipants"); a key missing
// there is read from the views' table, then from the bundle's default one; a
// key in none reads as the empty text.
//
// Thread safety: any thread.
#ifndef QMPARTICIPANTS_QMPARTICIPANTSTEXTS_H
#define QMPARTICIPANTS_QMPARTICIPANTSTEXTS_H

#include <QImage>
#include <memory>
#include <string>

class QMBundle;

// The library's bundle, with the pane's resources registered.
std::shared_ptr<QMBundle> QMParticipantsBundle();
std::string QMParticipantsText(const std::string& key);
// Null when the bundle has no such picture.
QImage QMParticipantsImage(const std::string& name);
// The bytes of "images/<name>.<type>" in the bundle (an animated picture as
// it is stored); empty when there is none.
std::string QMParticipantsImageData(const std::string& name, const std::string& type);

#endif  // QMPARTICIPANTS_QMPARTICIPANTSTEXTS_H
