/*
 * Turns a pet's picture into BMP bytes for storing, shrinking it when either side exceeds the
 * limit and flattening it onto white.
 */
#include "customers/PetPhoto.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>

bool petPhotoFits(const QSize& size)
{
    return size.width() <= kPetPhotoSize.width() && size.height() <= kPetPhotoSize.height();
}

QByteArray petPhotoForStore(const QImage& image)
{
    if (image.isNull())
        return {};
    // The tighter side decides the scale: 400 × 200 becomes 200 × 100, and 100 × 260 becomes 50 ×
    // 130.
    const QImage scaled = petPhotoFits(image.size())
                              ? image
                              : image.scaled(kPetPhotoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A bitmap has no transparency: what was see-through becomes white, as
    // the screen's background, not black.
    QImage flat(scaled.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before flat is read for saving.
        QPainter p(&flat);
        p.drawImage(0, 0, scaled);
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!flat.convertToFormat(QImage::Format_RGB888).save(&buf, "BMP"))
        return {};
    return bytes;
}
