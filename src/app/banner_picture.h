// The banner bar's picture controls: imgBanner shows a still picture, gifBanner plays an animation; both take
// the size of what they show and report clicks.
#pragma once

#include "clickable_label.h"

#include <QImage>

#include <vector>

class QPixmap;
class QTimer;

namespace optiloom {

struct Animation;

class BannerPicture : public ClickableLabel {
    Q_OBJECT
public:
    explicit BannerPicture(QWidget* parent = nullptr);

    // Shows the picture and takes its size; without a picture the control keeps the bounds it has.
    void setPicture(const QPixmap& picture);
};

// The animated banner: plays its frames in a loop, each for its own delay, on a timer of the UI thread. Until it
// has frames it shows nothing.
class BannerAnimation : public BannerPicture {
    Q_OBJECT
public:
    explicit BannerAnimation(QWidget* parent = nullptr);
    ~BannerAnimation() override;

    // Takes the animation's frames (the decoded pixels are handed over, not copied), takes the size of the
    // animation and starts at its first frame. An animation without frames shows nothing.
    void setAnimation(Animation animation);

    int frameCount() const { return static_cast<int>(m_frames.size()); }
    int currentFrame() const { return m_current; }
    // The picture shown now; null without frames.
    QImage currentPicture() const;
    // How long the current frame stays; 0 while nothing plays (no frames, or a single one).
    int currentDelayMs() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Frame {
        QImage picture;
        int delayMs = 0;
    };

    void showFrame(int index);

    std::vector<Frame> m_frames;
    int m_current = 0;
    QTimer* m_timer = nullptr;
};

} // namespace optiloom
