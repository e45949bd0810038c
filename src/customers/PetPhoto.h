#pragma once
#include <QByteArray>
#include <QSize>

class QImage;

// A pet's photo as the shop keeps it in `Pet.Pic`: a bitmap no larger than
// the customer screen shows it (200 × 130), so a photo per pet keeps the
// shop and its backups small. Bitmaps stay the stored kind, so pictures
// stored before, and every reader of them, go on as they were.

inline constexpr QSize kPetPhotoSize{200, 130};

// The image scaled to fit kPetPhotoSize with its aspect ratio kept (never
// enlarged), as a 24-bit bitmap; empty for a null image.
QByteArray petPhotoForStore(const QImage& image);

// True when a picture of this size needs no scaling to be stored.
bool petPhotoFits(const QSize& size);
