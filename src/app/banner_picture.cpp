#include "banner_picture.h"

#include "imaging/gif_decoder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace optiloom {

namespace {

// An image over the frame's own pixel memory, which it frees when the last copy of the image goes: a long
// animation is not held twice while it is handed to the window.
QImage adoptPixels(Bitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() < static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height)) {
        return {};
    }
    auto owner = std::make_unique<std::vector<std::uint32_t>>(std::move(bitmap.pixels));
    auto* pixels = reinterpret_cast<uchar*>(owner->data());
    const QImage image(
        pixels, bitmap.width, bitmap.height, static_cast<qsizetype>(bitmap.width) * 4, QImage::Format_ARGB32,
        [](void* memory) { delete static_cast<std::vector<std::uint32_t>*>(memory); }, owner.get());
    if (!image.isNull()) {
        owner.release(); // the image frees the pixels now
    }
    return image;
}

} // namespace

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
        QImage picture = adoptPixels(frame.picture);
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
