#include "FileListBox.h"

#include <QtConcurrent/qtconcurrenttask.h>

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QTimer>
#include <QUndoCommand>
#include <algorithm>
#include <cmath>
#include <utility>

#include "caisson/edit_texts.h"
#include "caisson/list_texts.h"
#include "caisson/summary.h"
#include "caisson/sysutils.h"
#include "vcl/bytes.h"
#include "vcl/lines.h"

namespace levelview {

namespace {

// The core's texts of an entry, which hold no names.
QString ShownFitText(const caisson::PlannedEntry& entry) {
    return QString::fromStdString(caisson::FitText(entry));
}
QString ShownNumbersText(const caisson::PlannedEntry& entry) {
    return QString::fromStdString(caisson::NumbersText(entry));
}

// The colours of the fits and the notes, each readable on the list's
// background, light or dark, at a contrast of at least 4.5:1.
bool IsDark(const QColor& background) {
    return background.lightnessF() < 0.5;
}

QColor WarningColour(const QColor& background) {
    return IsDark(background) ? QColor(0xff, 0xb7, 0x4d) : QColor(0xa8, 0x51, 0x00);
}

QColor FitColour(const caisson::PlannedEntry& entry, const QColor& background) {
    const bool dark = IsDark(background);
    switch (caisson::ToneOf(entry)) {
        case caisson::FitTone::Fits:
            return dark ? QColor(0x81, 0xc7, 0x84) : QColor(0x2e, 0x7d, 0x32);
        case caisson::FitTone::Warning:
            return WarningColour(background);
        case caisson::FitTone::Bad:
            break;
    }
    return dark ? QColor(0xff, 0x8a, 0x80) : QColor(0xc6, 0x28, 0x28);
}

// The contrast of two colours as the accessibility guidelines measure it,
// from 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](float v) {
            return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The selection's colour, made darker (under light text) or lighter (under
// dark text) where the desktop's is too close to its text to read at 4.5:1.
QColor ReadableHighlight(QColor highlight, const QColor& text) {
    const bool lightText = text.lightnessF() > highlight.lightnessF();
    for (int step = 0; step < 20 && Contrast(highlight, text) < 4.5; ++step)
        highlight = lightText ? highlight.darker(110) : highlight.lighter(110);
    return highlight;
}

// A piece of an entry's details line: shown whole or not at all.
struct DetailsPiece {
    enum Kind { Fit, Holds, Note, Dropped };
    Kind kind;
    QString text;  // with the separator before it, but for the fit
};

// The details line for width: the fit, what the collection holds and the
// notes, each value whole. Where they do not all fit, values of what it
// holds go first from the end, then notes, and "…" stands for them. The fit
// always shows.
std::vector<DetailsPiece> DetailsPieces(const caisson::PlannedEntry& entry, const QFont& font,
                                        int width) {
    const QString separator = QStringLiteral("  ·  ");
    std::vector<DetailsPiece> kept{{DetailsPiece::Fit, ShownFitText(entry)}};
    std::vector<DetailsPiece> optional;  // in the order they are dropped, last first
    for (const std::string& value : caisson::HoldsValues(entry.summary))
        optional.push_back({DetailsPiece::Holds, separator + QString::fromStdString(value)});
    for (const std::string& note : caisson::NotesValues(entry))
        optional.push_back({DetailsPiece::Note, separator + QString::fromStdString(note)});

    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(font);
    const auto widthOf = [&](const DetailsPiece& piece) {
        return (piece.kind == DetailsPiece::Fit ? QFontMetrics(bold) : metrics)
            .horizontalAdvance(piece.text);
    };
    const DetailsPiece dropped{DetailsPiece::Dropped, separator + QStringLiteral("…")};
    // The first keepHolds values of what it holds and the first keepNotes
    // notes; "…" where the first piece left out was.
    const auto line = [&](std::size_t keepHolds, std::size_t keepNotes) {
        std::vector<DetailsPiece> shown = kept;
        std::size_t holds = 0;
        std::size_t notes = 0;
        bool marked = false;
        for (const DetailsPiece& piece : optional) {
            const bool keep =
                piece.kind == DetailsPiece::Holds ? holds++ < keepHolds : notes++ < keepNotes;
            if (keep)
                shown.push_back(piece);
            else if (!std::exchange(marked, true))
                shown.push_back(dropped);
        }
        return shown;
    };
    std::size_t holds = 0;
    for (const DetailsPiece& piece : optional) holds += piece.kind == DetailsPiece::Holds;
    const std::size_t notes = optional.size() - holds;
    for (std::size_t keepNotes = notes + 1; keepNotes-- > 0;) {
        for (std::size_t keepHolds = holds + 1; keepHolds-- > 0;) {
            std::vector<DetailsPiece> shown = line(keepHolds, keepNotes);
            int sum = 0;
            for (const DetailsPiece& piece : shown) sum += widthOf(piece);
            if (sum <= width) return shown;
        }
    }
    return line(0, 0);
}

// Two lines per entry: the file number and the file name, then the fit in
// its colour and what the collection holds.
class EntryDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics name(option.font);
        return QSize(200, name.height() * 2 + kPadding * 3);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        opt.text.clear();
        for (const auto g : {QPalette::Active, QPalette::Inactive})
            opt.palette.setColor(
                g, QPalette::Highlight,
                ReadableHighlight(opt.palette.color(g, QPalette::Highlight),
                                  opt.palette.color(g, QPalette::HighlightedText)));
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        const QColor text =
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        // On the selection's colour a lighter text would be hard to read.
        QColor muted = text;
        if (!selected) muted.setAlphaF(0.65f);

        const QRect area = opt.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        const QFontMetrics metrics(opt.font);
        const int line = metrics.height();
        const auto* list = static_cast<const FileListBox*>(parent());
        const int numberWidth = NumberColumnWidth(*list, metrics);

        painter->save();
        QFont numberFont = opt.font;
        numberFont.setBold(true);
        painter->setFont(numberFont);
        painter->setPen(muted);
        const QString number = index.data(FileListBox::NumberRole).toString();
        painter->drawText(QRect(area.left(), area.top(), numberWidth - kPadding, line),
                          Qt::AlignRight | Qt::AlignVCenter, number);

        const QRect nameRect(area.left() + numberWidth, area.top(), area.width() - numberWidth,
                             line);
        const std::string path = vcl::ToStdString(index.data(Qt::UserRole).toByteArray());
        QFont nameFont = opt.font;
        nameFont.setBold(true);
        painter->setFont(nameFont);
        painter->setPen(text);
        painter->drawText(
            nameRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(nameFont).elidedText(vcl::DisplayText(caisson::ExtractFileName(path)),
                                              Qt::ElideMiddle, nameRect.width()));

        painter->setFont(opt.font);
        const QRect details(nameRect.left(), area.top() + line + kPadding, nameRect.width(), line);
        if (list->Reading(index.row())) {
            painter->setPen(muted);
            painter->drawText(details, Qt::AlignLeft | Qt::AlignVCenter,
                              FileListBox::ReadingText());
        } else if (const caisson::PlannedEntry* entry = list->PlannedEntryAt(index.row())) {
            const QColor base = opt.palette.color(group, QPalette::Base);
            int x = details.left();
            for (const DetailsPiece& piece : DetailsPieces(*entry, opt.font, details.width())) {
                QFont font = opt.font;
                font.setBold(piece.kind == DetailsPiece::Fit);
                painter->setFont(font);
                painter->setPen(selected                           ? text
                                : piece.kind == DetailsPiece::Fit  ? FitColour(*entry, base)
                                : piece.kind == DetailsPiece::Note ? WarningColour(base)
                                                                   : muted);
                const int width = QFontMetrics(font).horizontalAdvance(piece.text);
                painter->drawText(QRect(x, details.top(), width, line),
                                  Qt::AlignLeft | Qt::AlignVCenter, piece.text);
                x += width;
            }
        }
        if (opt.state & QStyle::State_HasFocus) {
            // The current entry of the focused list, whatever the style
            // shows: an outline that stands out from the selection too.
            QColor outline = opt.palette.color(QPalette::Active, QPalette::Highlight);
            if (selected) outline = outline.darker(160);
            painter->setPen(QPen(outline, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(opt.rect).adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

    // The width that shows every entry whole: the number column, then the
    // wider of the name and the details line (fit, holds, notes).
    static int WidthNeeded(const FileListBox& list, const QFont& font) {
        const QFontMetrics metrics(font);
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        int widest = 0;
        for (int row = 0; row < list.count(); ++row) {
            const std::string path = list.Path(row);
            widest = std::max(widest, boldMetrics.horizontalAdvance(
                                          vcl::DisplayText(caisson::ExtractFileName(path))));
            if (const caisson::PlannedEntry* entry = list.PlannedEntryAt(row)) {
                int details = boldMetrics.horizontalAdvance(ShownFitText(*entry));
                std::vector<std::string> values = caisson::HoldsValues(entry->summary);
                for (std::string& note : caisson::NotesValues(*entry))
                    values.push_back(std::move(note));
                for (const std::string& value : values)
                    details += metrics.horizontalAdvance(QStringLiteral("  ·  ") +
                                                         QString::fromStdString(value));
                widest = std::max(widest, details);
            }
        }
        return NumberColumnWidth(list, metrics) + widest + kPadding * 3;
    }

    // The width that shows the number and the fit of every entry.
    static int MinimumWidth(const FileListBox& list, const QFont& font) {
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        int widest = 0;
        for (const caisson::PlannedEntry& entry : list.DisplayPlan().entries)
            widest = std::max(widest, boldMetrics.horizontalAdvance(ShownFitText(entry)));
        return NumberColumnWidth(list, QFontMetrics(font)) + widest + kPadding * 3;
    }

  private:
    static constexpr int kPadding = 4;

    // Room for the widest number of the list, at least "000".
    static int NumberColumnWidth(const FileListBox& list, const QFontMetrics& metrics) {
        int widest = metrics.horizontalAdvance(QStringLiteral("000"));
        for (const caisson::PlannedEntry& entry : list.DisplayPlan().entries) {
            if (entry.fileNumbers > 1)
                widest = std::max(widest, metrics.horizontalAdvance(ShownNumbersText(entry)));
        }
        return widest + kPadding * 2;
    }
};

}  // namespace

caisson::PastedCollections& Pasted() {
    static caisson::PastedCollections pasted;
    return pasted;
}

QThreadPool& ReadingPool() {
    static QPointer<QThreadPool> pool;
    if (!pool) pool = new QThreadPool(QCoreApplication::instance());
    return *pool;
}

const QString& FileListBox::ReadingText() {
    static const QString text = QString::fromUtf8(caisson::kReadingText);
    return text;
}

const caisson::ListWords& FileListBox::Words() {
    static const caisson::ListWords words{"Split large collections (Options menu)",
                                          "Make calculator files"};
    return words;
}

// An edit of the list on its undo stack; the list is planned once after it.
class ListEdit : public QUndoCommand {
  public:
    ListEdit(FileListBox& list, const QString& text) : QUndoCommand(text), list_(list) {}

  protected:
    template <class Change>
    void Apply(Change change) {
        const FileListBox::Batch batch(list_);
        const bool editing = list_.editing_;
        list_.editing_ = true;
        change();
        list_.editing_ = editing;
    }

    FileListBox& list_;
};

namespace {

// An edit of the entries at paths (the first of count), as Undo names it.
QString LabelOf(caisson::ListEdit edit, const std::string& path = {}, std::size_t count = 1) {
    return vcl::DisplayText(caisson::EditLabel(edit, caisson::ExtractFileName(path), count));
}

// Entries out of the list on one side of the edit and at their rows on the
// other: taken out by redo (Remove, Clear) or put in by redo (Add). The edit
// owns the entries while they are out of the list.
class EntriesEdit final : public ListEdit {
  public:
    // Takes count entries from first on.
    EntriesEdit(FileListBox& list, const QString& text, int first, int count)
        : ListEdit(list, text), first_(first), count_(count), takes_(true) {}
    // Appends entries.
    EntriesEdit(FileListBox& list, const QString& text, std::vector<QListWidgetItem*> entries)
        : ListEdit(list, text),
          first_(list.count()),
          count_(static_cast<int>(entries.size())),
          takes_(false),
          out_(std::move(entries)) {}
    ~EntriesEdit() override { qDeleteAll(out_); }
    EntriesEdit(const EntriesEdit&) = delete;
    EntriesEdit& operator=(const EntriesEdit&) = delete;

    void redo() override { takes_ ? TakeOut() : PutIn(); }
    void undo() override { takes_ ? PutIn() : TakeOut(); }

  private:
    void TakeOut() {
        const int current = list_.currentRow();
        Apply([this] {
            for (int i = 0; i < count_; ++i) out_.push_back(list_.takeItem(first_));
        });
        if (current >= first_ && list_.count() > 0)
            list_.setCurrentRow(std::min(first_, list_.count() - 1));
    }
    void PutIn() {
        Apply([this] {
            for (int i = 0; i < count_; ++i)
                list_.insertItem(first_ + i, out_[static_cast<std::size_t>(i)]);
        });
        out_.clear();
        if (takes_) list_.setCurrentRow(first_);
    }

    int first_;
    int count_;
    bool takes_;
    std::vector<QListWidgetItem*> out_;
};

// One entry moved from one row to another; a move the list made itself
// (dragging) is pushed as done.
class MoveEdit final : public ListEdit {
  public:
    MoveEdit(FileListBox& list, int from, int to, bool done)
        : ListEdit(list, LabelOf(caisson::ListEdit::Move, list.Path(done ? to : from))),
          from_(from),
          to_(to),
          done_(done) {}

    void redo() override {
        if (std::exchange(done_, false)) return;
        Move(from_, to_);
    }
    void undo() override { Move(to_, from_); }

  private:
    void Move(int from, int to) {
        // moveRow keeps the item, its selection and the current index.
        Apply([&] {
            list_.model()->moveRow(QModelIndex(), from, QModelIndex(), to > from ? to + 1 : to);
        });
        list_.setCurrentRow(to);
        list_.scrollToItem(list_.item(to));
    }

    int from_;
    int to_;
    bool done_;
};

}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new EntryDelegate(this));
    setUniformItemSizes(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);

    auto action = [this](const char* name, const QString& text, const QKeySequence& key) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        addAction(a);
        return a;
    };
    RemoveEntry = action("RemoveEntry", "&Remove", QKeySequence::Delete);
    MoveEntryUp = action("MoveEntryUp", "Move &up", QKeySequence(Qt::ALT | Qt::Key_Up));
    MoveEntryDown = action("MoveEntryDown", "Move &down", QKeySequence(Qt::ALT | Qt::Key_Down));
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(RemoveEntry, &QAction::triggered, this, &FileListBox::RemoveCurrent);
    connect(MoveEntryUp, &QAction::triggered, this, [this] { MoveCurrent(-1); });
    connect(MoveEntryDown, &QAction::triggered, this, [this] { MoveCurrent(+1); });

    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { SummariseRows(first, last); });
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { CancelReading(first, last); });
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { CancelReading(0, count() - 1); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &FileListBox::Replan);
    connect(model(), &QAbstractItemModel::rowsMoved, this, &FileListBox::Replan);
    Edits = new QUndoStack(this);
    Edits->setObjectName("ListEdits");
    // A drop within the list moves its entry with moveRow: an edit too.
    connect(model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int row) {
                if (editing_ || first != last) return;
                Edits->push(new MoveEdit(*this, first, row > first ? row - 1 : row, true));
            });
    connect(model(), &QAbstractItemModel::modelReset, this, &FileListBox::Replan);
}

FileListBox::~FileListBox() {
    model()->disconnect(this);
    // Readings not yet started never start; those under way end unheard.
    for (auto& [id, reader] : reading_) reader->cancel();
}

namespace {

// Besides the entries: the frame and a vertical scroll bar.
int Chrome(const FileListBox& list) {
    return list.frameWidth() * 2 + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

}  // namespace

int FileListBox::WidthNeeded() const {
    return EntryDelegate::WidthNeeded(*this, font()) + Chrome(*this);
}

QSize FileListBox::minimumSizeHint() const {
    QSize hint = QListWidget::minimumSizeHint();
    hint.setWidth(
        std::max(kMinimumWidth, EntryDelegate::MinimumWidth(*this, font()) + Chrome(*this)));
    return hint;
}

std::string FileListBox::Path(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry ? vcl::ToStdString(entry->data(Qt::UserRole).toByteArray()) : std::string();
}

void FileListBox::SummariseRows(int first, int last) {
    for (int row = first; row <= last; ++row) ReadEntry(row);
    Replan();
}

void FileListBox::ReadEntry(int row) {
    QListWidgetItem* entry = item(row);
    if (!entry) return;
    quint64 id = entry->data(EntryIdRole).toULongLong();
    if (id == 0) {
        id = nextId_++;
        entry->setData(EntryIdRole, id);
    }
    entry->setData(SummaryRole, QVariant());
    TakeReading(id);
    auto* reader = new Reader(this);
    reading_[id] = reader;
    connect(reader, &Reader::finished, this, [this, id, reader] {
        const auto found = reading_.find(id);
        if (found == reading_.end() || found->second != reader) return;
        reading_.erase(found);
        reader->deleteLater();
        if (reader->isCanceled()) return;
        const int row = RowOf(id);
        if (row < 0) return;
        item(row)->setData(SummaryRole, QVariant::fromValue(reader->result()));
        // Summaries that come in one after the other cost one plan.
        if (!replanQueued_) {
            replanQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                replanQueued_ = false;
                Replan();
            });
        }
        emit EntryRead(row);
    });
    reader->setFuture(QtConcurrent::task([path = Path(row)] { return Pasted().Summarise(path); })
                          .onThreadPool(ReadingPool())
                          .spawn());
}

// Forgets the reading of entry id: not yet started, it never starts; under
// way, its result is not taken.
void FileListBox::TakeReading(quint64 id) {
    const auto found = reading_.find(id);
    if (found == reading_.end()) return;
    found->second->cancel();
    found->second->deleteLater();
    reading_.erase(found);
}

void FileListBox::CancelReading(int first, int last) {
    for (int row = first; row <= last; ++row) {
        if (const QListWidgetItem* entry = item(row))
            TakeReading(entry->data(EntryIdRole).toULongLong());
    }
}

int FileListBox::RowOf(quint64 id) const {
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(EntryIdRole).toULongLong() == id) return row;
    return -1;
}

bool FileListBox::Reading(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry && !entry->data(SummaryRole).isValid();
}

void FileListBox::RefreshDetails() {
    if (count() > 0) SummariseRows(0, count() - 1);
}

void FileListBox::SetSummary(int row, const caisson::CollectionSummary& summary) {
    QListWidgetItem* entry = item(row);
    if (!entry) return;
    TakeReading(entry->data(EntryIdRole).toULongLong());
    entry->setData(SummaryRole, QVariant::fromValue(summary));
    Replan();
    emit EntryRead(row);
}

caisson::Plan FileListBox::PlanOf(bool split) const {
    std::vector<caisson::CollectionContent> collections(static_cast<std::size_t>(count()));
    for (int row = 0; row < count(); ++row) {
        caisson::CollectionContent& collection = collections[static_cast<std::size_t>(row)];
        collection.path = Path(row);
        const QVariant summary = item(row)->data(SummaryRole);
        if (summary.isValid()) collection.summary = summary.value<caisson::CollectionSummary>();
    }
    return caisson::PlanRun(std::move(collections), split);
}

void FileListBox::Replan() {
    replanDue_ = batches_ > 0;
    if (replanDue_) return;
    plan_ = PlanOf(splitMode_);
    firstReading_ = count();
    for (int row = 0; row < count() && firstReading_ == count(); ++row)
        if (Reading(row)) firstReading_ = row;
    for (int row = 0; row < count(); ++row) ShowDetails(row);
    viewport()->update();
    updateGeometry();
    emit Replanned();
}

const caisson::PlannedEntry* FileListBox::PlannedEntryAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= plan_.entries.size()) return nullptr;
    return &plan_.entries[static_cast<std::size_t>(row)];
}

std::size_t FileListBox::SplitWouldConvert() const {
    const caisson::Plan split = splitMode_ ? plan_ : PlanOf(true);
    const caisson::Plan whole = splitMode_ ? PlanOf(false) : plan_;
    // An entry still being read is planned as unreadable: it is not counted.
    return caisson::SplitWouldConvert(whole, split);
}

namespace {

void SetIfChanged(QListWidgetItem* entry, int role, const QVariant& value) {
    if (entry->data(role) != value) entry->setData(role, value);
}

}  // namespace

void FileListBox::ShowDetails(int row) {
    QListWidgetItem* entry = item(row);
    const caisson::PlannedEntry* planned = PlannedEntryAt(row);
    if (!entry || !planned) return;
    // In split mode an entry being read may take any number of file numbers.
    const bool numberKnown = !splitMode_ || row <= firstReading_;
    if (Reading(row)) {
        SetIfChanged(
            entry, NumberRole,
            numberKnown ? QString::asprintf("%02zu", planned->firstFileNumber) : QString());
        SetIfChanged(entry, DetailsRole, ReadingText());
        SetIfChanged(entry, Qt::ToolTipRole,
                     vcl::DisplayText(Path(row)) + QStringLiteral("\n") + ReadingText());
        return;
    }
    SetIfChanged(entry, NumberRole, numberKnown ? ShownNumbersText(*planned) : QString());
    SetIfChanged(entry, DetailsRole, QString::fromStdString(caisson::DetailsText(*planned)));
    SetIfChanged(entry, Qt::ToolTipRole,
                 vcl::DisplayText(Path(row)) + QStringLiteral("\n") + FitExplanation(*planned));
}

void FileListBox::SetSplitMode(bool on) {
    splitMode_ = on;
    Replan();
}

QString FileListBox::FitExplanation(const caisson::PlannedEntry& entry) const {
    return QString::fromStdString(caisson::FitExplanation(entry, splitMode_));
}

void FileListBox::AddEntries(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    std::vector<QListWidgetItem*> entries;
    for (const std::string& path : paths) entries.push_back(vcl::TListBoxStrings::NewItem(path));
    Edits->push(new EntriesEdit(*this, LabelOf(caisson::ListEdit::Add, paths.front(), paths.size()),
                                std::move(entries)));
}

void FileListBox::ClearEntries() {
    if (count() > 0)
        Edits->push(new EntriesEdit(*this, LabelOf(caisson::ListEdit::Clear), 0, count()));
}

void FileListBox::RemoveCurrent() {
    const int row = currentRow();
    if (row < 0) return;
    Edits->push(new EntriesEdit(*this, LabelOf(caisson::ListEdit::Remove, Path(row)), row, 1));
}

void FileListBox::MoveCurrent(int by) {
    const int row = currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= count()) return;
    Edits->push(new MoveEdit(*this, row, to, false));
}

// The frame that shows the focus comes and goes with it.
void FileListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    viewport()->update();
}

void FileListBox::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    viewport()->update();
}

// Scrolling moves what is painted: the focus frame along the viewport's
// edges would move with it and leave lines inside the list.
void FileListBox::scrollContentsBy(int dx, int dy) {
    QListWidget::scrollContentsBy(dx, dy);
    if (hasFocus()) viewport()->update();
}

void FileListBox::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (hasFocus()) {
        // The focused list shows it, whatever the style draws, empty too.
        QPainter frame(viewport());
        frame.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        frame.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
    }
    if (count() > 0) return;
    QPainter painter(viewport());
    // The desktop's placeholder colour is often too faint to read.
    QColor hint = palette().color(QPalette::Text);
    hint.setAlphaF(0.65f);
    painter.setPen(hint);
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12),
                     Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromStdString(caisson::EmptyListHint(Words())));
}

}  // namespace levelview
