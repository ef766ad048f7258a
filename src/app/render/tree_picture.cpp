/*
 * Draws the wireframe into an image in memory and writes such an image out as PNG. The frame
 * supplies the view and size for DrawTree, while its shift is applied by the painter.
 */
#include "app/render/tree_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>

#include "tree/error.h"
#include "tree/safe_file.h"
#include "ui/platform/qt_canvas.h"
#include "view/wireframe.h"

namespace vimble::render {

QImage drawTreePicture(const SegmentList& segments, const PictureFrame& frame) {
    QImage picture(frame.size.W, frame.size.H, QImage::Format_RGB32);
    if (picture.isNull())
        throw Error(kOutOfMemory);
    // The window's DrawTree clears only its own area, which the shift moves;
    // the whole picture is cleared first.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.translate(frame.shift_x, frame.shift_y);
    ui::QtCanvas canvas(painter);
    DrawTree(canvas, segments, frame.view, frame.size);
    // The painter must let go of the image before it is returned.
    painter.end();
    return picture;
}

void savePng(const QImage& picture, const std::string& path) {
    // Encoding into memory first means that a failed encoding throws before the file writer
    // exists.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        throw Error("'" + path + "': the picture cannot be encoded as PNG");
    SafeFileWriter file(path);
    file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    file.commit();
}

}  // namespace vimble::render
