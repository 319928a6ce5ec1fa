#include "vcl/progress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "vcl/seam.h"

namespace vcl {

namespace {

constexpr int kShowAfterMs = 500;

std::optional<std::size_t>& QueuedCancel() {
    static std::optional<std::size_t> step;
    return step;
}

bool& CancelAtPoll() {
    static bool cancel = false;
    return cancel;
}

// QProgressDialog would show itself from a timer of its own, even over a
// question the run asks meanwhile, hiding that question behind it. It is
// shown here instead, between steps, and only while no other dialog waits
// for the user.
constexpr int kNeverByItself = std::numeric_limits<int>::max();

}  // namespace

void seam::CancelProgressAt(std::size_t step) {
    QueuedCancel() = step;
}

void seam::CancelWhileWaiting() {
    CancelAtPoll() = true;
}

bool TProgress::PollCancelled() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (seam::Enabled()) {
        cancelled_ = cancelled_ || std::exchange(CancelAtPoll(), false);
        return cancelled_;
    }
    if (dialog_) {
        ShowWhenDue();
        cancelled_ = cancelled_ || dialog_->wasCanceled();
    }
    return cancelled_;
}

void TProgress::ShowWhenDue() {
    if (dialog_->isVisible() || started_.elapsed() < kShowAfterMs) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != dialog_.get()) return;
    dialog_->show();
}

TProgress::TProgress(QWidget* owner, const QString& caption) {
    started_.start();
    if (seam::Enabled()) return;
    dialog_ = std::make_unique<QProgressDialog>(owner);
    dialog_->setWindowTitle(caption);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(kNeverByItself);
    // Room for the caption in the window manager's title bar.
    dialog_->setMinimumWidth(dialog_->fontMetrics().horizontalAdvance(caption) + 200);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
}

TProgress::~TProgress() = default;

void TProgress::SetLabel(const QString& text) {
    if (dialog_) dialog_->setLabelText(text);
}

bool TProgress::Step(std::size_t done, std::size_t total) {
    const std::size_t step = steps_++;
    if (seam::Enabled()) {
        if (QueuedCancel() && *QueuedCancel() == step) {
            QueuedCancel().reset();
            cancelled_ = true;
        }
        return !cancelled_;
    }
    if (dialog_) {
        constexpr std::size_t kMax = std::numeric_limits<int>::max();
        dialog_->setMaximum(static_cast<int>(std::min(total, kMax)));
        dialog_->setValue(static_cast<int>(std::min(done, kMax)));
        ShowWhenDue();
        // The window repaints and the Cancel click is taken.
        if (dialog_->isVisible()) QCoreApplication::processEvents();
        cancelled_ = cancelled_ || dialog_->wasCanceled();
    }
    return !cancelled_;
}

}  // namespace vcl
