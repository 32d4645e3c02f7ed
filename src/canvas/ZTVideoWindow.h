#pragma once
// The reference video's window: rewind, play/pause and fast-forward buttons, a time slider
// bound to the player's `currentTimeFraction` (it follows playback and seeks when dragged), a
// loading spinner and the messages for a file that cannot be played and for one without
// video. It connects itself to the player's outlets and actions. Closing it closes the player
// (its layer leaves the canvas) and says so.
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QSlider;
class ZTVideoPlayer;
namespace ns {
class Object;
}

class ZTVideoWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSliderSteps = 1000;

    explicit ZTVideoWindow(std::shared_ptr<ZTVideoPlayer> player, QWidget* parent = nullptr);
    ~ZTVideoWindow() override;

    QAbstractButton* playPauseButton() const { return playPause_; }
    QAbstractButton* fastForwardButton() const { return fastForward_; }
    QAbstractButton* rewindButton() const { return rewind_; }
    QSlider* timeSlider() const { return slider_; }
    QProgressBar* loadingSpinner() const { return spinner_; }
    QLabel* unplayableLabel() const { return unplayable_; }
    QLabel* noVideoLabel() const { return noVideo_; }

signals:
    // The window was closed and its player closed with it.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void syncSlider();

    std::shared_ptr<ZTVideoPlayer> player_;
    std::shared_ptr<void> fractionObservation_;
    QAbstractButton* playPause_ = nullptr;
    QAbstractButton* fastForward_ = nullptr;
    QAbstractButton* rewind_ = nullptr;
    QSlider* slider_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QLabel* unplayable_ = nullptr;
    QLabel* noVideo_ = nullptr;
    bool dragging_ = false;
};
