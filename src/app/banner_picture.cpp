#include "banner_picture.h"

#include <QMouseEvent>
#include <QPixmap>

namespace optiloom {

BannerPicture::BannerPicture(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void BannerPicture::setPicture(const QPixmap& picture) {
    setPixmap(picture);
    if (!picture.isNull()) {
        resize(picture.deviceIndependentSize().toSize());
    }
}

void BannerPicture::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void BannerPicture::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click) {
        emit clicked();
    }
}

} // namespace optiloom
