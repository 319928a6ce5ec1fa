#include "vcl/progress.h"

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

#include "vcl/seam.h"

namespace vcl {

namespace {

constexpr int kShowAfterMs = 500;

std::mutex& QueuedCancelMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::size_t>& QueuedCancel() {
    static std::optional<std::size_t> step;
    return step;
}

TProgress*& Running() {
    static TProgress* running = nullptr;
    return running;
}

// QProgressDialog would show itself from a timer of its own, even over a
// question the run asks meanwhile, hiding that question behind it. It is
// shown here instead, when due and at each step, and only while no other
// dialog waits for the user.
constexpr int kNeverByItself = std::numeric_limits<int>::max();

}  // namespace

void seam::CancelProgressAt(std::size_t step) {
    const std::lock_guard lock(QueuedCancelMutex());
    QueuedCancel() = step;
}

bool seam::CancelledAtStep(std::size_t step) {
    if (!Enabled()) return false;
    const std::lock_guard lock(QueuedCancelMutex());
    if (!QueuedCancel() || *QueuedCancel() != step) return false;
    QueuedCancel().reset();
    return true;
}

void seam::CancelWhileWaiting() {
    if (Running()) Running()->Cancel();
}

void TProgress::ShowWhenDue() {
    if (!dialog_ || dialog_->isVisible() || cancelled_ || started_.elapsed() < kShowAfterMs) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != dialog_.get()) return;
    dialog_->show();
}

TProgress::TProgress(QWidget* owner, const QString& caption) {
    started_.start();
    Running() = this;
    if (seam::Enabled()) return;
    dialog_ = std::make_unique<QProgressDialog>(owner);
    dialog_->setWindowTitle(caption);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(kNeverByItself);
    // Room for the caption in the window manager's title bar.
    dialog_->setMinimumWidth(dialog_->fontMetrics().horizontalAdvance(caption) + 200);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // The bar is set directly: QProgressDialog::setValue of a modal dialog
    // would take the window's events in a loop of its own.
    bar_ = new QProgressBar;
    dialog_->setBar(bar_);
    bar_->setValue(0);
    connect(dialog_.get(), &QProgressDialog::canceled, this, &TProgress::Cancel);
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &TProgress::ShowWhenDue);
    due_.start(kShowAfterMs);
}

TProgress::~TProgress() {
    if (Running() == this) Running() = nullptr;
}

void TProgress::SetLabel(const QString& text) {
    if (dialog_) dialog_->setLabelText(text);
}

bool TProgress::Step(std::size_t done, std::size_t total) {
    if (dialog_) {
        constexpr std::size_t kMax = std::numeric_limits<int>::max();
        bar_->setMaximum(static_cast<int>(std::min(total, kMax)));
        bar_->setValue(static_cast<int>(std::min(done, kMax)));
        ShowWhenDue();
    }
    return !cancelled_;
}

void TProgress::Cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    if (dialog_) dialog_->setLabelText("Cancelling\u2026");
    emit Canceled();
}

}  // namespace vcl
