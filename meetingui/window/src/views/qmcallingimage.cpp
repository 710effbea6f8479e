#include "qmcallingimage.h"

#include "uikit/image_view.h"

QWidget* QMMakeCallingImageView(QWidget* parent) { return new uikit::ImageView(parent); }
