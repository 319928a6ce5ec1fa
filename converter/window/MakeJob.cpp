#include "MakeJob.h"

#include <sys/resource.h>

#include <QMetaObject>
#include <QPointer>
#include <utility>

#include "vcl/progress.h"

// The report of a run, line by line to the window's thread.
class ReportSink final : public caisson::TStrings {
  public:
    explicit ReportSink(MakeJob& job) : job_(job) {}
    std::size_t Count() const override { return lines_.size(); }
    std::string Get(std::size_t index) const override { return lines_.at(index); }
    void Add(std::string_view line) override {
        lines_.emplace_back(line);
        job_.Report(line);
    }
    void Clear() override {
        lines_.clear();
        job_.Report(std::nullopt);
    }

  private:
    MakeJob& job_;
    std::vector<std::string> lines_;
};

MakeJob::MakeJob(caisson::MakeRequest request, EarlierRunQuestion ask, QObject* parent)
    : QObject(parent), request_(std::move(request)), ask_(std::move(ask)) {
    static const int registered = qRegisterMetaType<caisson::MakeStep>();
    Q_UNUSED(registered);
    request_.cancel = &cancel_;
    request_.progress = [this](caisson::MakeStep step, std::size_t done, std::size_t total) {
        // A test's Cancel at a step stops the run before it, and lets the
        // calcwraps already running end by themselves.
        if (vcl::seam::CancelledAtStep(steps_++) || cancel_) return false;
        emit Step(step, done, total);
        return true;
    };
    request_.earlierRun = [this](const std::vector<std::string>& names) {
        return AskAboutEarlierRun(names);
    };
}

MakeJob::~MakeJob() {
    Cancel();
    Wait();
}

void MakeJob::Start() {
    thread_ = std::thread([this] { Run(); });
}

void MakeJob::Cancel() {
    {
        const std::lock_guard lock(answering_);
        cancel_ = true;
    }
    answered_.notify_all();
}

void MakeJob::Wait() {
    if (thread_.joinable()) thread_.join();
}

void MakeJob::Run() {
    // Behind the window's thread for a core: the run's workers and its
    // calcwraps, started from here, take this thread's priority.
    ::setpriority(PRIO_PROCESS, 0, kRunNiceness);
    ReportSink report(*this);
    try {
        record_ = caisson::MakeFiles(request_, report);
    } catch (...) {
        refusal_ = std::current_exception();
    }
    ended_ = true;
    emit Finished();
}

void MakeJob::Report(std::optional<std::string_view> line) {
    bool first = false;
    {
        const std::lock_guard lock(reporting_);
        first = !cleared_ && lines_.isEmpty();
        if (line) {
            lines_.append(QByteArray(line->data(), static_cast<qsizetype>(line->size())));
        } else {
            cleared_ = true;
            lines_.clear();
        }
    }
    if (first) QMetaObject::invokeMethod(this, &MakeJob::DeliverReport, Qt::QueuedConnection);
}

void MakeJob::DeliverReport() {
    bool cleared = false;
    QByteArrayList lines;
    {
        const std::lock_guard lock(reporting_);
        cleared = std::exchange(cleared_, false);
        lines.swap(lines_);
    }
    if (cleared) emit ReportCleared();
    if (!lines.isEmpty()) emit ReportLines(lines);
}

bool MakeJob::AskAboutEarlierRun(const std::vector<std::string>& names) {
    // Asked on the window's thread (not at all if the job is gone by then);
    // given up here on Cancel.
    QMetaObject::invokeMethod(
        this,
        [this, names] {
            // A modal question: the job may be gone once it is answered.
            const QPointer<MakeJob> self(this);
            const EarlierRunQuestion ask = ask_;
            const bool answer = ask(names);
            if (!self) return;
            {
                const std::lock_guard lock(answering_);
                answer_ = answer;
            }
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(answering_);
    answered_.wait(lock, [this] { return answer_.has_value() || cancel_; });
    return !cancel_ && *answer_;
}
