/*
 * Builds the small tool window that controls a shared video player. The constructor creates the
 * controls, hands them to the player as its outlets, and wires clicks and slider moves back to
 * player calls. From then on the player enables the buttons and shows or hides the spinner and
 * messages, while syncSlider moves the slider when currentTimeFraction is announced. Closing the
 * window closes the player and then emits closed.
 */
#include "canvas/ZTVideoWindow.h"

#include "canvas/ZTVideoPlayer.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ZTVideoWindow::ZTVideoWindow(std::shared_ptr<ZTVideoPlayer> player, QWidget* parent)
    : QWidget(parent, Qt::Tool), player_(std::move(player)) {
    setObjectName(QStringLiteral("videoHelperWindow"));
    setWindowTitle(tr("Reference Video"));
    auto* column = new QVBoxLayout(this);
    auto* transport = new QHBoxLayout;
    auto button = [&](const QString& name, const QString& title) {
        auto* b = new QPushButton(title);
        b->setObjectName(name);
        // Buttons start disabled; the player enables them when its item is ready to play.
        b->setEnabled(false);
        transport->addWidget(b);
        return b;
    };
    rewind_ = button(QStringLiteral("rewindButton"), tr("Rewind"));
    playPause_ = button(QStringLiteral("playPauseButton"), ZTVideoPlayer::kPlayTitle);
    fastForward_ = button(QStringLiteral("fastForwardButton"), tr("Fast Forward"));
    spinner_ = new QProgressBar;
    spinner_->setObjectName(QStringLiteral("loadingSpinner"));
    spinner_->setRange(0, 0); // busy
    spinner_->setMaximumWidth(60);
    spinner_->setTextVisible(false);
    // An explicit hide keeps the spinner hidden when the window is shown, until the player shows
    // it.
    spinner_->hide();
    transport->addWidget(spinner_);
    column->addLayout(transport);
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("timeSlider"));
    slider_->setRange(0, kSliderSteps);
    column->addWidget(slider_);
    unplayable_ = new QLabel(tr("This file cannot be played."));
    unplayable_->setObjectName(QStringLiteral("unplayableLabel"));
    unplayable_->hide();
    column->addWidget(unplayable_);
    noVideo_ = new QLabel(tr("This file has no video; only its sound plays."));
    noVideo_->setObjectName(QStringLiteral("noVideoLabel"));
    noVideo_->hide();
    column->addWidget(noVideo_);

    // The outlets are QPointers, so they turn null by themselves if the window is destroyed before
    // the player.
    player_->playPauseButton = playPause_;
    player_->fastForwardButton = fastForward_;
    player_->rewindButton = rewind_;
    player_->timeSlider = slider_;
    player_->loadingSpinner = spinner_;
    player_->unplayableLabel = unplayable_;
    player_->noVideoLabel = noVideo_;
    connect(playPause_, &QAbstractButton::clicked, this, [this] { player_->playPauseToggle(); });
    connect(fastForward_, &QAbstractButton::clicked, this, [this] { player_->fastForward(); });
    connect(rewind_, &QAbstractButton::clicked, this, [this] { player_->rewind(); });
    // The binding: the slider follows the fraction, and moving it seeks.
    connect(slider_, &QSlider::sliderPressed, this, [this] { dragging_ = true; });
    connect(slider_, &QSlider::sliderReleased, this, [this] { dragging_ = false; });
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (slider_->signalsBlocked())
            return;
        // Step 250 of 1000 asks for fraction 0.25, which is 30 s into a 120 s file.
        player_->setCurrentTimeFraction(double(value) / kSliderSteps);
    });
    QPointer<ZTVideoWindow> self(this);
    fractionObservation_ = player_->observe(QStringLiteral("currentTimeFraction"), ns::ObservingOptionNew,
                                            [self](const QString&, ns::Object*, const ns::Change&) {
                                                if (self)
                                                    self->syncSlider();
                                            });
    resize(360, 110);
}

// The player is shared and may outlive the window, so the observation ends here, while the slider
// still exists.
ZTVideoWindow::~ZTVideoWindow() { fractionObservation_.reset(); }

// Closing the window ends the video: the player stops and its layer leaves the canvas.
void ZTVideoWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The player closes before the signal goes out, so receivers find its layer already off the
    // canvas.
    player_->close();
    emit closed();
}

void ZTVideoWindow::syncSlider() {
    if (dragging_)
        return;
    const double fraction = player_->currentTimeFraction();
    const int value = std::isfinite(fraction) ? int(std::lround(std::clamp(fraction, 0.0, 1.0) * kSliderSteps)) : 0;
    // At 30.05 s of 120 s the fraction gives 250.4, so the slider goes to 250. Without the
    // blocker, that move would emit valueChanged and seek playback back to 30 s.
    const QSignalBlocker block(slider_);
    slider_->setValue(value);
}
