// The publish flow's dialogs over the window: the progress dialog while a page goes up and the web host settings
// when the flow wants them, their buttons leading back to the flow.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace optiloom {

class PublishFlow;
class PublishProgressDialog;
class PublishSettingsDialog;
struct PublishSettings;

class PublishView : public QObject {
    Q_OBJECT
public:
    // A child of window, which the dialogs are modal to; the flow must outlive the view.
    PublishView(PublishFlow& flow, QWidget* window);

private:
    void showProgress(const QString& target);
    void closeProgress();
    void openSettings(const PublishSettings& settings, bool publishAfter);

    PublishFlow& m_flow;
    QWidget* m_window;
    QPointer<PublishProgressDialog> m_progress;
    QPointer<PublishSettingsDialog> m_settings;
};

} // namespace optiloom
