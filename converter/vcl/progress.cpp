#include "vcl/progress.h"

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
        if (!dialog_->isVisible() && started_.elapsed() >= kShowAfterMs) dialog_->show();
        cancelled_ = cancelled_ || dialog_->wasCanceled();
    }
    return cancelled_;
}

TProgress::TProgress(QWidget* owner, const QString& caption) {
    started_.start();
    if (seam::Enabled()) return;
    dialog_ = std::make_unique<QProgressDialog>(owner);
    dialog_->setWindowTitle(caption);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(kShowAfterMs);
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
        // Setting the value shows the dialog once the minimum duration has
        // passed and, the dialog being modal, processes pending events.
        dialog_->setValue(static_cast<int>(std::min(done, kMax)));
        cancelled_ = cancelled_ || dialog_->wasCanceled();
    }
    return !cancelled_;
}

}  // namespace vcl
