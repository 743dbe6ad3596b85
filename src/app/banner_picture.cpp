#include "banner_picture.h"

#include "bitmap_image.h"
#include "imaging/gif_decoder.h"

#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace optiloom {

BannerPicture::BannerPicture(QWidget* parent) : ClickableLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void BannerPicture::setPicture(const QPixmap& picture) {
    setPixmap(picture);
    if (!picture.isNull()) {
        resize(picture.deviceIndependentSize().toSize());
    }
}

BannerAnimation::BannerAnimation(QWidget* parent) : BannerPicture(parent), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { showFrame((m_current + 1) % frameCount()); });
}

// The timer is a child and would go with the control anyway; stopping it first keeps a tick from reaching a
// control that is half destroyed.
BannerAnimation::~BannerAnimation() {
    m_timer->stop();
}

void BannerAnimation::setAnimation(Animation animation) {
    m_timer->stop();
    m_frames.clear();
    m_current = 0;
    m_frames.reserve(animation.frames.size());
    for (AnimationFrame& frame : animation.frames) {
        QImage picture = AdoptQImage(frame.picture);
        if (!picture.isNull()) {
            m_frames.push_back({std::move(picture), frame.delayMs});
        }
    }
    if (m_frames.empty()) {
        update();
        return;
    }
    resize(animation.width, animation.height);
    showFrame(0);
}

QImage BannerAnimation::currentPicture() const {
    return m_frames.empty() ? QImage() : m_frames[static_cast<std::size_t>(m_current)].picture;
}

int BannerAnimation::currentDelayMs() const {
    return m_timer->isActive() ? m_timer->interval() : 0;
}

void BannerAnimation::showFrame(int index) {
    m_current = index;
    if (frameCount() > 1) {
        m_timer->start(m_frames[static_cast<std::size_t>(index)].delayMs);
    }
    update();
}

void BannerAnimation::paintEvent(QPaintEvent* event) {
    // The label draws the background and frame a skin gives it; the frame goes on top.
    BannerPicture::paintEvent(event);
    if (!m_frames.empty()) {
        QPainter painter(this);
        painter.drawImage(contentsRect().topLeft(), m_frames[static_cast<std::size_t>(m_current)].picture);
    }
}

} // namespace optiloom
