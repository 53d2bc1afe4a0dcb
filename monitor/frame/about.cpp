/*
 * Fills the about box, whose layout comes from the generated Ui class, with a picture painted in
 * code, so no image file is needed. The form deletes itself when closed, so it must be created
 * with new and not used afterwards.
 */
#include "monitor/frame/about.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tavo::monitor {

namespace {

// The picture of the box: a monitor's trace over a grid, drawn once; the label
// stretches it to the window.
QPixmap picture()
{
    QPixmap pix(400, 240);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, pix.height());
    sky.setColorAt(0, QColor(0x10, 0x30, 0x70));
    sky.setColorAt(1, QColor(0x40, 0x90, 0xd0));
    p.fillRect(pix.rect(), sky);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    for (int x = 0; x < pix.width(); x += 25)
        p.drawLine(x, 0, x, pix.height());
    for (int y = 0; y < pix.height(); y += 20)
        p.drawLine(0, y, pix.width(), y);
    const int trace[] = {170, 150, 160, 120, 130, 90, 110, 70, 95, 60, 80, 50, 75, 100, 85, 60, 40};
    QPainterPath path;
    for (int i = 0; i < int(std::size(trace)); ++i) {
        // The 17 values span the full width: 400 / 16 puts a point every 25 pixels, right on the
        // vertical grid lines. Smaller values lie higher, as y grows downwards.
        const QPointF pt(i * pix.width() / (std::size(trace) - 1.0), trace[i]);
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    p.setPen(QPen(QColor(0xff, 0xd0, 0x40), 3));
    p.drawPath(path);
    return pix;
}

} // namespace

TfmAbout::TfmAbout(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    imPicture->setPixmap(picture());
    connect(btZapri, &QPushButton::clicked, this, &TfmAbout::btZapriClick);
}

void TfmAbout::btZapriClick()
{
    close();
}

} // namespace tavo::monitor
