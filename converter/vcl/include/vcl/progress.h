#pragma once
// The progress dialog of a long run that works elsewhere (on a thread of
// its own): it appears only once the run has lasted about half a second,
// never over a question the run asks meanwhile, and its Cancel button says
// so through Canceled. Behind the seam (vcl::seam::Enabled) no dialog is
// made: a test says at which step the user cancels, or cancels the running
// one.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <memory>

class QProgressBar;
class QProgressDialog;

namespace vcl {

class TProgress : public QObject {
    Q_OBJECT
  public:
    TProgress(QWidget* owner, const QString& caption);
    ~TProgress() override;
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // The current stage of the run, shown above the bar.
    void SetLabel(const QString& text);
    // done of total steps are done; false once the user has cancelled.
    bool Step(std::size_t done, std::size_t total);
    bool Cancelled() const { return cancelled_; }
    // As the Cancel button: Canceled, once.
    void Cancel();

  signals:
    void Canceled();

  private:
    // Shows the dialog once the run has lasted long enough, unless another
    // dialog (a question of the run) waits for the user.
    void ShowWhenDue();

    std::unique_ptr<QProgressDialog> dialog_;
    QProgressBar* bar_ = nullptr;  // the dialog's
    bool cancelled_ = false;
    QElapsedTimer started_;
    QTimer due_;
};

namespace seam {
// The run's step-th announced step (counted from 0 over the whole run) is
// cancelled, as if the user had clicked Cancel just before it; none queued:
// never.
void CancelProgressAt(std::size_t step);
// Whether the run cancels at its step-th step; false without the seam. Safe
// from the run's thread.
bool CancelledAtStep(std::size_t step);
// The running TProgress is cancelled now, as by its Cancel button.
void CancelWhileWaiting();
}  // namespace seam

}  // namespace vcl
