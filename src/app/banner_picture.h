// The banner bar's picture controls: imgBanner shows a still picture, gifBanner plays an animation; both take
// the size of what they show and report clicks.
#pragma once

#include <QLabel>

class QPixmap;

namespace optiloom {

class BannerPicture : public QLabel {
    Q_OBJECT
public:
    explicit BannerPicture(QWidget* parent = nullptr);

    // Shows the picture and takes its size; without a picture the control keeps the bounds it has.
    void setPicture(const QPixmap& picture);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

// The animated banner. Its frames come with the branding; until it has any it shows nothing.
class BannerAnimation : public BannerPicture {
    Q_OBJECT
public:
    using BannerPicture::BannerPicture;
};

} // namespace optiloom
