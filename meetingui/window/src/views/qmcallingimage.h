// The tile's ringing animation: showing the view starts it, hiding it stops.
#ifndef QMWINDOW_QMCALLINGIMAGE_H
#define QMWINDOW_QMCALLINGIMAGE_H

class QWidget;

QWidget* QMMakeCallingImageView(QWidget* parent);

#endif  // QMWINDOW_QMCALLINGIMAGE_H
